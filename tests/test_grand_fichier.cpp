// SPDX-License-Identifier: GPL-3.0-or-later
// Un fichier d'un million de candidats, et un candidat aux centaines de
// milliers de choix : le programme les lit et les réécrit sans déborder la pile.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <cstring>

#include "chargement_par_fils.h"
#include "execution.h"
#include "fiches.h"
#include "fiches/chaines.h"
#include "generation.h"
#include "part2.h"
#include "population/chargement.h"
#include "sauver.h"

namespace {

const std::string menuEtQuitter = menu + "3";

std::size_t longueur(ListeCandidat l) {
    std::size_t n = 0;
    for (; l; l = l->suivant) ++n;
    return n;
}

TEST(GrandFichier, UnMillionDeCandidatsReecritsEnOrdre) {
    constexpr std::int32_t N = 1'000'000;
    const fs::path d = dossierNeuf();
    std::FILE* f = std::fopen((d / "part2.don").c_str(), "w");
    ASSERT_TRUE(genererFichier(f, N, 42));
    ASSERT_EQ(std::fclose(f), 0);

    // La référence : le même fichier lu d'un bout à l'autre, par un seul fil.
    std::string reference;
    {
        int nb = 0;
        std::string refus;
        ListeCandidat l = chargerAvecFils(std::fopen((d / "part2.don").c_str(), "r"), nullptr, nb, refus, 1);
        ASSERT_EQ(refus, "");
        reference = capture([&](std::FILE* m) {
            std::fprintf(m, "%d\n", nb);
            saveC(l, m);
        });
        libererCandidats(l);
    }

    Resultat r = executer(d, "3\n");
    ASSERT_EQ(r.statut, 0);
    EXPECT_EQ(r.sortie, menuEtQuitter);
    const std::string premiere = lire(d / "part2.don");
    // Le programme lit et compare en parallèle sur un tel fichier : octet pour
    // octet le même résultat.
    EXPECT_TRUE(premiere == reference);

    // Relu, le fichier écrit donne le million de candidats en ordre de nom ;
    // réécrit, il reste identique.
    int nb = 0;
    std::string refus;
    ListeCandidat l = Chargementlistecandidat(std::fopen((d / "part2.don").c_str(), "r"), nullptr, nb, refus);
    ASSERT_EQ(refus, "");
    EXPECT_EQ(nb, N);
    EXPECT_EQ(longueur(l), static_cast<std::size_t>(N));
    for (MaillonCandidat* m = l; m && m->suivant; m = m->suivant)
        ASSERT_LE(std::strcmp(m->candidat.nom, m->suivant->candidat.nom), 0);
    libererCandidats(l);

    r = executer(d, "3\n");
    ASSERT_EQ(r.statut, 0);
    EXPECT_TRUE(lire(d / "part2.don") == premiere);
}

// Un ajout sur un fichier assez grand pour que l'affichage et l'écriture se
// fassent par plusieurs fils, et en même temps : à l'écran toute la
// population, puis rien d'autre ; dans le fichier, ce qu'écrit un seul fil.
// Deux fois : sur le fichier dans le désordre, puis sur celui, dans l'ordre,
// que le premier ajout a laissé.
TEST(GrandFichier, UnAjoutAfficheEtEnregistreCommeUnSeulFil) {
    const fs::path d = dossierNeuf();
    std::FILE* f = std::fopen((d / "part2.don").c_str(), "w");
    ASSERT_TRUE(genererFichier(f, 200'000, 43));
    ASSERT_EQ(std::fclose(f), 0);

    for (const char* ville : {"Vannes", "Brest"}) {
        std::string nom, affichage, fichier;
        {
            int nb = 0;
            std::string refus;
            ListeCandidat l = chargerAvecFils(std::fopen((d / "part2.don").c_str(), "r"), nullptr, nb, refus, 1);
            ASSERT_EQ(refus, "");
            nom = l->suivant->candidat.nom;
            MaillonCandidat* m = recherchenom(l, nom.c_str());
            Choix c{};
            std::strcpy(c.ville, ville);
            std::strcpy(c.departement, "Zoologie");
            m->candidat.choix = InsertTC(m->candidat.choix, c);
            ++m->candidat.nbChoix;
            affichage = capture([&](std::FILE* s) {
                for (MaillonCandidat* p = l; p; p = p->suivant) AffCandidatEtChoix(p->candidat, s);
            });
            fichier = capture([&](std::FILE* s) {
                std::fprintf(s, "%d\n", nb);
                saveC(l, s);
            });
            libererCandidats(l);
        }

        const Resultat r = executer(d, "1\n1\n" + nom + "\n" + ville + "\nZoologie\n");
        ASSERT_EQ(r.statut, 0) << r.erreurs;
        EXPECT_EQ(r.erreurs, "");
        ASSERT_GT(r.sortie.size(), affichage.size());
        EXPECT_TRUE(r.sortie.compare(r.sortie.size() - affichage.size(), std::string::npos, affichage) == 0) << ville;
        EXPECT_TRUE(lire(d / "part2.don") == fichier) << ville;
    }
}

TEST(GrandFichier, UnCandidatAuxNombreuxChoix) {
    constexpr int K = 300'000;
    std::string texte = "1\n1\nMartin\nLuc\n1.00\t 2.00\t 3.00\t 4.00\n" + std::to_string(K) + "\n";
    std::string attendu = texte;
    for (int i = 0; i < K; ++i)
        texte += "Lyon\n" + std::string(i % 2 ? "Droit" : "Art") + "\n" + std::to_string(i) + "\n0\n";
    for (int pair = 0; pair < 2; ++pair)
        for (int i = pair; i < K; i += 2)
            attendu += "Lyon\n" + std::string(i % 2 ? "Droit" : "Art") + "\n" + std::to_string(i) + "\n0\n";
    const fs::path d = dossierNeuf();
    ecrire(d / "part2.don", texte);

    // Ajout d'un choix en tête, puis affichage de toute la population.
    const Resultat r = executer(d, "1 1 Martin Nice Zoologie\n");

    ASSERT_EQ(r.statut, 0);
    EXPECT_NE(r.sortie.find(
                  "1\nMartin\nLuc\n1.00\t2.00\t3.00\t4.00\n300001\nNice \nZoologie \n0 \n0 \nLyon \nArt \n0 \n0 \n"),
              std::string::npos);
    attendu.replace(attendu.find("\n300000\n"), 8, "\n300001\nNice\nZoologie\n0\n0\n");
    EXPECT_TRUE(lire(d / "part2.don") == attendu);
}

// La liste d'une ville et d'un département sur un fichier assez grand pour
// que les parties soient cherchées par plusieurs fils : sur un cœur, deux ou
// tous, les mêmes octets que la recherche d'un bout à l'autre de la chaîne ;
// et « Pas de candidat » quand personne ne convient.
TEST(GrandFichier, UneListeCommeUnSeulFilSurUnDeuxOuTousLesCoeurs) {
    const fs::path d = dossierNeuf();
    std::FILE* f = std::fopen((d / "part2.don").c_str(), "w");
    ASSERT_TRUE(genererFichier(f, 200'000, 44));
    ASSERT_EQ(std::fclose(f), 0);
    ASSERT_EQ(executer(d, "3\n").statut, 0);  // le fichier dans l'ordre, comme après toute exécution
    std::string ville, departement, attendu;
    {
        int nb = 0;
        std::string refus;
        ListeCandidat l = chargerAvecFils(std::fopen((d / "part2.don").c_str(), "r"), nullptr, nb, refus, 1);
        ASSERT_EQ(refus, "");
        for (MaillonCandidat* m = l; m && ville.empty(); m = m->suivant)
            if (m->candidat.choix && !std::strchr(m->candidat.choix->choix.ville, ' ') &&
                !std::strchr(m->candidat.choix->choix.departement, ' ')) {
                ville = m->candidat.choix->choix.ville;
                departement = m->candidat.choix->choix.departement;
            }
        attendu = capture([&](std::FILE* s) {
            AffCandid(recherchevilledpt(l, ville.c_str(), departement.c_str()), ville.c_str(), departement.c_str(), s);
        });
        libererCandidats(l);
    }
    ASSERT_GT(attendu.size(), 200u);  // des dizaines de candidats, dans bien des parties
    cpu_set_t tous;
    ASSERT_EQ(sched_getaffinity(0, sizeof tous, &tous), 0);
    for (const int coeurs : {1, 2, 0}) {
        cpu_set_t permis;
        CPU_ZERO(&permis);
        for (int c = 0, pris = 0; c < CPU_SETSIZE && (coeurs == 0 || pris < coeurs); ++c)
            if (CPU_ISSET(c, &tous)) {
                CPU_SET(c, &permis);
                ++pris;
            }
        ASSERT_EQ(sched_setaffinity(0, sizeof permis, &permis), 0);
        const Resultat r = executer(d, "2\n" + ville + "\n" + departement + "\n");
        const Resultat aucun = executer(d, "2\nNulle\nPart\n");
        ASSERT_EQ(sched_setaffinity(0, sizeof tous, &tous), 0);
        ASSERT_EQ(r.statut, 0) << r.erreurs;
        ASSERT_GT(r.sortie.size(), attendu.size());
        EXPECT_TRUE(r.sortie.compare(r.sortie.size() - attendu.size(), std::string::npos, attendu) == 0) << coeurs;
        EXPECT_TRUE(aucun.sortie.ends_with("dont vous souhaitez afficher les candidats\nPas de candidat\n"))
            << aucun.sortie;
    }
}

}  // namespace
