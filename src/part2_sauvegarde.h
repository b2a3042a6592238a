// SPDX-License-Identifier: GPL-3.0-or-later
// La sauvegarde de la population à la fin d'une exécution, avec ce que
// l'opération laisse à afficher. D'ordinaire le nouveau contenu va dans un
// nouveau fichier (part2_nouveau.h) qui prend la place de l'ancien : une
// panne ou un arrêt à n'importe quel moment laisse l'ancien fichier ou le
// nouveau, entier, et rien à côté. Quand le nouveau fichier ne pourrait pas
// être le même que l'ancien, le fichier est réécrit sur place
// (part2_sur_place.h). Rien n'est écrit si les octets seraient les mêmes, ni
// si un autre programme a changé le fichier depuis son chargement.
#pragma once

#include <functional>

#include "part2_affichage.h"
#include "part2_population.h"

// Fait l'affichage a, puis enregistre la population, les arrêts demandés
// pendant l'écriture retenus jusqu'à ce qu'elle soit faite, et dit un échec
// (avantLesMessages() est fait avant ses messages, l'affichage fini). L'affichage de toute la
// population se fait pendant que le nouveau fichier se synchronise sur le
// disque ; une fois le fichier en place, le verrou est rendu, et rien
// n'attend plus l'affichage. false si rien n'a été enregistré.
struct ApresLaSauvegarde {
    bool ecrit = false;                 // le fichier a été écrit (false : rien à changer, ou refusé)
    bool affichageSansMemoire = false;  // la mémoire a manqué pour l'affichage
    // Enregistré, mais le dossier n'a pas pu être synchronisé (dit sur la
    // sortie d'erreur) : le changement pourrait ne pas survivre à une panne.
    bool dossierNonSynchronise = false;
};
bool Save(Population& p, const AAfficher& a, const std::function<void()>& avantLesMessages, ApresLaSauvegarde& apres);
