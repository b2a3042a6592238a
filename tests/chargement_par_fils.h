// SPDX-License-Identifier: GPL-3.0-or-later
// Le chargement avec un nombre de fils choisi, et le nombre de morceaux lus :
// ce que les essais du chargement en parallèle regardent, et que le
// programme choisit seul.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>

#include "fiches/chaines.h"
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
    refus = c.refus;
    if (!refus.empty()) return l;
    nbCandidats = c.nbCandidats;
    if (empreinte) *empreinte = std::move(c.empreinte);
    if (decoupe) *decoupe = l ? Decoupe{} : std::move(c.decoupe);
    return fusionnerCandidats(l, std::exchange(c.candidats, nullptr));
}
