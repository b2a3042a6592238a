// SPDX-License-Identifier: GPL-3.0-or-later
// Un nom du fichier (ville, département) en clé de taille fixe : comparé et
// haché par mots, sans mesurer ni comparer de texte.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "part2.h"

// Un nom de ville ou de département : ses octets tels que lus, zéros après
// le texte, comparés et hachés par mots.
struct CleDeTexte {
    std::uint64_t mots[3] = {};
    explicit CleDeTexte(const char (&texte)[TAILLE_TEXTE]) {
#ifdef __SSE2__
        // Les vingt octets lus d'un coup, ceux d'après le premier zéro
        // effacés, sans boucle ni appel.
        static_assert(TAILLE_TEXTE == 20);
        const __m128i debut = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texte));
        std::uint32_t fin;
        std::memcpy(&fin, texte + 16, sizeof fin);
        const __m128i finEnSeize = _mm_cvtsi32_si128(static_cast<int>(fin));
        const __m128i zero = _mm_setzero_si128();
        const std::uint32_t zeros =
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(debut, zero))) |
            (static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(finEnSeize, zero))) & 0xFu) << 16;
        const auto n = static_cast<char>(std::countr_zero(zeros | 1u << TAILLE_TEXTE));
        const __m128i longueur = _mm_set1_epi8(n);
        const __m128i places = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mots), _mm_and_si128(debut, _mm_cmpgt_epi8(longueur, places)));
        const __m128i apres =
            _mm_and_si128(finEnSeize, _mm_cmpgt_epi8(longueur, _mm_add_epi8(places, _mm_set1_epi8(16))));
        mots[2] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(apres));
#else
        std::memcpy(mots, texte, strnlen(texte, TAILLE_TEXTE));
#endif
    }
    bool operator==(const CleDeTexte& autre) const {
        return ((mots[0] ^ autre.mots[0]) | (mots[1] ^ autre.mots[1]) | (mots[2] ^ autre.mots[2])) == 0;
    }
    // Les bits hauts d'un produit : ils dépendent de tous les octets.
    std::size_t hachage(unsigned bits) const {
        const std::uint64_t h =
            (mots[0] * 0x9E3779B97F4A7C15ULL ^ mots[1]) * 0xC2B2AE3D27D4EB4FULL ^ mots[2] * 0x165667B19E3779F9ULL;
        return static_cast<std::size_t>((h * 0x9E3779B97F4A7C15ULL) >> (64 - bits));
    }
    std::string_view texte() const {
        const char* p = reinterpret_cast<const char*>(mots);
        return {p, strnlen(p, TAILLE_TEXTE)};
    }
};
static_assert(TAILLE_TEXTE <= sizeof(CleDeTexte::mots));
