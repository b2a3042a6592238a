// SPDX-License-Identifier: GPL-3.0-or-later
// La population lue sans rien réserver ni écrire, pour les commandes qui
// ne font que lire (chercher, exporter) : aucun verrou n'est pris ni
// attendu, et une exécution arrêtée à une question ne les retarde pas. Un
// enregistrement qui remplace le fichier le fait d'un coup (renommage) ; une
// réécriture sur place non : la lecture est donc vérifiée une fois faite
// (aucune réécriture en cours avant ni après, fichier dans le même état, et
// contenu relu quand ses dates n'ont pas de fraction de seconde), et refaite
// au moindre doute, le temps qu'une réécriture lente finisse.
#pragma once

#include <sys/stat.h>

#include <string>

#include "disque/fichier.h"
#include "part2.h"
#include "population/chargement.h"

// Lit le fichier de données sans rien réserver : Pret, ou pourquoi non
// (disque/fichier.h : Issue ; Refuse, la ligne du refus ; Instable, le
// fichier a changé pendant chaque lecture, 30 secondes durant ;
// ReecritureSansFin, une réécriture sur place était encore en cours au bout
// de ce temps ; SortieSurLeFichier, la sortie standard ou d'erreur est le
// fichier lui-même, qui n'a pas été lu). selection, si elle n'est pas nulle,
// dit les seuls candidats à garder (la chaîne n'a alors pas de parties) ;
// tous sont lus et vérifiés. etat, s'il n'est pas nul, reçoit l'état du
// fichier lu (le même avant et après la lecture).
Issue lireSansReserver(ChaineChargee& l, const Selection* selection = nullptr, struct stat* etat = nullptr);
