// SPDX-License-Identifier: GPL-3.0-or-later
// Un long tableau trié par l'équipe de fils : des tronçons triés chacun par
// un fil, puis fusionnés deux à deux, chaque paire par un fil. Les valeurs
// doivent être toutes distinctes dans l'ordre (un rang en dernier champ) :
// le résultat ne dépend alors pas du nombre de fils.
// Mesuré : docs/journal-des-mesures.md, « exporter --trier : les clés prises et triées par les fils ».
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "vitesse/fils.h"

template <class T>
void trierParLesFils(std::vector<T>& v) {
    // Assez de valeurs par tronçon pour que le fil en vaille la peine.
    constexpr std::size_t AU_MOINS = 16384;
    const std::size_t troncons = std::min<std::size_t>(filsDisponibles(), v.size() / AU_MOINS + 1);
    if (troncons <= 1) return std::sort(v.begin(), v.end());
    std::vector<std::size_t> bornes(troncons + 1);
    for (std::size_t i = 0; i <= troncons; ++i) bornes[i] = v.size() * i / troncons;
    const auto a = [&](std::size_t i) { return v.begin() + static_cast<std::ptrdiff_t>(bornes[i]); };
    enParallele(troncons, [&](std::size_t i) { std::sort(a(i), a(i + 1)); });
    for (std::size_t largeur = 1; largeur < troncons; largeur *= 2) {
        const std::size_t paires = (troncons + 2 * largeur - 1) / (2 * largeur);
        enParallele(paires, [&](std::size_t p) {
            const std::size_t debut = p * 2 * largeur;
            const std::size_t milieu = std::min(debut + largeur, troncons);
            const std::size_t fin = std::min(debut + 2 * largeur, troncons);
            if (milieu < fin) std::inplace_merge(a(debut), a(milieu), a(fin));
        });
    }
}
