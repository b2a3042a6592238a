// SPDX-License-Identifier: GPL-3.0-or-later
// Le chargement d'un fichier de données lu depuis la mémoire, et l'écriture
// qui doit le rendre à l'identique.
#include <gtest/gtest.h>

#include <cstring>

#include "fiches.h"
#include "sauver.h"

namespace {

// The outcome of one load: an empty refus means the text was accepted. The caller must free l with
// libererCandidats, including a chain that was passed in and handed back on refusal.
struct Charge {
    ListeCandidat l;
    int nb;
    std::string refus;
};

Charge charger(const std::string& texte, ListeCandidat l = nullptr) {
    // fmemopen takes a writable buffer, so it works on a copy and the const text stays untouched.
    std::string copie = texte;
    // fmemopen refuse une taille nulle : un octet de plus, hors de la lecture.
    copie.push_back('\0');
    std::FILE* f = fmemopen(copie.data(), texte.size(), "r");
    // The starting count of -7 is a marker: a refused load must leave it as it is, which
    // UnRefusRendLaChaineRecueInchangee checks.
    Charge c{nullptr, -7, ""};
    c.l = Chargementlistecandidat(f, l, c.nb, c.refus);
    return c;
}

// saveC does not write the count line, so it is printed first to obtain a complete file. nb is
// taken as given and not checked against the chain.
std::string ecrit(ListeCandidat l, int nb) {
    return capture([&](std::FILE* f) {
        std::fprintf(f, "%d\n", nb);
        saveC(l, f);
    });
}

// Deliberately out of order: Martin comes before Abel, and Paris/Maths before two Génie civil
// choices that tie, so sorting and tie order both show. Abel has an empty first name and no
// choices. The text has 23 lines.
const std::string fichier =
    "2\n"
    "7\nMartin\nJean Pierre\n14.5\t 12.345\t 19.995\t 0.1\n3\n"
    "Paris\nMaths\n1\n2\n"
    "Lyon\nGénie civil\n3\n-4\n"
    "Brest\nGénie civil\n5\n6\n"
    "-3\nAbel\n\n0\t 20\t 10.00\t 9.5\n0\n";

TEST(Chargement, LitChaqueChampExactement) {
    Charge c = charger(fichier);
    ASSERT_EQ(c.refus, "");
    EXPECT_EQ(c.nb, 2);
    ASSERT_EQ(ordre(c.l), "Abel#-3 Martin#7");
    const Candidat& abel = c.l->candidat;
    EXPECT_STREQ(abel.prenom, "");
    EXPECT_EQ(abel.nbChoix, 0);
    EXPECT_EQ(abel.choix, nullptr);
    const Candidat& martin = c.l->suivant->candidat;
    EXPECT_STREQ(martin.prenom, "Jean Pierre");
    // Exact float equality is intended: the literals carry the f suffix because the fields must
    // hold the nearest float, not an approximation.
    EXPECT_EQ(martin.moyMaths, 14.5f);
    EXPECT_EQ(martin.moyFrancais, 12.345f);
    EXPECT_EQ(martin.moyAnglais, 19.995f);
    EXPECT_EQ(martin.moySpecialite, 0.1f);
    EXPECT_EQ(martin.nbChoix, 3);
    // Par département, les égaux dans l'ordre du fichier.
    EXPECT_EQ(ordre(martin.choix), "Lyon/Génie civil#3 Brest/Génie civil#5 Paris/Maths#1");
    EXPECT_EQ(martin.choix->choix.code2, -4);
    libererCandidats(c.l);
}

// Saving follows the sorted chain and rounds marks to two decimals. The float nearest 12.345 lies
// slightly above it, hence 12.35; likewise 19.995 gives 20.00.
TEST(Chargement, EcritureAuFormatDuFichier) {
    Charge c = charger(fichier);
    EXPECT_EQ(ecrit(c.l, c.nb),
              "2\n"
              "-3\nAbel\n\n0.00\t 20.00\t 10.00\t 9.50\n0\n"
              "7\nMartin\nJean Pierre\n14.50\t 12.35\t 20.00\t 0.10\n3\n"
              "Lyon\nGénie civil\n3\n-4\n"
              "Brest\nGénie civil\n5\n6\n"
              "Paris\nMaths\n1\n2\n");
    libererCandidats(c.l);
}

// Ce qui ne change pas les données est lu comme le fichier canonique.
struct Variante {
    // Becomes part of the test's name, so GoogleTest accepts only letters, digits and underscores
    // here, without spaces or accents.
    const char* nom;
    std::string texte;
};

// GoogleTest finds this overload by argument type and prints the short name instead of the whole
// text.
void PrintTo(const Variante& v, std::ostream* os) { *os << v.nom; }

class VarianteAdmise : public testing::TestWithParam<Variante> {};

TEST_P(VarianteAdmise, CommeLeCanonique) {
    Charge canonique = charger(fichier);
    Charge c = charger(GetParam().texte);
    ASSERT_EQ(c.refus, "");
    // Comparing the rewritten texts covers the count, order and fields at once, but sees marks
    // only to two decimals.
    EXPECT_EQ(ecrit(c.l, c.nb), ecrit(canonique.l, canonique.nb));
    libererCandidats(c.l);
    libererCandidats(canonique.l);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, VarianteAdmise,
    testing::Values(Variante{"FinsDeLigneWindows", remplacerTout(fichier, "\n", "\r\n")},
                    Variante{"SansDerniereFinDeLigne", fichier.substr(0, fichier.size() - 1)},
                    Variante{"LignesBlanchesALaFin", fichier + "\n \t\n\r\n"},
                    Variante{"BlancsAutourDesNombres", remplacerTout(fichier, "\n7\n", "\n 7 \t\n")},
                    Variante{"SignePlusEtZerosEnTete", remplacerTout(fichier, "\n-4\n", "\n-0004\n")},
                    Variante{"NotesSansPartieEntiereOuDecimale",
                             remplacerTout(fichier, "0\t 20\t 10.00\t 9.5", "0.\t +20\t 10\t 9.5000")}),
    [](const auto& info) { return std::string(info.param.nom); });

// Une note va au float le plus proche du texte, sans détour par un double.
TEST(Chargement, NotesAuFloatLePlusProche) {
    // The last value is one below the midpoint between the largest float and 2^128. It must give
    // the largest float; passing through a double would round it up to the midpoint, then to
    // infinity.
    for (const char* texte : {"0.1", ".5", "7.", "-0.25", "12.345", "19.995", "1.00000005960464477539062", "16777217",
                              "0.30000001192092895507812", "340282356779733661637539395458142568447"}) {
        std::string f = "1\n1\nA\n\n" + std::string(texte) + " 0 0 0\n0\n";
        Charge c = charger(f);
        ASSERT_EQ(c.refus, "") << texte;
        EXPECT_EQ(c.l->candidat.moyMaths, std::strtof(texte, nullptr)) << texte;
        libererCandidats(c.l);
    }
    EXPECT_NE(charger("1\n1\nA\n\n1e40 0 0 0\n0\n").refus, "");
    // Forty nines is about 1e40, above the largest float (about 3.4e38): overflow must be refused
    // without an exponent too.
    EXPECT_NE(charger("1\n1\nA\n\n" + std::string(40, '9') + " 0 0 0\n0\n").refus, "");
}

TEST(Chargement, UnRefusRendLaChaineRecueInchangee) {
    ListeCandidat dejaLa = Insert(nullptr, candidat("Martin", 100));
    Charge c = charger(fichier.substr(0, fichier.size() - 3), dejaLa);
    EXPECT_EQ(c.refus, "part2.don, ligne 23 : nombre de choix attendu (entier positif ou nul), fin du fichier lue");
    EXPECT_EQ(c.l, dejaLa);
    EXPECT_EQ(ordre(c.l), "Martin#100");
    EXPECT_EQ(c.nb, -7);
    libererCandidats(c.l);
}

TEST(Chargement, AjouteALaChaineRecueApresLesEgaux) {
    ListeCandidat dejaLa = Insert(Insert(nullptr, candidat("Martin", 100)), candidat("Zola", 101));
    // Abel is inserted ahead of the old head, so dejaLa no longer reaches the whole chain: only
    // c.l may be used and freed from here.
    Charge c = charger(fichier, dejaLa);
    ASSERT_EQ(c.refus, "");
    EXPECT_EQ(ordre(c.l), "Abel#-3 Martin#100 Martin#7 Zola#101");
    libererCandidats(c.l);
}

// Chaque début du fichier est refusé avec son message ou lu exactement ; un
// début accepté ne peut être que le fichier entier, moins sa fin de ligne.
TEST(Chargement, ToutesLesTroncatures) {
    Charge entier = charger(fichier);
    const std::string attendu = ecrit(entier.l, entier.nb);
    for (std::size_t n = 0; n < fichier.size(); ++n) {
        Charge c = charger(fichier.substr(0, n));
        if (c.refus.empty()) {
            // Only the final newline is missing at this length; a shorter prefix also lacks Abel's
            // choice count, or more.
            EXPECT_EQ(n, fichier.size() - 1);
            EXPECT_EQ(ecrit(c.l, c.nb), attendu) << n;
        } else {
            EXPECT_EQ(c.refus.rfind("part2.don, ligne ", 0), 0u) << c.refus;
            EXPECT_EQ(c.l, nullptr);
        }
        // Runs after refusals as well, so libererCandidats has to accept a null chain.
        libererCandidats(c.l);
    }
    libererCandidats(entier.l);
}

}  // namespace
