// SPDX-License-Identifier: GPL-3.0-or-later
// Les nombres du fichier : lus au float le plus proche, écrits comme
// printf("%.2f"), entiers sur 32 bits.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "lignes/nombres.h"

namespace {

std::string ecrite(float v) {
    char s[PLACE_VALEUR];
    return std::string(s, ecrireNote(s, s + sizeof s, v));
}

std::string printf2(float v) {
    char s[128];
    std::snprintf(s, sizeof s, "%.2f", static_cast<double>(v));
    return s;
}

float deBits(std::uint32_t b) {
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

TEST(Notes, EcritesCommePrintfDeuxDecimales) {
    // Les égalités exactes à trois décimales s'arrondissent au pair.
    for (int k = -4000; k <= 4000; ++k) ASSERT_EQ(ecrite(k / 8.0f), printf2(k / 8.0f)) << k;
    for (float v :
         {0.0f, -0.0f, 0.005f, -0.004f, 19.995f, 12.345f, 1e-45f, 3.4028235e38f, 4294967296.0f, 1e10f, 16777217.0f})
        EXPECT_EQ(ecrite(v), printf2(v)) << v;
    std::mt19937 g(3);
    for (int i = 0; i < 2'000'000; ++i) {
        // Tous les exposants, mais surtout ceux des notes ordinaires.
        std::uint32_t b = g();
        if (i % 4) b = (b & 0x807FFFFF) | ((120 + g() % 40) << 23);
        const float v = deBits(b);
        if (std::isfinite(v)) {
            ASSERT_EQ(ecrite(v), printf2(v)) << b;
        }
    }
}

TEST(Notes, LuesAuFloatLePlusProche) {
    std::mt19937 g(5);
    for (int i = 0; i < 1'000'000; ++i) {
        std::string s = (g() % 5 == 0) ? "-" : "";
        const int entiers = static_cast<int>(g() % 10);
        const int decimales = entiers ? static_cast<int>(g() % 12) : 1 + static_cast<int>(g() % 11);
        for (int k = 0; k < entiers; ++k) s += static_cast<char>('0' + g() % 10);
        if (decimales || g() % 3 == 0) s += '.';  // « 12. » est une note
        for (int k = 0; k < decimales; ++k) s += static_cast<char>('0' + g() % 10);
        float v;
        ASSERT_TRUE(texteVersNote(s, v)) << s;
        ASSERT_EQ(v, std::strtof(s.c_str(), nullptr)) << s;
        ASSERT_EQ(std::signbit(v), std::signbit(std::strtof(s.c_str(), nullptr))) << s;
    }
}

// Le chemin rapide ne lit que des notes que texteVersNote lirait aussi, et au
// même float ; il laisse les autres au chemin général.
TEST(Notes, CheminRapideIdentiqueAuCheminGeneral) {
    std::mt19937 g(8);
    const char alphabet[] = "0123456789..-+e, ";
    int rapides = 0;
    for (int i = 0; i < 1'000'000; ++i) {
        std::string s;
        for (int k = static_cast<int>(g() % 12); k > 0; --k) s += alphabet[g() % (sizeof alphabet - 1)];
        const std::string ligne = s + "\n";
        float rapide = -1, general = -2;
        const char* fin = lireNoteSimple(ligne.data(), ligne.data() + ligne.size(), rapide);
        if (!fin) continue;
        ++rapides;
        const std::string lu(ligne.data(), fin);
        ASSERT_TRUE(texteVersNote(lu, general)) << s;
        ASSERT_EQ(rapide, general) << s;
    }
    EXPECT_GT(rapides, 1000);
}

// Chaque note écrite à deux décimales, sans zéro en tête, jusqu'à cinq
// chiffres avant le point, se relit au float qui se réécrit à l'identique :
// un fichier sous cette forme n'a pas à être remis en forme pour savoir
// qu'une sauvegarde n'y changerait rien.
TEST(Notes, DeuxDecimalesRelues) {
    for (std::uint32_t centiemes = 0; centiemes < 10'000'000; ++centiemes) {
        char texte[16];
        const int n = std::snprintf(texte, sizeof texte, "%u.%02u\n", centiemes / 100, centiemes % 100);
        float v = -1;
        const char* fin = lireNoteSimple(texte, texte + n, v);
        ASSERT_EQ(fin, texte + n - 1) << texte;
        ASSERT_EQ(ecrite(v) + "\n", texte);
    }
}

TEST(Notes, FormesRefusees) {
    float v;
    for (const char* s : {"", ".", "-", "+", "1,5", "1.2.3", "1e3", "nan", "inf", "0x1p3", "--1", "+-1", " 1", "1 "})
        EXPECT_FALSE(texteVersNote(s, v)) << s;
}

TEST(Entiers, TrenteDeuxBitsEntoursDeBlancs) {
    struct Cas {
        const char* texte;
        bool lu;
        std::int32_t valeur;
    };
    for (const Cas& c :
         {Cas{"0", true, 0}, Cas{"+1", true, 1}, Cas{"-0", true, 0}, Cas{" 7\t", true, 7}, Cas{"007", true, 7},
          Cas{"2147483647", true, 2147483647}, Cas{"-2147483648", true, -2147483647 - 1}, Cas{"2147483648", false, 0},
          Cas{"-2147483649", false, 0}, Cas{"", false, 0}, Cas{" ", false, 0}, Cas{"+", false, 0}, Cas{"+-1", false, 0},
          Cas{"1 2", false, 0}, Cas{"0x1", false, 0}, Cas{"1.0", false, 0}}) {
        std::int32_t v = 0;
        EXPECT_EQ(texteVersEntier(c.texte, v), c.lu) << c.texte;
        if (c.lu) {
            EXPECT_EQ(v, c.valeur) << c.texte;
        }
    }
}

}  // namespace
