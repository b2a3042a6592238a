// SPDX-License-Identifier: GPL-3.0-or-later
// Le chargement avec un nombre de fils choisi, et le nombre de morceaux lus :
// ce que les essais du chargement en parallèle regardent, et que le
// programme choisit seul.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>

#include "population/chargement.h"

// Défini avec le chargement : nbFils fils (1 : d'un bout à l'autre),
// morceauxLus (s'il n'est pas nul) reçoit le nombre de morceaux lus.
ChaineChargee chargerParFils(int fd, unsigned nbFils, const Selection* selection, std::size_t* morceauxLus);

// Chargementlistecandidat, nbFils fils : un vrai fichier ouvert au début.
inline ListeCandidat chargerAvecFils(std::FILE* flux, ListeCandidat l, int& nbCandidats, std::string& refus,
                                     unsigned nbFils, Decoupe* decoupe = nullptr, Empreinte* empreinte = nullptr,
                                     std::size_t* morceauxLus = nullptr, const Selection* selection = nullptr) {
    ChaineChargee c = chargerParFils(fileno(flux), nbFils, selection, morceauxLus);
    (void)std::fclose(flux);
    return rendreCommeUnFlux(std::move(c), l, nbCandidats, refus, decoupe, empreinte);
}
