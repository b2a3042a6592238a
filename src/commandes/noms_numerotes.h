// SPDX-License-Identifier: GPL-3.0-or-later
// Les noms de villes et de départements numérotés à mesure qu'on les lit,
// pour compter ou filtrer des millions de choix sans comparer de textes.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>
#include "commun/pliage.h"
#include "lignes/cle_de_texte.h"
#include "part2.h"

// Une ville ou un département n'est que l'un de quelques centaines, chacun
// des millions de fois : chaque fil leur donne un numéro à la première
// rencontre (et ce qu'un filtre en dit : il n'est plié qu'une fois), puis ne
// compte ou ne regarde plus que des numéros. Les noms sont copiés : un
// candidat lu peut être rendu aussitôt.
// Mesuré : docs/journal-des-mesures.md, « statistiques : des numéros plutôt que des textes », « statistiques :
// les noms lus par mots ».
struct NomsNumerotes {
    // Une table à adressage ouvert, sans maillon par entrée : le numéro d'un
    // nom (ou -1), à la case que donne sa valeur de hachage, ou plus loin.
    unsigned bits = 10;
    std::vector<std::int32_t> cases = std::vector<std::int32_t>(std::size_t{1} << bits, -1);
    std::vector<CleDeTexte> cles;
    std::vector<char> gardes;

    std::uint32_t numeroDe(const char (&texte)[TAILLE_TEXTE], const std::vector<std::string>& filtre) {
        return numeroDe(CleDeTexte(texte), filtre);
    }
    std::uint32_t numeroDe(const CleDeTexte& cle, const std::vector<std::string>& filtre = {}) {
        const std::size_t masque = cases.size() - 1;
        std::size_t i = cle.hachage(bits);
        for (; cases[i] >= 0; i = (i + 1) & masque)
            if (cles[static_cast<std::size_t>(cases[i])] == cle) return static_cast<std::uint32_t>(cases[i]);
        cases[i] = static_cast<std::int32_t>(cles.size());
        cles.push_back(cle);
        const bool garde =
            filtre.empty() || std::find(filtre.begin(), filtre.end(), plier(cle.texte())) != filtre.end();
        gardes.push_back(garde ? 1 : 0);
        // À moitié pleine, la table double (les noms y sont rangés à nouveau).
        if (2 * cles.size() > cases.size()) {
            cases.assign(std::size_t{1} << ++bits, -1);
            for (std::size_t n = 0; n < cles.size(); ++n) {
                std::size_t j = cles[n].hachage(bits);
                while (cases[j] >= 0) j = (j + 1) & (cases.size() - 1);
                cases[j] = static_cast<std::int32_t>(n);
            }
        }
        return static_cast<std::uint32_t>(cles.size() - 1);
    }
};
