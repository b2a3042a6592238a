// SPDX-License-Identifier: GPL-3.0-or-later
// Les nombres du fichier de données, lus et écrits au format exact du
// fichier, le point décimal quelle que soit la langue.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Un entier comme l'écrit "%d" : signe facultatif et chiffres, sur 32 bits,
// entouré de blancs au besoin ; rien d'autre.
bool texteVersEntier(std::string_view s, std::int32_t& v);

// Une note : chiffres avec au plus un point décimal, signe facultatif, au
// float le plus proche. Ni virgule, ni exposant, ni inf ou nan.
bool texteVersNote(std::string_view s, float& v);

// Le chemin rapide d'une note : 1 à 7 chiffres, dont des décimales après un
// point, ni signe ni blanc. m < 10^7 < 2^24 et 10^d sont exacts en float, et
// leur quotient, correctement arrondi par la division, est le float le plus
// proche du texte, comme texteVersNote le rendrait. nullptr pour toute autre
// forme, que texteVersNote lit ou refuse.
inline const char* lireNoteSimple(const char* p, const char* fin, float& v) {
    static constexpr float puissancesDeDix[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
    std::uint32_t m = 0;
    int chiffres = 0, decimales = 0;
    for (; p < fin && static_cast<unsigned>(*p - '0') < 10 && chiffres < 7; ++p, ++chiffres)
        m = m * 10 + static_cast<std::uint32_t>(*p - '0');
    if (p < fin && *p == '.')
        for (++p; p < fin && static_cast<unsigned>(*p - '0') < 10 && chiffres < 7; ++p, ++chiffres, ++decimales)
            m = m * 10 + static_cast<std::uint32_t>(*p - '0');
    if (chiffres == 0 || p == fin || static_cast<unsigned>(*p - '0') < 10 || *p == '.') return nullptr;
    v = static_cast<float>(m) / puissancesDeDix[decimales];
    return p;
}

// Assez de place pour la plus longue valeur mise en forme d'un coup : un
// float en %.2f a au plus 39 chiffres avant la virgule.
constexpr std::size_t PLACE_VALEUR = 64;

// La valeur exacte du float en centièmes, arrondie au plus proche et, à
// égalité, au pair : ce que donne printf("%.2f"). Un float vaut m × 2^e
// exactement, m sur 24 bits : le calcul tient dans un entier de 64 bits pour
// toute note d'une valeur raisonnable (au-delà de 2^32 environ, false).
inline bool centiemes(float v, std::uint64_t& q) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int exposant = static_cast<int>((bits >> 23) & 0xFF);
    if (exposant == 0xFF) return false;
    std::uint64_t m = bits & 0x7FFFFF;
    int e = -149;
    if (exposant != 0) {
        m |= 0x800000;
        e = exposant - 150;
    }
    const std::uint64_t n = m * 100;  // moins de 2^31
    if (e >= 0) {
        if (e > 32) return false;
        q = n << e;
        return true;
    }
    const int s = -e;
    if (s > 40) {  // moins d'un demi-centième
        q = 0;
        return true;
    }
    q = n >> s;
    const std::uint64_t reste = n & ((std::uint64_t{1} << s) - 1), moitie = std::uint64_t{1} << (s - 1);
    if (reste > moitie || (reste == moitie && (q & 1))) ++q;
    return true;
}

// Écrit v avec deux décimales à partir de p, comme printf("%.2f") dans la
// locale C, et rend la fin de ce qui est écrit (fin - p >= PLACE_VALEUR).
// Mesuré : docs/journal-des-mesures.md, « Astuce : les notes écrites à la main ».
inline char* ecrireNote(char* p, char* fin, float v) {
    std::uint64_t q;
    if (!centiemes(v, q)) return std::to_chars(p, fin, v, std::chars_format::fixed, 2).ptr;
    if (std::signbit(v)) *p++ = '-';
    p = std::to_chars(p, fin, q / 100).ptr;
    *p++ = '.';
    *p++ = static_cast<char>('0' + q % 100 / 10);
    *p++ = static_cast<char>('0' + q % 10);
    return p;
}

// La même note, en texte (pour un message).
inline std::string noteEnTexte(float v) {
    char octets[PLACE_VALEUR];
    return std::string(octets, ecrireNote(octets, octets + sizeof octets, v));
}
