// SPDX-License-Identifier: GPL-3.0-or-later
// Les filtres des commandes qui lisent (exporter, statistiques) : --ville et
// --departement, chacun autant de fois qu'on veut (l'une des valeurs), une
// valeur comparée sans casse ni accents, comme chercher compare les noms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commandes/arguments.h"
#include "part2.h"

struct FiltreDesLieux {
    std::vector<std::string> villes, departements;  // pliées (commun/pliage.h) ; vide : toutes
    std::uint64_t numero = 0;                       // propre à chaque filtre fait (voir filtres.cpp)

    bool vide() const { return villes.empty() && departements.empty(); }
    // Ce choix est-il de l'une des villes et de l'un des départements ?
    bool garde(const Choix& c) const;
    // Un des choix du candidat l'est-il ?
    bool gardeLeCandidat(const Candidat& c) const;
};

FiltreDesLieux filtreDe(const LigneDeCommande& ligne);

// Ce que dit, sur la sortie d'erreur, un filtre qui ne garde personne.
void direQuePersonneNEstGarde();
