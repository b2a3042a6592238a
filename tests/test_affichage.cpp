// SPDX-License-Identifier: GPL-3.0-or-later
// L'affichage des fiches, octet pour octet.
#include <gtest/gtest.h>

#include <functional>

#include "fiches.h"

namespace {

// The averages are picked for how they round to two decimals: 12.345f is held as slightly more
// than 12.345 and prints as 12.35, 19.999f carries over to 20.00, and 0 still prints as 0.00.
Candidat dubois() {
    Candidat c = candidat("Dubois", 3, "Anne Sophie");
    c.moyMaths = 9.5f;
    c.moyFrancais = 12.345f;
    c.moyAnglais = 0;
    c.moySpecialite = 19.999f;
    return c;
}

// Bernard sans choix, Dubois avec deux, Martin avec Lyon/Info seul.
ListeCandidat population() {
    ListeCandidat l = Insert(nullptr, candidat("Bernard", 1, "Élodie"));
    Candidat d = dubois();
    // Nice is inserted after Lyon, yet the expected texts print it first: it is Dubois's first
    // choice and Lyon/Info his second.
    d.choix = InsertC(InsertC(nullptr, choix("Lyon", "Info", 1, 2)), choix("Nice", "Génie civil", 3, -4));
    // InsertC sees only the list of choices, so the count is set by hand, before the candidate
    // goes into the list. It is the number printed above the choices.
    d.nbChoix = 2;
    l = Insert(l, d);
    Candidat m = candidat("Martin", 7, "Luc");
    m.choix = InsertC(nullptr, choix("Lyon", "Info"));
    m.nbChoix = 1;
    return Insert(l, m);
}

struct CasAffichage {
    const char* nom;
    std::function<void(ListeCandidat, std::FILE*)> afficher;
    const char* attendu;
};

// googletest finds this by argument lookup, so it must stay in the namespace of CasAffichage; a
// failure then shows the case's name instead of the raw bytes of the struct.
void PrintTo(const CasAffichage& c, std::ostream* os) { *os << c.nom; }

class Affichage : public testing::TestWithParam<CasAffichage> {};

TEST_P(Affichage, OctetsExacts) {
    ListeCandidat l = population();
    EXPECT_EQ(capture([&](std::FILE* f) { GetParam().afficher(l, f); }), GetParam().attendu);
    // EXPECT_EQ does not leave the test on a mismatch, so the list is freed either way.
    libererCandidats(l);
}

const char* const duboisEtSesChoix =
    "3\nDubois\nAnne Sophie\n9.50\t12.35\t0.00\t20.00\n2\n"
    "Nice \nGénie civil \n3 \n-4 \nLyon \nInfo \n1 \n2 \n";

// The text printed for a candidate without choices ends in a marker with no newline, so in the
// whole list Dubois's number 3 follows Bernard's marker on the same line. The name of each case
// becomes part of a test name, so it must be unique and made of ASCII letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Fiches, Affichage,
    testing::Values(CasAffichage{"AffCUnTabSeulEntreLesNotes", [](ListeCandidat, std::FILE* f) { AffC(dubois(), f); },
                                 "3\nDubois\nAnne Sophie\n9.50\t12.35\t0.00\t20.00\n0\n"},
                    CasAffichage{"AffnomcandNomEtPrenom", [](ListeCandidat, std::FILE* f) { affnomcand(dubois(), f); },
                                 "Dubois\nAnne Sophie\n"},
                    CasAffichage{"AffChUnBlancAvantChaqueFinDeLigne",
                                 [](ListeCandidat, std::FILE* f) { AffCh(choix("Lyon", "Génie civil", -1, 0), f); },
                                 "Lyon \nGénie civil \n-1 \n0 \n"},
                    CasAffichage{"AffListChoixVide", [](ListeCandidat, std::FILE* f) { AffListChoix(nullptr, f); }, ""},
                    CasAffichage{"AffListeCandidatRepereSansFinDeLigne",
                                 [](ListeCandidat l, std::FILE* f) { AffListeCandidat(l, f); },
                                 "1\nBernard\nÉlodie\n0.00\t0.00\t0.00\t0.00\n0\nwhybitch"
                                 "3\nDubois\nAnne Sophie\n9.50\t12.35\t0.00\t20.00\n2\n"
                                 "Nice \nGénie civil \n3 \n-4 \nLyon \nInfo \n1 \n2 \n"
                                 "7\nMartin\nLuc\n0.00\t0.00\t0.00\t0.00\n1\nLyon \nInfo \n0 \n0 \n"},
                    CasAffichage{"AffListeCandidatDepuisUnMaillon",
                                 [](ListeCandidat l, std::FILE* f) { AffListeCandidat(l->suivant->suivant, f); },
                                 "7\nMartin\nLuc\n0.00\t0.00\t0.00\t0.00\n1\nLyon \nInfo \n0 \n0 \n"},
                    CasAffichage{"AffCandidatEtChoixSansChoix",
                                 [](ListeCandidat l, std::FILE* f) { AffCandidatEtChoix(l->candidat, f); },
                                 "1\nBernard\nÉlodie\n0.00\t0.00\t0.00\t0.00\n0\nwhybitch"},
                    CasAffichage{"AffCandidatEtChoix",
                                 [](ListeCandidat l, std::FILE* f) { AffCandidatEtChoix(l->suivant->candidat, f); },
                                 duboisEtSesChoix},
                    CasAffichage{"AffCandidAucun",
                                 [](ListeCandidat l, std::FILE* f) {
                                     // Dubois has Nice with Génie civil and Lyon with Info, but no
                                     // single choice joins Nice and Info, so nobody is found.
                                     AffCandid(recherchevilledpt(l, "Nice", "Info"), "Nice", "Info", f);
                                 },
                                 "Pas de candidat\n"},
                    CasAffichage{"AffCandidTousLesPremiersChoixQuiConviennent",
                                 [](ListeCandidat l, std::FILE* f) {
                                     // Dubois also has Lyon/Info, but behind Nice; only Martin,
                                     // who has it first, is expected.
                                     AffCandid(recherchevilledpt(l, "Lyon", "Info"), "Lyon", "Info", f);
                                 },
                                 "Martin\nLuc\n"}),
    [](const testing::TestParamInfo<CasAffichage>& info) { return std::string(info.param.nom); });

}  // namespace
