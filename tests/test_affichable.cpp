// SPDX-License-Identifier: GPL-3.0-or-later
// Un texte du fichier montré à une personne : ce qui changerait l'état du
// terminal (une séquence d'échappement, un octet de contrôle, de l'UTF-8
// cassé) devient visible et inerte ; le reste passe tel quel, coupé ou non
// en morceaux. Un texte tapé pour le fichier qui en tient est refusé.
#include <gtest/gtest.h>

#include <string>

#include "commun/affichable.h"

namespace {

struct Cas {
    const char* nom;
    std::string texte, affiche;
    const char* defaut;  // ce que defautDuTexte en dit
};

const Cas CAS[] = {
    {"Accents", "Éluard Œdipe", "Éluard Œdipe", nullptr},
    {"TitreOSC", "E\x1b]2;PWNED\a", "E^[]2;PWNED^G", "contient un caractère de contrôle"},
    {"Effacement", "A\x7f", "A^?", "contient un caractère de contrôle"},
    {"RetourChariot", "Zola\rXXXX", "Zola^MXXXX", "contient un caractère de contrôle"},
    {"DeControleC1",
     "A\xc2\x9b"
     "31m",
     "A\xef\xbf\xbd"
     "31m",
     "contient un caractère de contrôle"},
    {"PasDeLUtf8", "Z\xff\xfe", "Z\xef\xbf\xbd\xef\xbf\xbd", "n'est pas de l'UTF-8 valide"},
    {"CaractereCoupe", "Zo\xc3", "Zo\xef\xbf\xbd", "n'est pas de l'UTF-8 valide"},
    {"Tabulation", "Lyon\tDroit", "Lyon\tDroit", "contient un caractère de contrôle"},
};

class Affichable : public ::testing::TestWithParam<Cas> {};

TEST_P(Affichable, ToutEnUnMorceauOuOctetParOctet) {
    const Cas& c = GetParam();
    EXPECT_EQ(affichable(c.texte), c.affiche);
    Neutralisation n;
    std::string parMorceaux;
    for (char octet : c.texte) parMorceaux += n.passer(std::string_view(&octet, 1));
    parMorceaux += n.finir();
    EXPECT_EQ(parMorceaux, c.affiche);
    const char* defaut = defautDuTexte(c.texte);
    EXPECT_EQ(defaut ? std::string(defaut) : "", c.defaut ? std::string(c.defaut) : "");
}

INSTANTIATE_TEST_SUITE_P(Textes, Affichable, ::testing::ValuesIn(CAS),
                         [](const auto& i) { return std::string(i.param.nom); });

// Les fins de ligne d'un affichage restent des fins de ligne.
TEST(Affichable, LesFinsDeLigneRestent) { EXPECT_EQ(affichable("a\nb\n"), "a\nb\n"); }

// Une valeur citée dans un message : 60 caractères au plus (non 60
// octets : une lettre accentuée n'est pas coupée), affichable.
TEST(Affichable, UneValeurCiteeCourte) {
    EXPECT_EQ(citee("Zola"), "Zola");
    EXPECT_EQ(citee(std::string(60, 'x')), std::string(60, 'x'));
    std::string longue;
    for (int i = 0; i < 100; ++i) longue += "é";
    std::string attendue;
    for (int i = 0; i < 60; ++i) attendue += "é";
    EXPECT_EQ(citee(longue), attendue + "…");
    EXPECT_EQ(citee("\x1b[2J"), "^[[2J");
}

}  // namespace
