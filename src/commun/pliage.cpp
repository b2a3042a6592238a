// SPDX-License-Identifier: GPL-3.0-or-later
#include "commun/pliage.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

std::string plier(std::string_view texte) {
    // Un texte tout en ASCII se plie en ses minuscules, ce qu'utf8proc en
    // ferait, sans ses deux allocations : chercher plie deux textes par
    // candidat.
    // Mesuré : docs/journal-des-mesures.md, « chercher : la lecture qui ne garde que les trouvés ».
    if (std::all_of(texte.begin(), texte.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string r(texte);
        for (char& c : r)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return r;
    }
    constexpr auto options =
        static_cast<utf8proc_option_t>(UTF8PROC_CASEFOLD | UTF8PROC_DECOMPOSE | UTF8PROC_STRIPMARK);
    const auto* octets = reinterpret_cast<const utf8proc_uint8_t*>(texte.data());
    const auto taille = static_cast<utf8proc_ssize_t>(texte.size());
    // Un texte court (un nom, un prénom : 19 octets au plus) se décompose
    // d'un seul passage dans un tableau sur la pile ; utf8proc_map, que
    // prend un texte plus long, le décomposerait deux fois, dans deux
    // allocations.
    // Mesuré : docs/journal-des-mesures.md, « chercher : les noms pliés sans allocation ».
    utf8proc_int32_t points[64];
    const utf8proc_ssize_t n = utf8proc_decompose(octets, taille, points, std::size(points), options);
    // Un texte qui n'est pas de l'UTF-8 valide se compare tel quel.
    if (n < 0) return std::string(texte);
    if (n <= static_cast<utf8proc_ssize_t>(std::size(points))) {
        std::string r;
        for (utf8proc_ssize_t i = 0; i < n; ++i) {
            utf8proc_uint8_t utf8[4];
            r.append(reinterpret_cast<const char*>(utf8),
                     static_cast<std::size_t>(utf8proc_encode_char(points[i], utf8)));
        }
        return r;
    }
    utf8proc_uint8_t* plie = nullptr;
    const utf8proc_ssize_t m = utf8proc_map(octets, taille, &plie, options);
    if (m < 0) return std::string(texte);
    std::string r(reinterpret_cast<const char*>(plie), static_cast<std::size_t>(m));
    std::free(plie);
    return r;
}

int largeurDuCaractere(char32_t point) { return std::max(0, utf8proc_charwidth(static_cast<utf8proc_int32_t>(point))); }

std::size_t largeurAffichee(std::string_view texte) {
    const auto* octets = reinterpret_cast<const utf8proc_uint8_t*>(texte.data());
    std::size_t largeur = 0;
    for (utf8proc_ssize_t i = 0, n = static_cast<utf8proc_ssize_t>(texte.size()); i < n;) {
        utf8proc_int32_t point = 0;
        const utf8proc_ssize_t lu = utf8proc_iterate(octets + i, n - i, &point);
        // Un octet qui n'est pas de l'UTF-8 valide prend une colonne.
        if (lu <= 0) {
            ++largeur;
            ++i;
            continue;
        }
        largeur += static_cast<std::size_t>(std::max(0, utf8proc_charwidth(point)));
        i += lu;
    }
    return largeur;
}
