// SPDX-License-Identifier: GPL-3.0-or-later
// Le fichier de données ne se perd jamais : fichier tronqué, écriture qui
// échoue à n'importe quel octet, exécution tuée en pleine sauvegarde, deux
// exécutions à la fois, entrée qui se termine n'importe où.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <random>
#include <thread>

#include "execution.h"
#include "fiches/chaines.h"
#include "generation.h"
#include "part2.h"
#include "population/chargement.h"

namespace {

const fs::path gestion = fs::path(SCENARIOS) / "ajout_en_tete_codes_zero" / "part2.don";

// Le fichier tel que le programme le réécrit quand on ne change rien.
std::string reecrit(const std::string& contenu) {
    const fs::path d = dossierNeuf() / "reference";
    fs::create_directories(d);
    ecrire(d / "part2.don", contenu);
    EXPECT_EQ(executer(d, "3\n").statut, 0);
    return lire(d / "part2.don");
}

// Chaque début du fichier est refusé, le fichier laissé tel quel ; seul le
// fichier entier (avec ou sans sa dernière fin de ligne) est lu et réécrit.
TEST(Troncature, ChaqueDebutDuFichierRefuseOuLuEntier) {
    const std::string entier = lire(gestion);
    const std::string attendu = reecrit(entier);
    const fs::path d = dossierNeuf();
    for (std::size_t n = 0; n < entier.size(); ++n) {
        const std::string debut = entier.substr(0, n);
        ecrire(d / "part2.don", debut);
        const Resultat r = executer(d, "3\n");
        if (n + 1 == entier.size()) {
            ASSERT_EQ(r.statut, 0) << n;
            ASSERT_EQ(lire(d / "part2.don"), attendu) << n;
        } else {
            ASSERT_EQ(r.statut, 255) << n;
            ASSERT_EQ(r.sortie.rfind("part2.don, ligne ", 0), 0u) << n << " : " << r.sortie;
            ASSERT_EQ(std::count(r.sortie.begin(), r.sortie.end(), '\n'), 1) << r.sortie;
            ASSERT_TRUE(lire(d / "part2.don") == debut) << n;
        }
        ASSERT_EQ(contenuDuDossier(d), "part2.don\n");
    }
}

// La taille de fichier permise arrête l'écriture à chaque octet du nouveau
// fichier tour à tour : l'échec est dit, l'ancien reste, rien ne traîne.
TEST(EcritureInterrompue, AChaqueOctetDuNouveauFichier) {
    const std::string ancien = lire(fs::path(SCENARIOS) / "exemple_quitter" / "part2.don");
    const std::string nouveau = reecrit(ancien);
    const fs::path d = dossierNeuf();
    for (rlim_t limite = PLUS_PETITE_LIMITE; limite <= nouveau.size(); ++limite) {
        ecrire(d / "part2.don", ancien);
        const Resultat r = executer(d, "3\n", limite);
        if (limite == nouveau.size()) {
            ASSERT_EQ(r.statut, 0);
            ASSERT_EQ(lire(d / "part2.don"), nouveau);
        } else {
            ASSERT_EQ(r.sortie, menu + "3pb ouv fichier part2.don\n") << limite;
            ASSERT_EQ(r.statut, 255) << limite;
            ASSERT_TRUE(lire(d / "part2.don") == ancien) << limite;
        }
        ASSERT_EQ(contenuDuDossier(d), "part2.don\n") << limite;
    }
}

// Tuée à un moment quelconque de sa sauvegarde, une exécution laisse
// l'ancien fichier ou le nouveau, entier, et rien à côté une fois qu'une
// exécution suivante est passée. Les moments tombent dans la sauvegarde par
// construction : comptés depuis l'ouverture du nouveau fichier, encore sans
// nom, jusqu'un peu au-delà de la durée d'une sauvegarde entière ; le
// premier tue dès l'ouverture (l'ancien fichier doit rester), le dernier une
// fois le nouveau fichier à sa place (c'est lui qui doit rester). Les deux
// issues sont donc vues, et l'essai dure au plus une minute environ.
TEST(ArretBrutal, LAncienOuLeNouveauFichierJamaisUnMelange) {
    const fs::path base = dossierNeuf();
    std::FILE* f = std::fopen((base / "genere.don").c_str(), "w");
    ASSERT_TRUE(genererFichier(f, 100'000, 9));
    ASSERT_EQ(std::fclose(f), 0);
    const std::string ancien = lire(base / "genere.don");
    const std::string nouveau = reecrit(ancien);
    const fs::path d = base / "essai";
    fs::create_directories(d);
    const auto inoeud = [&] {
        struct stat st;
        return stat((d / "part2.don").c_str(), &st) == 0 ? st.st_ino : 0;
    };

    // La durée d'une sauvegarde entière, de l'ouverture du nouveau fichier à
    // son nom : la plus longue de trois.
    std::chrono::steady_clock::duration sauvegarde{};
    for (int i = 0; i < 3; ++i) {
        ecrire(d / "part2.don", ancien);
        const ino_t avant = inoeud();
        Processus p = demarrer(d);
        ASSERT_EQ(write(p.entree, "3\n", 2), 2);
        ASSERT_TRUE(attendreQue([&] { return sauvegardeEnCours(p.pid); }, 60)) << "sauvegarde jamais vue en cours";
        const auto debut = std::chrono::steady_clock::now();
        ASSERT_TRUE(attendreQue([&] { return inoeud() != avant; }, 60));
        sauvegarde = std::max(sauvegarde, std::chrono::steady_clock::now() - debut);
        ASSERT_EQ(attendre(p, "").statut, 0);
    }

    constexpr int TOURS = 24;
    int anciens = 0, nouveaux = 0;
    for (int i = 0; i <= TOURS; ++i) {
        ecrire(d / "part2.don", ancien);
        const ino_t avant = inoeud();
        Processus p = demarrer(d);
        ASSERT_EQ(write(p.entree, "3\n", 2), 2);
        ASSERT_TRUE(attendreQue([&] { return sauvegardeEnCours(p.pid); }, 60)) << "tour " << i;
        if (i == TOURS)
            ASSERT_TRUE(attendreQue([&] { return inoeud() != avant; }, 60));
        else
            std::this_thread::sleep_for(sauvegarde * i / (TOURS - 4));
        kill(p.pid, SIGKILL);
        attendre(p, "");
        const std::string apres = lire(d / "part2.don");
        ASSERT_TRUE(apres == ancien || apres == nouveau) << "tour " << i;
        if (i == 0) {
            EXPECT_TRUE(apres == ancien) << "tué dès l'ouverture du nouveau fichier";
        }
        if (i == TOURS) {
            EXPECT_TRUE(apres == nouveau) << "tué une fois le nouveau fichier à sa place";
        }
        (apres == ancien ? anciens : nouveaux)++;
        // Ce qu'elle a laissé n'empêche pas la suivante, qui ne laisse rien.
        ASSERT_EQ(executer(d, "3\n").statut, 0) << "tour " << i;
        ASSERT_TRUE(lire(d / "part2.don") == nouveau) << "tour " << i;
        ASSERT_EQ(contenuDuDossier(d), "part2.don\n") << "tour " << i;
    }
    EXPECT_GE(anciens, 1);
    EXPECT_GE(nouveaux, 1);
    RecordProperty("anciens", anciens);
    RecordProperty("nouveaux", nouveaux);
}

// Pendant qu'une exécution attend sa réponse, une seconde est refusée sans
// rien toucher ; la première va ensuite à son terme.
TEST(DeuxExecutions, LaSecondeEstRefuseeSansRienToucher) {
    const fs::path d = dossierNeuf();
    fs::copy_file(gestion, d / "part2.don");
    const std::string avant = lire(d / "part2.don");

    Processus premiere = demarrer(d);
    ASSERT_TRUE(lireJusqua(premiere, menu));
    const Resultat seconde = executer(d, "1 1 Dubois Rennes Musique\n");
    EXPECT_EQ(seconde.sortie,
              "part2.don est utilisé par une autre exécution du programme, veuillez réessayer plus tard\n");
    EXPECT_EQ(seconde.statut, 255);
    EXPECT_TRUE(lire(d / "part2.don") == avant);

    const Resultat r = attendre(premiere, "1 1 Dubois Brest Art\n");
    EXPECT_EQ(r.statut, 0);
    EXPECT_NE(lire(d / "part2.don").find("Brest\nArt\n"), std::string::npos);

    // Libre à nouveau, le fichier réécrit par la première.
    EXPECT_EQ(executer(d, "1 1 Dubois Rennes Musique\n").statut, 0);
    const std::string fin = lire(d / "part2.don");
    EXPECT_NE(fin.find("Rennes\nMusique\n0\n0\nBrest\nArt\n"), std::string::npos);
    EXPECT_EQ(contenuDuDossier(d), "part2.don\n");
}

// Des exécutions lancées en rafale les unes sur les autres : chacune est
// refusée ou ajoute son choix, et aucun choix ajouté ne se perd.
TEST(DeuxExecutions, EnRafaleAucunAjoutNeSePerd) {
    const fs::path d = dossierNeuf();
    fs::copy_file(gestion, d / "part2.don");
    std::vector<Processus> p;
    for (int i = 0; i < 8; ++i) p.push_back(demarrer(d));
    int ajouts = 0;
    for (int i = 0; i < 8; ++i) {
        const Resultat r = attendre(p[i], "1 1 Bernard Ville" + std::to_string(i) + " Art\n");
        if (r.statut == 0)
            ++ajouts;
        else
            EXPECT_EQ(r.statut, 255);
    }
    const std::string fin = lire(d / "part2.don");
    int trouves = 0;
    for (int i = 0; i < 8; ++i) trouves += fin.find("Ville" + std::to_string(i) + "\n") != std::string::npos;
    EXPECT_GE(ajouts, 1);
    EXPECT_EQ(trouves, ajouts);
}

// L'entrée de chaque dialogue de scenarios/ coupée à chaque octet : la fin
// vient, avec le statut du dialogue entier ou 0, et le fichier reste lisible.
// Coupée entre deux mots, l'opération est faite tout entière ou pas du tout :
// le fichier est l'ancien réécrit ou celui du dialogue entier. (Coupé, un mot
// reste une réponse, autre que celle du dialogue.)
TEST(FinDEntree, DansChaqueDialogueDesScenarios) {
    for (const auto& e : fs::directory_iterator(SCENARIOS)) {
        const fs::path s = e.path();
        if (!fs::exists(s / "part2.don")) continue;
        const std::string entree = lire(s / "entree");
        const int statut = fs::exists(s / "statut") ? std::stoi(lire(s / "statut")) : 0;
        const std::string depart = lire(s / "part2.don");
        const std::string complet = fs::exists(s / "attendu.don") ? lire(s / "attendu.don") : depart;
        const std::string sansRien = statut == 0 ? reecrit(depart) : depart;
        const fs::path d = dossierNeuf() / s.filename();
        fs::create_directories(d);
        for (std::size_t n = 0; n <= entree.size(); ++n) {
            ecrire(d / "part2.don", depart);
            const Resultat r = executer(d, entree.substr(0, n));
            ASSERT_TRUE(r.statut == 0 || r.statut == statut) << s.filename() << " " << n;
            const std::string apres = lire(d / "part2.don");
            int nb = 0;
            std::string refus;
            libererCandidats(Chargementlistecandidat(std::fopen((d / "part2.don").c_str(), "r"), nullptr, nb, refus));
            ASSERT_TRUE(refus.empty() || apres == depart) << s.filename() << " " << n << " : " << refus;
            if (n == 0 || std::isspace(static_cast<unsigned char>(entree[n - 1]))) {
                ASSERT_TRUE(apres == sansRien || apres == complet) << s.filename() << " " << n;
            }
        }
    }
}

}  // namespace
