// SPDX-License-Identifier: GPL-3.0-or-later
// Le pliage d'un texte : sans casse ni accents. Un texte tout en ASCII prend
// un chemin court ; le même texte suivi d'une lettre accentuée passe par
// utf8proc, et doit se plier de même.
#include <gtest/gtest.h>

#include <string>

#include "part2_pliage.h"

namespace {

TEST(Pliage, ChaqueOctetASCIICommeParUtf8proc) {
    for (int c = 1; c < 0x80; ++c) {
        const std::string texte = std::string("a") + static_cast<char>(c) + "Z";
        EXPECT_EQ(plier(texte) + "e", plier(texte + "é")) << "octet " << c;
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
