// Le chargement en parallèle donne, octet pour octet, ce que donne la lecture
// d'un bout à l'autre, quel que soit le nombre de fils : même chaîne, même
// nombre, même refus, à la même ligne.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "fiches.h"
#include "generation.h"
#include "part2.h"
#include "part2_chargement.h"

namespace {

const unsigned NOMBRES_DE_FILS[] = {2, 3, 8, 16};

// Un vrai fichier (le chargement en parallèle ne lit que des fichiers).
struct Fichier {
    std::string chemin;
    explicit Fichier(const std::string& contenu) {
        char modele[] = "/tmp/candidatures-fils-XXXXXX";
        const int fd = mkstemp(modele);
        chemin = modele;
        EXPECT_EQ(write(fd, contenu.data(), contenu.size()), static_cast<ssize_t>(contenu.size()));
        close(fd);
    }
    ~Fichier() { unlink(chemin.c_str()); }
};

struct Charge {
    int nb = -1;
    std::string refus;
    std::string ecrit;  // la chaîne telle que la sauvegarde l'écrirait
};

Charge charger(const std::string& contenu, unsigned fils) {
    const Fichier f(contenu);
    Charge c;
    ListeCandidat l = chargerAvecFils(std::fopen(f.chemin.c_str(), "r"), nullptr, c.nb, c.refus, fils);
    c.ecrit = capture([&](std::FILE* m) {
        std::fprintf(m, "%d\n", c.nb);
        saveC(l, m);
    });
    libererCandidats(l);
    return c;
}

std::string genere(std::int32_t n, unsigned graine, NombreDeChoix choix = CHOIX_ORDINAIRES) {
    return capture([&](std::FILE* m) { EXPECT_TRUE(genererFichier(m, n, graine, choix)); });
}

void memeQuUnFil(const std::string& contenu, const std::string& quoi) {
    const Charge reference = charger(contenu, 1);
    for (unsigned fils : NOMBRES_DE_FILS) {
        const Charge c = charger(contenu, fils);
        ASSERT_EQ(c.refus, reference.refus) << quoi << ", " << fils << " fils";
        ASSERT_EQ(c.nb, reference.nb) << quoi << ", " << fils << " fils";
        ASSERT_TRUE(c.ecrit == reference.ecrit) << quoi << ", " << fils << " fils";
    }
}

std::string remplacerTout(std::string s, const std::string& de, const std::string& par) {
    for (std::size_t i = 0; (i = s.find(de, i)) != std::string::npos; i += par.size()) s.replace(i, de.size(), par);
    return s;
}

struct CasFichier {
    const char* nom;
    std::function<std::string()> contenu;
};

void PrintTo(const CasFichier& c, std::ostream* os) { *os << c.nom; }

class Fils : public testing::TestWithParam<CasFichier> {};

TEST_P(Fils, MemeResultatQuUnSeulFil) { memeQuUnFil(GetParam().contenu(), GetParam().nom); }

// Des fichiers de toutes les formes : celle que le programme écrit, et celles
// où les débuts de candidats ne peuvent être supposés (notes courtes) ou
// trompent (fins de ligne Windows, marque d'ordre, lignes vides à la fin).
INSTANTIATE_TEST_SUITE_P(
    Chargement, Fils,
    testing::Values(CasFichier{"DansLeDesordre", [] { return genere(3000, 1); }},
                    CasFichier{"DansLOrdre", [] { return charger(genere(3000, 2), 1).ecrit; }},
                    CasFichier{"National", [] { return genere(2000, 3, CHOIX_NATIONAUX); }},
                    CasFichier{"SansAucunChoix", [] { return genere(3000, 4, NombreDeChoix{0, 0}); }},
                    CasFichier{"UnSeulCandidat", [] { return genere(1, 5); }},
                    CasFichier{"Vide", [] { return std::string("0\n"); }},
                    CasFichier{"FinsDeLigneWindows", [] { return remplacerTout(genere(2000, 6), "\n", "\r\n"); }},
                    CasFichier{"MarqueDOrdre", [] { return "\xEF\xBB\xBF" + genere(2000, 7); }},
                    CasFichier{"NotesCourtes", [] { return remplacerTout(genere(2000, 8), ".00\t ", " "); }},
                    CasFichier{"LignesVidesALaFin", [] { return genere(2000, 9) + "\n\n  \n"; }},
                    CasFichier{"SansDerniereFinDeLigne",
                               [] {
                                   std::string s = genere(2000, 10);
                                   s.pop_back();
                                   return s;
                               }}),
    [](const testing::TestParamInfo<CasFichier>& i) { return std::string(i.param.nom); });

// Une faute n'importe où (une ligne remplacée, le fichier coupé) : le même
// refus, à la même ligne, qu'en lisant d'un bout à l'autre.
TEST(Fils, MemeRefusALaMemeLigne) {
    const std::string fichier = genere(1500, 11);
    std::mt19937 g(12);
    std::vector<std::size_t> debutsDeLigne = {0};
    for (std::size_t i = 0; i + 1 < fichier.size(); ++i)
        if (fichier[i] == '\n') debutsDeLigne.push_back(i + 1);
    for (int essai = 0; essai < 40; ++essai) {
        const std::size_t k = 1 + g() % (debutsDeLigne.size() - 2);
        const std::size_t debut = debutsDeLigne[k], fin = debutsDeLigne[k + 1] - 1;
        const std::string remplace = fichier.substr(0, debut) + "x y" + fichier.substr(fin);
        memeQuUnFil(remplace, "ligne " + std::to_string(k + 1) + " remplacée");
        const std::string coupe = fichier.substr(0, g() % fichier.size());
        memeQuUnFil(coupe, std::to_string(coupe.size()) + " octets");
    }
    memeQuUnFil(fichier + "fin\n", "texte après la fin");
    memeQuUnFil(remplacerTout(fichier, "\n1500\n", "\n1501\n"), "nombre de candidats faux");
}

}  // namespace
