// SPDX-License-Identifier: GPL-3.0-or-later
// Les notions de texte communes au fichier de données et au clavier.
#pragma once

#include <string_view>

// Les blancs du C (ceux d'isspace dans la langue « C »).
constexpr bool estBlanc(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Ce qui sépare deux mots (un nom, une ville, une réponse) : un blanc, ou le
// zéro, qui ne peut figurer dans un texte terminé par un zéro.
constexpr bool separeLesMots(int c) { return estBlanc(c) || c == '\0'; }

// Des chiffres, et rien d'autre : un numéro d'étudiant tapé.
constexpr bool queDesChiffres(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Le texte sans ses blancs de tête et de fin.
constexpr std::string_view sansBlancs(std::string_view s) {
    while (!s.empty() && estBlanc(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && estBlanc(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}
