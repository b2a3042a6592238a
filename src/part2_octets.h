// Les champs de texte lus huit octets à la fois, là où un appel par texte
// pèserait sur des millions de textes.
#pragma once

#include <bit>
#include <cstdint>

// Lire un mot de huit octets en mémoire met le premier octet en poids faible.
constexpr bool MOTS_PETIT_BOUTISTES = std::endian::native == std::endian::little;

// Le rang (0 à 7) du premier octet nul d'un mot lu petit-boutiste, 8 s'il
// n'y en a pas : (x - 0x01…) & ~x & 0x80… marque cet octet (et, au-delà de
// lui seulement, d'autres à tort).
inline int premierOctetNul(std::uint64_t mot) {
    constexpr std::uint64_t uns = 0x0101010101010101, hauts = 0x8080808080808080;
    const std::uint64_t zeros = (mot - uns) & ~mot & hauts;
    return zeros ? std::countr_zero(zeros) / 8 : 8;
}
