// SPDX-License-Identifier: GPL-3.0-or-later
// Le pliage d'un texte : sans casse ni accents. Un texte tout en ASCII prend
// un chemin court ; le même texte suivi d'une lettre accentuée passe par
// utf8proc, et doit se plier de même ; un texte court se décompose sans
// utf8proc_map, et doit se plier comme utf8proc_map le plie.
#include <gtest/gtest.h>
#include <utf8proc.h>

#include <cstdlib>
#include <string>

#include "commun/pliage.h"
#include "ecran/pagination.h"

namespace {

TEST(Pliage, ChaqueOctetASCIICommeParUtf8proc) {
    for (int c = 1; c < 0x80; ++c) {
        const std::string texte = std::string("a") + static_cast<char>(c) + "Z";
        EXPECT_EQ(plier(texte) + "e", plier(texte + "é")) << "octet " << c;
    }
}

// Ce qu'utf8proc_map fait du texte avec les options du pliage.
std::string commeUtf8procMap(const std::string& texte) {
    utf8proc_uint8_t* plie = nullptr;
    const utf8proc_ssize_t n = utf8proc_map(
        reinterpret_cast<const utf8proc_uint8_t*>(texte.data()), static_cast<utf8proc_ssize_t>(texte.size()), &plie,
        static_cast<utf8proc_option_t>(UTF8PROC_CASEFOLD | UTF8PROC_DECOMPOSE | UTF8PROC_STRIPMARK));
    if (n < 0) return texte;
    std::string r(reinterpret_cast<const char*>(plie), static_cast<std::size_t>(n));
    std::free(plie);
    return r;
}

// Chaque point de code des plans 0 à 2, entre deux lettres, puis le même
// trois fois (une ligature ou un ß pliés en plusieurs) ; et un texte assez
// long pour ne pas tenir dans le tableau de la décomposition courte.
TEST(Pliage, ChaquePointDeCodeCommeUtf8procMap) {
    for (utf8proc_int32_t point = 0x80; point < 0x30000; ++point) {
        if (point >= 0xD800 && point < 0xE000) continue;  // pas des caractères
        utf8proc_uint8_t utf8[4];
        const std::string lettre(reinterpret_cast<const char*>(utf8),
                                 static_cast<std::size_t>(utf8proc_encode_char(point, utf8)));
        for (const std::string& texte : {"a" + lettre + "Z", lettre + lettre + lettre})
            ASSERT_EQ(plier(texte), commeUtf8procMap(texte)) << "U+" << std::hex << point;
    }
    std::string long_;
    for (int i = 0; i < 100; ++i) long_ += "Éß";
    EXPECT_EQ(plier(long_), commeUtf8procMap(long_));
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

// Les lignes que prend à l'écran ce qui y est écrit, sur un écran de dix
// colonnes, écrit d'un coup ou octet par octet (un caractère coupé entre deux
// écritures) : les idéogrammes comptent deux colonnes et passent en entier à
// la ligne suivante, un accent combinant aucune, une tabulation jusqu'au
// prochain multiple de huit.
TEST(LignesALEcran, LaLargeurDeChaqueCaractere) {
    const struct {
        const char* texte;
        int lignes, colonne;
    } cas[] = {
        {"abcdefghij", 0, 10},                                                    // dix colonnes : tient
        {"abcdefghijk", 1, 1},                                                    // onze : une ligne de plus
        {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", 0, 10},  // « é » : une colonne chacun
        {"e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301", 0, 10},  // accent combinant
        {"\u6771\u4eac\u6771\u4eac\u6771", 0, 10},       // cinq idéogrammes : dix colonnes
        {"\u6771\u4eac\u6771\u4eac\u6771\u4eac", 1, 2},  // six : le dernier à la ligne
        {"abcdefghi\u6771", 1, 2},                       // un idéogramme qui ne tient plus passe entier
        {"ab\tc", 0, 9},                                 // tabulation : jusqu'à la colonne 8
        {"abc\ndef\n", 2, 0},
    };
    for (const auto& c : cas) {
        for (const bool parOctet : {false, true}) {
            LignesALEcran e;
            e.largeur = 10;
            const std::string t = c.texte;
            if (parOctet)
                for (const char o : t) e.compter(&o, 1);
            else
                e.compter(t.data(), t.size());
            EXPECT_EQ(e.lignes, c.lignes) << c.texte << (parOctet ? " (octet par octet)" : "");
            EXPECT_EQ(e.colonne, c.colonne) << c.texte << (parOctet ? " (octet par octet)" : "");
        }
    }
}
