// SPDX-License-Identifier: GPL-3.0-or-later
// La fin d'une exécution qui enregistre : ce que l'opération laisse à
// afficher (ecran/affichage.h) et l'écriture de la population
// (population/enregistrement.h), composés, l'un pendant l'autre quand
// l'affichage est long.
#pragma once

#include <optional>

#include "commun/signaux.h"
#include "ecran/affichage.h"
#include "population/enregistrement.h"
#include "population/population.h"

struct AfficheEtEnregistre {
    Affiche affiche;
    Sauvegarde sauvegarde;
};

// Fait l'affichage a (auPager : au terminal, par le pager s'il dépasse
// l'écran) et enregistre la population. L'affichage de toute la population,
// ou celui qui peut attendre l'utilisateur dans son pager, se fait pendant
// que le nouveau fichier s'écrit et se synchronise sur le disque ; un court
// affichage est à l'écran avant. Les arrêts demandés pendant l'écriture sont
// retenus dans retenus, que l'appelant rend une fois dit ce qu'a donné
// l'enregistrement : ses messages sont à l'écran avant qu'un arrêt ne prenne
// effet.
AfficheEtEnregistre afficherEtEnregistrer(Population& p, const AAfficher& a, bool auPager,
                                          std::optional<SignauxRetenus>& retenus);
