// SPDX-License-Identifier: GPL-3.0-or-later
// Le chargement en parallèle donne, octet pour octet, ce que donne la lecture
// d'un bout à l'autre, quel que soit le nombre de fils : même chaîne, même
// nombre, même refus, à la même ligne.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "chargement_par_fils.h"
#include "fiches.h"
#include "fiches/chaines.h"
#include "generation.h"
#include "part2.h"
#include "population/chargement.h"
#include "sauver.h"
#include "vitesse/fils.h"

namespace {

const unsigned NOMBRES_DE_FILS[] = {2, 3, 8, 16};

// Un vrai fichier (le chargement en parallèle ne lit que des fichiers).
struct Fichier {
    std::string chemin;
    explicit Fichier(const std::string& contenu) {
        const char* t = std::getenv("TMPDIR");
        std::string modele = std::string(t && *t ? t : "/tmp") + "/candidatures-fils-XXXXXX";
        const int fd = mkstemp(modele.data());
        chemin = modele;
        EXPECT_EQ(write(fd, contenu.data(), contenu.size()), static_cast<ssize_t>(contenu.size()));
        EXPECT_EQ(close(fd), 0);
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

struct CasFichier {
    const char* nom;
    std::function<std::string()> contenu;
};

void PrintTo(const CasFichier& c, std::ostream* os) { *os << c.nom; }

class Fils : public testing::TestWithParam<CasFichier> {};

TEST_P(Fils, MemeResultatQuUnSeulFil) { memeQuUnFil(GetParam().contenu(), GetParam().nom); }

// Ne garder que certains candidats (les numéros pairs) : sur un fil ou
// plusieurs, choisis après leurs choix ou sur leur fiche seule (les choix des
// autres lus sans maillon), les mêmes, dans l'ordre où la chaîne entière les
// aurait, et le même refus à la même ligne.
bool numeroPair(const Candidat& c) { return c.numero % 2 == 0; }

Charge chargerLesPairs(const std::string& contenu, unsigned fils, bool surLaFiche) {
    const Fichier f(contenu);
    Charge c;
    const Selection garder{numeroPair, surLaFiche};
    ListeCandidat l = chargerAvecFils(std::fopen(f.chemin.c_str(), "r"), nullptr, c.nb, c.refus, fils, nullptr, nullptr,
                                      nullptr, &garder);
    c.ecrit = capture([&](std::FILE* m) {
        std::fprintf(m, "%d\n", c.nb);
        saveC(l, m);
    });
    libererCandidats(l);
    return c;
}

std::vector<std::string> candidatsDe(const std::string& fichier);

void lesPairsCommeDansLaChaineEntiere(const std::string& contenu, const std::string& quoi) {
    const Charge entiere = charger(contenu, 1);
    std::vector<std::string> pairs;
    if (entiere.refus.empty())
        for (const std::string& c : candidatsDe(entiere.ecrit))
            if (std::stoi(c) % 2 == 0) pairs.push_back(c);
    for (const bool surLaFiche : {false, true})
        for (unsigned fils : {1u, 2u, 8u, 16u}) {
            const Charge c = chargerLesPairs(contenu, fils, surLaFiche);
            const std::string ou = quoi + ", " + std::to_string(fils) + " fils" + (surLaFiche ? ", sur la fiche" : "");
            ASSERT_EQ(c.refus, entiere.refus) << ou;
            ASSERT_EQ(c.nb, entiere.nb) << ou;
            if (entiere.refus.empty()) {
                ASSERT_TRUE(candidatsDe(c.ecrit) == pairs) << ou;
            }
        }
}

TEST_P(Fils, NeGarderQueCertainsCandidats) { lesPairsCommeDansLaChaineEntiere(GetParam().contenu(), GetParam().nom); }

// Des fichiers de toutes les formes : celle que le programme écrit, et celles
// où les débuts de candidats ne peuvent être supposés (notes courtes) ou
// trompent (fins de ligne Windows, marque d'ordre, lignes vides à la fin).
INSTANTIATE_TEST_SUITE_P(
    Chargement, Fils,
    testing::Values(CasFichier{"DansLeDesordre", [] { return genere(3000, 1); }},
                    CasFichier{"DansLOrdre", [] { return charger(genere(3000, 2), 1).ecrit; }},
                    CasFichier{"National", [] { return genere(2000, 3, CHOIX_NATIONAUX); }},
                    CasFichier{"SansAucunChoix",
                               [] {
                                   return genere(3000, 4, NombreDeChoix{0, 0});
                               }},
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

// Un gros fichier sous la forme que le programme écrit se lit vraiment en
// au moins autant de morceaux que de fils demandés : un champ ajouté à la fiche sans
// que la recherche des débuts de candidats ne suive garderait des résultats
// justes (lus d'un bout à l'autre) mais n'aurait plus rien de parallèle. De
// même quand aucun candidat n'est gardé : des morceaux sans chaîne comptent
// encore leurs candidats.
TEST(Parallele, UnGrosFichierDuProgrammeSeLitParMorceaux) {
    // Écrit par le programme : trié, les notes à deux décimales.
    const std::string ecrit = charger(genere(50'000, 41), 1).ecrit;
    const Fichier f(ecrit);
    const Selection aucun{[](const Candidat&) { return false; }, true};
    for (const Selection* selection : {static_cast<const Selection*>(nullptr), &aucun})
        for (unsigned fils : NOMBRES_DE_FILS) {
            int nb = 0;
            std::string refus;
            std::size_t morceaux = 0;
            libererCandidats(chargerAvecFils(std::fopen(f.chemin.c_str(), "r"), nullptr, nb, refus, fils, nullptr,
                                             nullptr, &morceaux, selection));
            EXPECT_EQ(refus, "");
            EXPECT_EQ(nb, 50'000);
            EXPECT_GE(morceaux, fils) << fils << " fils" << (selection ? ", aucun gardé" : "");
        }
}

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
        if (essai % 8 == 0) {
            lesPairsCommeDansLaChaineEntiere(remplace, "ligne " + std::to_string(k + 1) + " remplacée, les pairs");
            lesPairsCommeDansLaChaineEntiere(coupe, std::to_string(coupe.size()) + " octets, les pairs");
        }
    }
    memeQuUnFil(fichier + "fin\n", "texte après la fin");
    memeQuUnFil(remplacerTout(fichier, "\n1500\n", "\n1501\n"), "nombre de candidats faux");
}

// Les candidats d'un fichier sous la forme que le programme écrit, un texte
// par candidat, et leur nombre en tête.
std::vector<std::string> candidatsDe(const std::string& fichier) {
    std::vector<std::string> lignes;
    for (std::size_t i = 0, j; i < fichier.size(); i = j + 1) {
        j = fichier.find('\n', i);
        lignes.push_back(fichier.substr(i, j - i + 1));
    }
    std::vector<std::string> candidats;
    for (std::size_t k = 1; k < lignes.size();) {
        const std::size_t fin = k + 5 + 4 * static_cast<std::size_t>(std::stoi(lignes[k + 4]));
        std::string c;
        for (; k < fin; ++k) c += lignes[k];
        candidats.push_back(c);
    }
    return candidats;
}

std::string fichierDe(const std::vector<std::string>& candidats) {
    std::string s = std::to_string(candidats.size()) + "\n";
    for (const std::string& c : candidats) s += c;
    return s;
}

std::string nomDe(const std::string& candidat) {
    const std::size_t debut = candidat.find('\n') + 1;
    return candidat.substr(debut, candidat.find('\n', debut) - debut);
}

// La longueur des trois premières lignes d'un candidat : sa ligne de notes
// commence là.
std::size_t avantLesNotes(const std::string& candidat) {
    std::size_t fin = 0;
    for (int l = 0; l < 3; ++l) fin = candidat.find('\n', fin) + 1;
    return fin;
}

// Un fichier dans l'ordre à un endroit près, là où un morceau lu par un fil
// commence : chaque morceau est dans l'ordre sans que leur suite le soit. Il
// est trié, et redonne le fichier dans l'ordre ; de même deux voisins
// échangés au milieu d'un morceau.
TEST(Fils, UnFichierPresqueDansLOrdreEstTrie) {
    const std::string enOrdre = charger(genere(3000, 13), 1).ecrit;
    const std::vector<std::string> candidats = candidatsDe(enOrdre);
    ASSERT_EQ(fichierDe(candidats), enOrdre);
    const std::size_t tete = enOrdre.find('\n') + 1;
    const std::size_t n = candidats.size();
    const std::size_t taille = enOrdre.size();
    int essais = 0;
    for (unsigned nbFils : {2u, 3u, 4u, 5u, 8u, 16u})
        for (unsigned k = 1; k < nbFils; ++k) {
            // Les derniers candidats passés devant, autant qu'il faut pour
            // que les premiers commencent le morceau k : le premier dont la
            // ligne de notes commence au milieu voulu ou après.
            const std::size_t milieu = static_cast<std::size_t>(taille / nbFils * k);
            std::size_t devant = 0, finDesDerniers = tete;
            while (devant < n && finDesDerniers + avantLesNotes(candidats[0]) < milieu)
                finDesDerniers += candidats[n - 1 - devant++].size();
            if (devant == 0 || devant == n ||
                finDesDerniers - candidats[n - 1].size() + avantLesNotes(candidats[n - 1]) >= milieu)
                continue;
            // Des égaux de part et d'autre changeraient d'ordre.
            if (nomDe(candidats[n - devant - 1]) == nomDe(candidats[n - devant])) continue;
            std::vector<std::string> tourne(candidats.end() - static_cast<std::ptrdiff_t>(devant), candidats.end());
            tourne.insert(tourne.end(), candidats.begin(), candidats.end() - static_cast<std::ptrdiff_t>(devant));
            ++essais;
            for (unsigned fils : {1u, nbFils})
                ASSERT_TRUE(charger(fichierDe(tourne), fils).ecrit == enOrdre)
                    << "morceau " << k << " sur " << nbFils << ", " << devant << " candidats passés devant, " << fils
                    << " fils";
        }
    EXPECT_GE(essais, 5);
    std::vector<std::string> echange = candidats;
    for (std::size_t i = 1; i < n; ++i)
        if (nomDe(candidats[i - 1]) != nomDe(candidats[i]) && i > n / 3) {
            std::swap(echange[i - 1], echange[i]);
            break;
        }
    for (unsigned fils : {1u, 2u, 3u, 8u})
        ASSERT_TRUE(charger(fichierDe(echange), fils).ecrit == enOrdre) << "deux voisins échangés, " << fils << " fils";
}

}  // namespace

namespace {

// L'équipe de fils : chaque part faite une fois, même quand une part en
// partage d'autres ; une exception levée par une part revient à qui a
// partagé, une fois toutes les autres faites.
TEST(Equipe, ChaquePartUneFoisMemeImbriquee) {
    constexpr std::size_t N = 40, M = 25;
    std::vector<std::atomic<int>> faites(N * M);
    enParallele(N, [&](std::size_t i) { enParallele(M, [&](std::size_t j) { ++faites[i * M + j]; }); });
    for (std::size_t k = 0; k < N * M; ++k) ASSERT_EQ(faites[k].load(), 1) << k;
}

TEST(Equipe, UneExceptionRevientApresToutesLesParts) {
    std::vector<std::atomic<int>> faites(30);
    EXPECT_THROW(enParallele(faites.size(),
                             [&](std::size_t i) {
                                 ++faites[i];
                                 if (i == 7) throw std::runtime_error("part 7");
                             }),
                 std::runtime_error);
    for (std::size_t k = 0; k < faites.size(); ++k) EXPECT_EQ(faites[k].load(), 1) << k;
}

// Deux fils partagent en même temps, l'un en arrière-plan : leurs lots se
// mêlent dans la file de l'équipe, qui en prend les parts hors de leur ordre
// d'arrivée, et chaque part de chacun est faite une fois. (Que l'arrière-plan
// passe après se mesure : docs/journal-des-mesures.md.)
TEST(Equipe, UnTravailEnArrierePlanAcoteDUnAutre) {
    constexpr std::size_t N = 300, TOURS = 20;
    std::vector<std::atomic<int>> devant(N), derriere(N);
    std::thread arrierePlan([&] {
        const EnArrierePlan enArrierePlan;
        for (std::size_t t = 0; t < TOURS; ++t) enParallele(N, [&](std::size_t i) { ++derriere[i]; });
    });
    for (std::size_t t = 0; t < TOURS; ++t) enParallele(N, [&](std::size_t i) { ++devant[i]; });
    arrierePlan.join();
    for (std::size_t k = 0; k < N; ++k) {
        ASSERT_EQ(devant[k].load(), static_cast<int>(TOURS)) << k;
        ASSERT_EQ(derriere[k].load(), static_cast<int>(TOURS)) << k;
    }
}

// Pendant que celui qui appelle fait autre chose, les autres fils font les
// parts : il peut les attendre.
TEST(Equipe, LesPartsAvancentPendantQueLAppelantTravaille) {
    if (filsDisponibles() < 2) GTEST_SKIP() << "un seul cœur permis : pas d'autre fil pour faire les parts";
    constexpr std::size_t N = 8;
    std::mutex verrou;
    std::condition_variable avance;
    std::size_t faites = 0;
    const bool vues = enParallelePendant(
        N,
        [&](std::size_t) {
            std::lock_guard garde(verrou);
            ++faites;
            avance.notify_all();
        },
        [&] {
            std::unique_lock garde(verrou);
            return avance.wait_for(garde, std::chrono::seconds(60), [&] { return faites == N; });
        });
    EXPECT_TRUE(vues);
    EXPECT_EQ(faites, N);
}

}  // namespace
