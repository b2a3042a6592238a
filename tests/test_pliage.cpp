// SPDX-License-Identifier: GPL-3.0-or-later
// Le pliage d'un texte : sans casse ni accents, le même par le chemin court
// (tout en ASCII) que par utf8proc.
#include <gtest/gtest.h>
#include <utf8proc.h>

#include <cstdlib>
#include <string>

#include "part2_pliage.h"

namespace {

std::string parUtf8proc(const std::string& texte) {
    utf8proc_uint8_t* plie = nullptr;
    const utf8proc_ssize_t n = utf8proc_map(
        reinterpret_cast<const utf8proc_uint8_t*>(texte.data()), static_cast<utf8proc_ssize_t>(texte.size()), &plie,
        static_cast<utf8proc_option_t>(UTF8PROC_CASEFOLD | UTF8PROC_DECOMPOSE | UTF8PROC_STRIPMARK));
    if (n < 0) return "(refusé)";
    std::string r(reinterpret_cast<const char*>(plie), static_cast<std::size_t>(n));
    std::free(plie);
    return r;
}

TEST(Pliage, ChaqueOctetASCIICommeUtf8proc) {
    for (int c = 1; c < 0x80; ++c) {
        const std::string texte = std::string("a") + static_cast<char>(c) + "Z";
        EXPECT_EQ(plier(texte), parUtf8proc(texte)) << "octet " << c;
    }
}

TEST(Pliage, CasseEtAccents) {
    const struct {
        const char* texte;
        const char* plie;
    } cas[] = {{"Zola", "zola"},
               {"ÉLUARD", "eluard"},
               {"Éloïse", "eloise"},
               {"Jean-Luc", "jean-luc"},
               {"Marie Ève", "marie eve"},
               {"Müller", "muller"},
               {"", ""},
               {"\xC3", "\xC3"} /* pas de l'UTF-8 : tel quel */};
    for (const auto& c : cas) EXPECT_EQ(plier(c.texte), c.plie) << c.texte;
}

}  // namespace
