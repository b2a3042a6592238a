// SPDX-License-Identifier: GPL-3.0-or-later
// exporter --format xlsx : les mêmes lignes que le CSV, dans un classeur.
#pragma once

#include "classeur/classeur.h"
#include "commandes/export.h"
#include "population/chargement.h"

// Les lignes des étudiants de la chaîne, dans l'ordre de la chaîne, en
// cellules typées : les notes des nombres à deux décimales, les numéros,
// places et codes des entiers, chaque texte un texte.
void ecrireLExportDansLeClasseur(Classeur& x, const ChaineChargee& l, const Export& e);
