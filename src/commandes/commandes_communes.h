// SPDX-License-Identifier: GPL-3.0-or-later
// Ce que chercher et exporter partagent.
#pragma once

#include <string>
#include <vector>

#include "lignes/tampon.h"
#include "population/lecture_seule.h"

constexpr int STATUT_PERSONNE = 1;
constexpr int STATUT_SORTIE_INCOMPLETE = 3;
constexpr int STATUT_FICHIER_REFUSE = 255;

// La chaîne qu'une commande lit vit jusqu'à la fin du processus, qui rend
// sa mémoire d'un coup, plutôt que maillon par maillon.
// Mesuré : docs/journal-des-mesures.md, « La population rendue à la fin ».
ChaineChargee& chaineDeLaCommande();

// Le nom ou le prénom de c contient-il chacun des mots, pliés (commun/pliage.h)
// comme ils le sont ? Chaque fil garde le pli des derniers noms vus.
bool contientChacun(const Candidat& c, const std::vector<std::string>& motsPlies);

// Ce que dit une lecture qui n'a pas donné la population, sur la sortie
// d'erreur : le statut de sortie (0 pour une lecture faite).
int signalerLaLecture(IssueDeLaLecture issue, const std::string& pourquoi);

// La population lue sans rien réserver : 0, ou le statut de sortie après
// avoir dit pourquoi elle ne l'a pas été, sur la sortie d'erreur
// (STATUT_SORTIE_INCOMPLETE : la sortie va dans le fichier de données).
// selection, etat : comme pour lireSansReserver.
int lirePourUneCommande(ChaineChargee& l, const Selection* selection = nullptr, struct stat* etat = nullptr);

// Vide t et la sortie standard : statut si tout est écrit, sinon
// STATUT_SORTIE_INCOMPLETE, la cause dite (sauf pour un lecteur parti).
int finirLaSortie(Tampon& t, int statut);
