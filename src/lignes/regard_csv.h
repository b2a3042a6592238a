// SPDX-License-Identifier: GPL-3.0-or-later
// Ce que l'export regarde d'un champ de texte des données avant de l'écrire
// en CSV : sa longueur et s'il tient un octet à protéger. Deux voies qui
// disent la même chose : octet par octet, celle de toute architecture, et
// seize octets à la fois là où SSE2 est là ; un essai les compare.
#pragma once

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "lignes/tampon.h"
#include "part2.h"

// Ce qui met un champ entre guillemets, selon la RFC 4180 : le séparateur,
// un guillemet ou une fin de ligne.
constexpr bool aProteger(char c, char separateur) { return c == separateur || c == '"' || c == '\r' || c == '\n'; }

struct Regard {
    std::size_t longueur;
    bool aProteger;
};

inline Regard regarderOctetParOctet(const char (&texte)[TAILLE_TEXTE], char separateur) {
    const std::string_view v(texte, longueurTexte(texte));
    return {v.size(), std::ranges::any_of(v, [&](char c) { return aProteger(c, separateur); })};
}

#ifdef __SSE2__
// Le champ entier regardé d'un coup, seize octets à la fois : sa longueur (le
// premier zéro) et s'il tient un octet à protéger avant elle. Le parcourir
// octet par octet, jusqu'à une fin qui change d'un champ à l'autre, coûtait
// autant que tout le reste de la ligne. Seize octets, puis les quatre
// derniers suivis de zéros : la longueur s'arrête au plus à TAILLE_TEXTE. Lus
// du champ lui-même, sans copie sur la pile, que relire en entier attendrait.
// Mesuré : docs/journal-des-mesures.md, « exporter : chaque champ regardé seize octets à la fois ».
inline Regard regarderParSeize(const char (&texte)[TAILLE_TEXTE], char separateur) {
    static_assert(TAILLE_TEXTE == 20);
    std::int32_t fin;
    std::memcpy(&fin, texte + 16, sizeof fin);
    const __m128i moities[2] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(texte)), _mm_cvtsi32_si128(fin)};
    std::uint32_t zeros = 0, speciaux = 0;
    for (int i = 0; i < 2; ++i) {
        const __m128i v = moities[i];
        const __m128i s = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(separateur)), _mm_cmpeq_epi8(v, _mm_set1_epi8('"'))),
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
        zeros |= static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()))) << (16 * i);
        speciaux |= static_cast<std::uint32_t>(_mm_movemask_epi8(s)) << (16 * i);
    }
    const auto longueur = static_cast<std::size_t>(std::countr_zero(zeros));
    return {longueur, (speciaux & ((1u << longueur) - 1)) != 0};
}
#endif

inline Regard regarder(const char (&texte)[TAILLE_TEXTE], char separateur) {
#ifdef __SSE2__
    return regarderParSeize(texte, separateur);
#else
    return regarderOctetParOctet(texte, separateur);
#endif
}
