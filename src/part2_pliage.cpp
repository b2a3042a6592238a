// SPDX-License-Identifier: GPL-3.0-or-later
#include "part2_pliage.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>

std::string plier(std::string_view texte) {
    // Un texte tout en ASCII se plie en ses minuscules, ce qu'utf8proc en
    // ferait, sans ses deux allocations : chercher plie deux textes par
    // candidat.
    // Mesuré : docs/mesures.md, « chercher : la lecture qui ne garde que les trouvés ».
    if (std::all_of(texte.begin(), texte.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string r(texte);
        for (char& c : r)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return r;
    }
    utf8proc_uint8_t* plie = nullptr;
    const utf8proc_ssize_t n = utf8proc_map(
        reinterpret_cast<const utf8proc_uint8_t*>(texte.data()), static_cast<utf8proc_ssize_t>(texte.size()), &plie,
        static_cast<utf8proc_option_t>(UTF8PROC_CASEFOLD | UTF8PROC_DECOMPOSE | UTF8PROC_STRIPMARK));
    // Un texte qui n'est pas de l'UTF-8 valide se compare tel quel.
    if (n < 0) return std::string(texte);
    std::string r(reinterpret_cast<const char*>(plie), static_cast<std::size_t>(n));
    std::free(plie);
    return r;
}
