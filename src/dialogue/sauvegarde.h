// SPDX-License-Identifier: GPL-3.0-or-later
// La sauvegarde de la population à la fin d'une exécution, avec ce que
// l'opération laisse à afficher : l'affichage et l'écriture
// (population/enregistrement.h) composés, l'un pendant l'autre, et les messages de
// ce qu'a donné l'écriture.
#pragma once

#include <functional>

#include "ecran/affichage.h"
#include "population/population.h"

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
