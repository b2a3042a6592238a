// SPDX-License-Identifier: GPL-3.0-or-later
// Ce qu'exporter et statistiques partagent pour --format xlsx : le nom donné
// par --sortie vérifié avant toute lecture, le titre des pages, le classeur
// publié à la fin ou abandonné, chaque échec dit sur la sortie d'erreur.
#pragma once

#include <memory>
#include <string>

#include "classeur/classeur.h"
#include "commandes/arguments.h"

// Le format demandé est-il xlsx ?
bool enClasseur(const LigneDeCommande& ligne);

// Le classeur de --sortie, ouvert sous son nom temporaire ; ou nul, statut
// reçoit alors le statut de sortie (2 : --sortie manque ; 3 : le nom est le
// fichier de données, ou le dossier refuse), la cause dite.
std::unique_ptr<Classeur> ouvrirLeClasseur(const LigneDeCommande& ligne, const std::string& commande, int& statut);

// --sortie sans --format xlsx : refusée (2), la raison dite ; 0 sinon.
int sortieSansClasseur(const LigneDeCommande& ligne);

// Le classeur publié : statut, ou STATUT_SORTIE_INCOMPLETE, la cause dite.
int publierLeClasseur(Classeur& c, int statut);
