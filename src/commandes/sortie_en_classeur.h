// SPDX-License-Identifier: GPL-3.0-or-later
// Ce qu'exporter et statistiques partagent pour --format xlsx : le nom donné
// par --sortie vérifié avant toute lecture, le titre des pages, le classeur
// publié à la fin ou abandonné, chaque échec dit sur la sortie d'erreur.
#pragma once

#include <memory>
#include <string>

#include "classeur/classeur.h"
#include "commandes/arguments.h"

// Le classeur que la ligne demande (--format xlsx), commencé avant de lire
// sous son nom temporaire : un nom refusé ne coûte pas la lecture. 0 (et
// classeur nul sans --format xlsx), ou le statut de sortie, la cause dite :
// 2, --sortie manque, ou vient sans --format xlsx ; 3, le nom est le
// fichier de données, ou le dossier refuse.
int classeurDemande(const LigneDeCommande& ligne, const std::string& commande, std::unique_ptr<Classeur>& classeur);

// Le classeur publié : statut, ou STATUT_SORTIE_INCOMPLETE, la cause dite.
int publierLeClasseur(Classeur& c, int statut);
