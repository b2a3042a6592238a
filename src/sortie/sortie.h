// SPDX-License-Identifier: GPL-3.0-or-later
// Ce que les commandes partagent pour lire et pour finir : la population
// lue sans rien réserver, le refus d'une lecture dit, la sortie standard
// vidée, et le statut de sortie qui en vient (commun/statuts.h).
#pragma once

#include <string>
#include <vector>

#include "commun/statuts.h"
#include "lignes/tampon.h"
#include "population/lecture_seule.h"

// La chaîne qu'une commande lit vit jusqu'à la fin du processus, qui rend
// sa mémoire d'un coup, plutôt que maillon par maillon.
// Mesuré : docs/journal-des-mesures.md, « La population rendue à la fin ».
ChaineChargee& chaineDeLaCommande();

// Ce que dit une lecture qui n'a pas donné la population, sur la sortie
// d'erreur : le statut de sortie (0 pour une lecture faite).
int signalerLaLecture(const Issue& issue);

// La population lue sans rien réserver : 0, ou le statut de sortie après
// avoir dit pourquoi elle ne l'a pas été, sur la sortie d'erreur
// (STATUT_SORTIE_INCOMPLETE : la sortie va dans le fichier de données).
// selection, etat : comme pour lireSansReserver.
int lirePourUneCommande(ChaineChargee& l, const Selection* selection = nullptr, struct stat* etat = nullptr);

// Vide t et la sortie standard : statut si tout est écrit, sinon
// STATUT_SORTIE_INCOMPLETE, la cause dite (sauf pour un lecteur parti).
int finirLaSortie(Tampon& t, int statut);

// La sortie standard vidée maintenant (un compte rendu attendu ligne à
// ligne) ; la première écriture qui échoue est retenue avec sa cause, que
// sortieEcrite() dira.
void viderLaSortie();
// Tout ce qui a été écrit sur la sortie standard l'est-il ? Sinon, la cause
// de la première écriture ratée est dite (sauf pour un lecteur parti).
bool sortieEcrite();
