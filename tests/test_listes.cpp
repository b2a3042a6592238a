// SPDX-License-Identifier: GPL-3.0-or-later
// Les opérations sur les chaînes de candidats et de choix.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "fiches.h"

namespace {

// Numbers the names from 1 in order of arrival, so the numero read back after sorting tells which
// of several equal names came first. Insert may return a new head, hence the reassignment on each
// turn.
ListeCandidat inserer(const std::vector<const char*>& noms) {
    ListeCandidat l = nullptr;
    int numero = 0;
    for (const char* nom : noms) l = Insert(l, candidat(nom, ++numero));
    return l;
}

// One insertion case: nom becomes the suffix of the test name, noms is the order of arrival, and
// ordre is the expected chain written as name#numero, separated by spaces.
struct CasInsertion {
    const char* nom;
    std::vector<const char*> noms;
    const char* ordre;
};

// GoogleTest finds this overload through the argument's type and prints the short case name in its
// messages instead of a dump of the structure's bytes.
void PrintTo(const CasInsertion& c, std::ostream* os) { *os << c.nom; }

class OrdreDesNoms : public testing::TestWithParam<CasInsertion> {};

TEST_P(OrdreDesNoms, ApresSesEgaux) {
    ListeCandidat l = inserer(GetParam().noms);
    EXPECT_EQ(ordre(l), GetParam().ordre);
    libererCandidats(l);
}

// Names compare as unsigned bytes: capitals come before lower case, and the UTF-8 É, whose first
// byte is 0xC3, comes after all ASCII. "Dupontel" fills exactly eight bytes, so Dupontela and
// Dupontelb differ at the ninth; a comparison stopping at eight would leave them in order of
// arrival. The lambda must return unique names made of letters, digits or underscores, or
// GoogleTest rejects the suite.
INSTANTIATE_TEST_SUITE_P(
    Insert, OrdreDesNoms,
    testing::Values(CasInsertion{"ChaineVide", {"Martin"}, "Martin#1"},
                    CasInsertion{"EgauxDansLOrdreDArrivee",
                                 {"Martin", "Abel", "Martin", "Martin"},
                                 "Abel#2 Martin#1 Martin#3 Martin#4"},
                    CasInsertion{"MajusculesAvantMinuscules", {"abel", "Zola"}, "Zola#2 abel#1"},
                    CasInsertion{"InitialeAccentueeApresLAscii", {"Émile", "zoe", "Abel"}, "Abel#3 zoe#2 Émile#1"},
                    CasInsertion{"PrefixeAvantLeNomPlusLong", {"Martinez", "Martin"}, "Martin#2 Martinez#1"},
                    CasInsertion{"DifferenceApresHuitOctets",
                                 {"Dupontelb", "Dupontela", "Dupontel"},
                                 "Dupontel#3 Dupontela#2 Dupontelb#1"}),
    [](const testing::TestParamInfo<CasInsertion>& info) { return std::string(info.param.nom); });

// The department alone decides the place. Lille/Maths arrives after Paris/Maths and stays behind
// it, although Lille sorts before Paris; Nice/Art, last to arrive, becomes the head.
TEST(InsertC, OrdreDesDepartementsEtEgauxApres) {
    ListeChoix l = nullptr;
    l = InsertC(l, choix("Paris", "Maths", 1));
    l = InsertC(l, choix("Lyon", "Info", 2));
    l = InsertC(l, choix("Lille", "Maths", 3));
    l = InsertC(l, choix("Nice", "Art", 4));
    EXPECT_EQ(ordre(l), "Nice/Art#4 Lyon/Info#2 Paris/Maths#1 Lille/Maths#3");
    libererChoix(l);
}

// The chain is Abel#2 Martin#1 Martin#3, so the search must stop at numero 1. Case counts, an
// empty chain gives null, and a longer name that merely begins with a stored one does not match.
TEST(Recherches, PremierTrouveOuRien) {
    ListeCandidat l = inserer({"Martin", "Abel", "Martin"});
    EXPECT_EQ(recherchenom(l, "Martin")->candidat.numero, 1);
    EXPECT_EQ(recherchenom(l, "martin"), nullptr);
    EXPECT_EQ(recherchenom(nullptr, "Martin"), nullptr);
    EXPECT_EQ(recherchenom(l, "Martin-Dupont-de-la-Tour"), nullptr);

    ListeChoix c = InsertC(InsertC(nullptr, choix("Paris", "Maths", 1)), choix("Lyon", "Maths", 2));
    EXPECT_EQ(recherchechx(c, "Maths")->choix.code1, 1);  // la ville ne compte pas
    EXPECT_EQ(recherchechx(c, "Info"), nullptr);
    libererChoix(c);
    libererCandidats(l);
}

// The names are given in alphabetical order, so the chain keeps that order and the four pointers
// can be taken by following suivant. InsertC sorts the choices by department, which decides which
// one is first: Art before Info for Bernard, Info before Maths for Dubois.
TEST(Recherches, VilleEtDepartementDuPremierChoixSeulement) {
    ListeCandidat l = inserer({"Abel", "Bernard", "Chloe", "Dubois"});
    MaillonCandidat* abel = l;
    MaillonCandidat* bernard = abel->suivant;
    MaillonCandidat* chloe = bernard->suivant;
    MaillonCandidat* dubois = chloe->suivant;
    // Abel n'a pas de choix ; Bernard a Lyon/Info en second ; Chloé et Dubois en premier.
    bernard->candidat.choix = InsertC(InsertC(nullptr, choix("Paris", "Art")), choix("Lyon", "Info"));
    chloe->candidat.choix = InsertC(nullptr, choix("Lyon", "Info"));
    dubois->candidat.choix = InsertC(InsertC(nullptr, choix("Lyon", "Info")), choix("Nice", "Maths"));

    EXPECT_EQ(recherchevilledpt(l, "Lyon", "Info"), chloe);
    // Restarting from the link after the last match finds the next one, which is how a caller can
    // go through all the matching candidates.
    EXPECT_EQ(recherchevilledpt(chloe->suivant, "Lyon", "Info"), dubois);
    EXPECT_EQ(recherchevilledpt(l, "Paris", "Art"), bernard);
    // Nice/Maths exists, but as Dubois's second choice, so it must not be found. Further down,
    // Paris/Info fails because the town and the department have to match in the same choice.
    EXPECT_EQ(recherchevilledpt(l, "Nice", "Maths"), nullptr);
    EXPECT_EQ(recherchevilledpt(l, "Lyon", "info"), nullptr);
    EXPECT_EQ(recherchevilledpt(l, "Paris", "Info"), nullptr);
    libererCandidats(l);
}

// The content is replaced whole, code1 going from 2 to 0, while the link keeps its address and its
// neighbours. Nothing is sorted again: Zoologie stays between Art and Chimie, so the chain may no
// longer be in department order afterwards.
TEST(Modifications, MajchoixGardeLaPlaceDuMaillon) {
    ListeChoix l =
        InsertC(InsertC(InsertC(nullptr, choix("A", "Art", 1)), choix("B", "Bio", 2)), choix("C", "Chimie", 3));
    MaillonChoix* bio = l->suivant;
    EXPECT_EQ(majchoix(bio, choix("Z", "Zoologie")), bio);
    EXPECT_EQ(ordre(l), "A/Art#1 Z/Zoologie#0 C/Chimie#3");
    libererChoix(l);
}

struct CasSuppression {
    const char* nom;
    const char* departement;
    const char* reste;
};

void PrintTo(const CasSuppression& c, std::ostream* os) { *os << c.nom; }

class Suppression : public testing::TestWithParam<CasSuppression> {};

// Before the removal the chain is Nice/Art#4 Lille/Droit#1 Paris/Droit#2 Lyon/Info#3. The returned
// head has to replace l, since removing Art takes away the first link itself.
TEST_P(Suppression, SeulLePremierDuDepartementPart) {
    ListeChoix l = nullptr;
    l = InsertC(l, choix("Lille", "Droit", 1));
    l = InsertC(l, choix("Paris", "Droit", 2));
    l = InsertC(l, choix("Lyon", "Info", 3));
    l = InsertC(l, choix("Nice", "Art", 4));
    l = suppressionchx(l, GetParam().departement);
    EXPECT_EQ(ordre(l), GetParam().reste);
    libererChoix(l);
}

// The cases cover the head, the first of two equal departments (Lille goes, Paris stays), the
// tail, and a department that is absent, where the chain must come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    suppressionchx, Suppression,
    testing::Values(CasSuppression{"Tete", "Art", "Lille/Droit#1 Paris/Droit#2 Lyon/Info#3"},
                    CasSuppression{"PremierDeDeux", "Droit", "Nice/Art#4 Paris/Droit#2 Lyon/Info#3"},
                    CasSuppression{"Queue", "Info", "Nice/Art#4 Lille/Droit#1 Paris/Droit#2"},
                    CasSuppression{"Absent", "Maths", "Nice/Art#4 Lille/Droit#1 Paris/Droit#2 Lyon/Info#3"}),
    [](const testing::TestParamInfo<CasSuppression>& info) { return std::string(info.param.nom); });

TEST(Modifications, SuppressionDuSeulChoixDonneLaChaineVide) {
    EXPECT_EQ(suppressionchx(InsertTC(nullptr, choix("Lyon", "Info")), "Info"), nullptr);
    EXPECT_EQ(suppressionchx(nullptr, "Info"), nullptr);
}

// Des noms tirés parmi peu de valeurs, longs et de préfixes communs, pour
// avoir beaucoup d'égaux et des différences au-delà des huit et des seize
// premiers octets.
std::vector<std::string> nomsAuHasard(std::size_t n, unsigned graine) {
    // Seven beginnings and six endings give at most 42 different names, so 3000 draws repeat each
    // about 70 times. "Dupontel-Martine" is sixteen bytes long: with its endings, the difference
    // lies at the seventeenth.
    const std::vector<std::string> debuts = {"Dupontel",          "Dupont",          "dupontel", "Émile", "Du",
                                             "Dupontel-Martinez", "Dupontel-Martine"};
    const std::string fins[] = {"", "a", "b", "é", "ab", "Z"};
    // The seed is fixed, so a failure can be replayed with the same names.
    std::mt19937 g(graine);
    std::vector<std::string> noms;
    for (std::size_t i = 0; i < n; ++i) noms.push_back(debuts[g() % debuts.size()] + fins[g() % 6]);
    return noms;
}

// The parameter is the number of names. The plain TEST cases that share this suite name do not use
// this fixture; they run as TriStable.*, the parameterised ones as Longueurs/TriStable.*.
class TriStable : public testing::TestWithParam<std::size_t> {};

// Les noms, dans l'ordre du fichier, triés d'un coup (candidats et choix)
// comme les rangeraient des insertions successives.
void memeOrdreQueDesInsertions(const std::vector<std::string>& fichier, const std::string& quoi) {
    ListeCandidat parInsertions = nullptr, enFichier = nullptr;
    ListeChoix choixParInsertions = nullptr, choixEnFichier = nullptr;
    // InsertT and InsertTC add at the head, so going from the last name to the first leaves the
    // chain in file order. The test comes before the decrement: for three names i takes 2, 1, 0,
    // and for none the body is skipped, with no unsigned wrap-around.
    for (std::size_t i = fichier.size(); i-- > 0;) {
        enFichier = InsertT(enFichier, candidat(fichier[i].c_str(), static_cast<int>(i)));
        choixEnFichier = InsertTC(choixEnFichier, choix("V", fichier[i].c_str(), static_cast<int>(i)));
    }
    for (std::size_t i = 0; i < fichier.size(); ++i) {
        parInsertions = Insert(parInsertions, candidat(fichier[i].c_str(), static_cast<int>(i)));
        choixParInsertions = InsertC(choixParInsertions, choix("V", fichier[i].c_str(), static_cast<int>(i)));
    }
    // Sorting relinks the chain it is given, so from here on the returned heads are the ones to
    // read and free.
    ListeCandidat trie = trierCandidats(enFichier);
    ListeChoix choixTries = trierChoix(choixEnFichier);
    EXPECT_EQ(ordre(trie), ordre(parInsertions)) << quoi;
    EXPECT_EQ(ordre(choixTries), ordre(choixParInsertions)) << quoi;
    libererCandidats(trie);
    libererCandidats(parInsertions);
    libererChoix(choixTries);
    libererChoix(choixParInsertions);
}

TEST_P(TriStable, MemeOrdreQueDesInsertionsSuccessives) {
    memeOrdreQueDesInsertions(nomsAuHasard(GetParam(), 7), std::to_string(GetParam()) + " noms");
}

// Court : tri par insertions ; long : tri d'un tableau de clés.
INSTANTIATE_TEST_SUITE_P(Longueurs, TriStable, testing::Values(0, 1, 2, 32, 33, 3000));

// Une chaîne déjà dans l'ordre (égaux compris, dans l'ordre du fichier) n'est
// pas triée ; un seul maillon hors de sa place, au début ou à la fin, et elle
// l'est, avec le même résultat que des insertions successives.
TEST(TriStable, DejaDansLOrdreOuPresque) {
    for (std::size_t n : {2u, 40u, 3000u}) {
        std::vector<std::string> noms = nomsAuHasard(n, 11);
        std::stable_sort(noms.begin(), noms.end());
        for (int deplace : {-1, 0, 1}) {
            std::vector<std::string> fichier = noms;
            // With a b c, 0 gives b c a and 1 gives c a b, while -1 leaves the sorted order. Both
            // rotations need at least one name, which the chosen sizes guarantee.
            if (deplace == 0) std::rotate(fichier.begin(), fichier.begin() + 1, fichier.end());
            if (deplace == 1) std::rotate(fichier.rbegin(), fichier.rbegin() + 1, fichier.rend());
            memeOrdreQueDesInsertions(fichier, std::to_string(n) + " " + std::to_string(deplace));
        }
    }
}

// Une longue chaîne, triée par morceaux dans plusieurs fils puis fusionnée :
// l'ordre de std::stable_sort sur les noms, égaux dans l'ordre du fichier.
TEST(TriStable, LongueChaineTrieeEnParallele) {
    const std::vector<std::string> noms = nomsAuHasard(400'000, 13);
    ListeCandidat enFichier = nullptr;
    for (std::size_t i = noms.size(); i-- > 0;)
        enFichier = InsertT(enFichier, candidat(noms[i].c_str(), static_cast<int>(i)));
    std::vector<std::pair<std::string, int>> attendu;
    // The number is the rank in the file. The comparison below ignores it, so the order of equal
    // names rests on the stability of the sort alone.
    for (std::size_t i = 0; i < noms.size(); ++i) attendu.emplace_back(noms[i], static_cast<int>(i));
    std::stable_sort(attendu.begin(), attendu.end(),
                     [](const auto& x, const auto& y) { return std::strcmp(x.first.c_str(), y.first.c_str()) < 0; });
    ListeCandidat trie = trierCandidats(enFichier, noms.size());
    std::size_t i = 0;
    for (ListeCandidat m = trie; m; m = m->suivant, ++i) {
        // Guards the access to attendu if the sorted chain is too long; the count checked after
        // the loop catches one that is too short.
        ASSERT_LT(i, attendu.size());
        ASSERT_EQ(m->candidat.numero, attendu[i].second) << i;
    }
    EXPECT_EQ(i, attendu.size());
    libererCandidats(trie);
}

TEST(TriStable, FusionAvecUneChaineDejaChargeeCommeInsert) {
    const std::vector<std::string> anciens = nomsAuHasard(300, 1), nouveaux = nomsAuHasard(300, 2);
    ListeCandidat attendu = nullptr, chargee = nullptr, lus = nullptr;
    // The numbering runs on through both groups, 0 to 299 then 300 to 599, so an old and a new
    // candidate of the same name can be told apart.
    int numero = 0;
    for (const auto& n : anciens) {
        attendu = Insert(attendu, candidat(n.c_str(), numero));
        chargee = Insert(chargee, candidat(n.c_str(), numero++));
    }
    // queue points to the null pointer that ends the chain, so each new link is attached there and
    // lus keeps the order of arrival without being walked.
    ListeCandidat* queue = &lus;
    for (const auto& n : nouveaux) {
        attendu = Insert(attendu, candidat(n.c_str(), numero));
        *queue = InsertT(nullptr, candidat(n.c_str(), numero++));
        queue = &(*queue)->suivant;
    }
    // The loaded chain goes first: among equal names its candidates must precede the newly read
    // ones, as they do when each new one goes through Insert.
    ListeCandidat fusion = fusionnerCandidats(chargee, trierCandidats(lus));
    EXPECT_EQ(ordre(fusion), ordre(attendu));
    libererCandidats(fusion);
    libererCandidats(attendu);
}

// Une chaîne aussi longue qu'un gros fichier : aucun parcours ne doit
// dépendre de la profondeur de la pile.
TEST(LongueChaine, UnMillionDeMaillonsSansDebordement) {
    constexpr int N = 1'000'000;
    ListeChoix l = nullptr;
    for (int i = 0; i < N; ++i) l = InsertTC(l, choix("Ville", i % 2 ? "Droit" : "Art", i));
    EXPECT_EQ(recherchechx(l, "Maths"), nullptr);
    l = suppressionchx(l, "Maths");
    // Every department present sorts before Zoologie, so the insertion walks the whole chain even
    // though Droit and Art still alternate in it.
    l = InsertC(l, choix("Fin", "Zoologie", -1));
    l = trierChoix(l);
    // N is even, so the last i, N - 1, is a Droit and the last Art is N - 2. Adding at the head
    // put it before the other Art links, and a stable sort keeps it there.
    EXPECT_EQ(l->choix.code1, N - 2);  // le dernier Art arrivé en tête, premier des Art
    l = suppressionchx(l, "Zoologie");
    std::size_t n = 0;
    for (MaillonChoix* m = l; m; m = m->suivant) ++n;
    EXPECT_EQ(n, static_cast<std::size_t>(N));
    libererChoix(l);

    ListeCandidat c = nullptr;
    for (int i = 0; i < N; ++i) c = InsertT(c, candidat("Martin", i));
    // Zola sorts after a million equal Martin, so both this insertion and the search that follows
    // have to reach the far end.
    c = Insert(c, candidat("Zola", N));
    EXPECT_EQ(recherchenom(c, "Zola")->candidat.numero, N);
    EXPECT_EQ(recherchevilledpt(c, "Lyon", "Info"), nullptr);
    libererCandidats(trierCandidats(c));
}

}  // namespace
