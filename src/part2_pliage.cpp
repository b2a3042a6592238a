// SPDX-License-Identifier: GPL-3.0-or-later
#include "part2_pliage.h"

#include <utf8proc.h>

#include <cstdlib>

std::string plier(std::string_view texte) {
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
