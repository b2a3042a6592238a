// SPDX-License-Identifier: GPL-3.0-or-later
// Ce qu'une entrée hostile ne fait pas : un texte à caractères de contrôle
// ou en UTF-8 cassé stocké par le bureau, un numéro qui repart des
// négatifs, une ligne sans fin qui remplit la mémoire, une formule qui
// s'exécute au tableur, un compte rendu perdu à un arrêt demandé pendant
// l'enregistrement.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "execution.h"
#include "situations.h"
#include "terminal.h"

namespace {

const std::string DEUX =
    "2\n"
    "3\nZola\nÉmile\n12.50\t 13.00\t 14.00\t 15.25\n1\nLyon\nDroit\n7\n7\n"
    "4\nDupont\nLéa\n9.00\t 10.00\t 11.00\t 12.00\n0\n";

Resultat bureau(const fs::path& d, const std::string& lignes) {
    Lancement l;
    l.arguments = {"bureau"};
    return executer(d, lignes, l);
}

// Chaque texte que le bureau écrit dans le fichier (nom, prénom, ville,
// département ; nom, nouveau, ajouter, modifier) refuse un caractère de
// contrôle et l'UTF-8 cassé, la valeur citée affichable ; le fichier ne
// change pas.
TEST(EntreesHostiles, LeBureauNeStockeNiControleNiUtf8Casse) {
    const struct {
        std::string lignes, erreur;
    } cas[] = {
        {"3\nnom Zola \"E\x1b]2;PWNED\a\"\n",
         "candidatures : ligne 2 : le prénom « E^[]2;PWNED^G » contient un caractère de contrôle\n"},
        {"nouveau Z\xff\xfe Eve 1 2 3 4\n",
         "candidatures : ligne 1 : le nom « Z\xef\xbf\xbd\xef\xbf\xbd » n'est pas de l'UTF-8 valide\n"},
        {"3\najouter Ly\xc3 Droit\n",
         "candidatures : ligne 2 : la ville « Ly\xef\xbf\xbd » n'est pas de l'UTF-8 valide\n"},
        {"3\nmodifier 1 Lyon \"Dr\x7foit\"\n",
         "candidatures : ligne 2 : le département « Dr^?oit » contient un caractère de contrôle\n"},
        {"3\nnom Zola \"Émile\tX\"\n",
         "candidatures : ligne 2 : le prénom « Émile\tX » contient un caractère de contrôle\n"},
    };
    for (const auto& c : cas) {
        const fs::path d = dossierAvecLeFichier(DEUX);
        const Resultat r = bureau(d, c.lignes);
        EXPECT_EQ(r.statut, 1) << c.lignes;
        EXPECT_EQ(r.erreurs, c.erreur);
        EXPECT_EQ(r.sortie, "");
        EXPECT_EQ(lire(d / "part2.don"), DEUX);
    }
}

// Le plus grand numéro du fichier est le dernier possible : nouveau est
// refusé, deux fois de suite, sans jamais donner un numéro négatif.
TEST(EntreesHostiles, PlusAucunNumeroApresLeDernier) {
    std::string donnees = DEUX;
    donnees.replace(donnees.find("4\nDupont"), 1, "2147483647");
    const fs::path d = dossierAvecLeFichier(donnees);
    for (int fois = 0; fois < 2; ++fois) {
        const Resultat r = bureau(d, "nouveau Neuf Nina 1 2 3 4\n");
        EXPECT_EQ(r.statut, 1);
        EXPECT_EQ(r.erreurs,
                  "candidatures : ligne 1 : plus aucun numéro après 2147483647, le plus grand du fichier : "
                  "l'étudiant n'est pas créé\n");
        EXPECT_EQ(lire(d / "part2.don"), donnees);
    }
}

// Une ligne de 100 Mo n'est pas lue jusqu'au bout : refusée à son numéro,
// la mémoire à peine plus haute que pour une session d'une ligne, et le
// message ne la recopie pas.
TEST(EntreesHostiles, UneLigneSansFinRefuseeSansLaLire) {
    const fs::path d = dossierAvecLeFichier(DEUX);
    const Resultat court = bureau(d, "3\n");
    ASSERT_EQ(court.statut, 0) << court.erreurs;
    // L'entrée vient d'un fichier : ni l'essai ni un tube n'en tiennent la
    // mémoire dans ce qui est mesuré.
    const fs::path entree = d / "entree";
    ecrire(entree, "3\n" + std::string(100'000'000, 'x') + "\nretirer\n");
    Lancement l;
    l.arguments = {"bureau"};
    l.devant = {"sh", "-c", "exec \"$@\" < " + entree.string(), "sh"};
    const Resultat r = executer(d, "", l);
    fs::remove(entree);
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.erreurs,
              "candidatures : ligne 2 : plus de 65536 octets, ce n'est pas une commande : rien n'en est fait\n");
#ifdef CANDIDATURES_SANITIZERS
    std::printf("la mémoire n'est pas comparée sous les sanitizers (leur ombre la gonfle)\n");
#else
    EXPECT_LT(r.memoireMax, court.memoireMax + 50 * 1024) << "Kio, contre " << court.memoireMax;
#endif
    EXPECT_EQ(lire(d / "part2.don"), DEUX);
    // Une valeur longue n'est citée que par son début.
    const Resultat longue = bureau(d, "3\najouter " + std::string(500, 'y') + " Droit\n");
    EXPECT_EQ(longue.erreurs,
              "candidatures : ligne 2 : la ville « " + std::string(60, 'y') + "… » dépasse 19 octets\n");
}

// Au tableur, un nom de ville ou de département qui commence comme une
// formule reste un texte dans chaque table, en-têtes compris ; les
// nombres restent des nombres.
TEST(EntreesHostiles, AucuneFormuleAuTableurDesStatistiques) {
    const std::string donnees =
        "2\n"
        "1\nAlpha\nAnne\n10.00\t 10.00\t 10.00\t 10.00\n2\n=A1\n+Droit\n0\n0\n@SOMME\n-Chimie\n0\n0\n"
        "2\nBeta\nBruno\n12.00\t 8.00\t 14.00\t 16.00\n1\n-2+3\n=HYPERLINK\n0\n0\n";
    const fs::path d = dossierAvecLeFichier(donnees);
    for (const char* table : {"choix", "notes", "croise"}) {
        Lancement l;
        l.arguments = {"statistiques", "--format", "tableur", "--table", table};
        const Resultat r = executer(d, "", l);
        ASSERT_EQ(r.statut, 0) << r.erreurs;
        std::istringstream lignes(r.sortie.substr(3));  // sans la marque d'ordre des octets
        for (std::string ligne; std::getline(lignes, ligne);) {
            std::istringstream cellules(ligne);
            for (std::string cellule; std::getline(cellules, cellule, ';');)
                EXPECT_TRUE(cellule.empty() || std::string("=+-@").find(cellule[0]) == std::string::npos)
                    << table << " : « " << cellule << " » dans " << ligne;
        }
        EXPECT_TRUE(situations::contient(r.sortie, "'=HYPERLINK")) << r.sortie;
    }
}

// Un arrêt demandé (SIGTERM, SIGHUP) pendant l'enregistrement d'un
// changement, que strace fait durer au renommage : le changement est dans
// le fichier et son compte rendu sur la sortie standard, puis la session
// finit comme l'arrêt le veut. Qui mène la session sait ainsi que le
// changement est fait, et ne le refait pas.
TEST(EntreesHostiles, UnArretPendantLEnregistrementLaisseLeCompteRendu) {
    if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace absent";
    for (const int signal : {SIGTERM, SIGHUP}) {
        const fs::path d = dossierAvecLeFichier(DEUX);
        Lancement l;
        l.arguments = {"bureau"};
        const char* asan = std::getenv("ASAN_OPTIONS");
        l.devant = {"env",
                    "ASAN_OPTIONS=" + std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0",
                    "strace",
                    "-f",
                    "-qq",
                    "-o",
                    "/dev/null",
                    "-e",
                    "trace=rename,renameat,renameat2",
                    "-e",
                    "inject=rename,renameat,renameat2:delay_enter=3000000"};
        Processus p = demarrer(d, l);
        const std::string ligne = "3\nnotes 1 2 3 4\n";
        ASSERT_EQ(write(p.entree, ligne.data(), ligne.size()), static_cast<ssize_t>(ligne.size()));
        // Le nouveau fichier est nommé à côté, et attend son renommage.
        const auto aCote = [&] {
            for (const auto& e : fs::directory_iterator(d))
                if (e.path().filename() != "part2.don" && e.path().filename() != "part2.don.verrou") return true;
            return false;
        };
        if (!attendreQue(aCote, 60)) {
            (void)kill(p.pid, SIGKILL);
            (void)attendre(p, "");
            GTEST_SKIP() << "strace n'a pas pu lancer le programme ici, ou le nouveau fichier n'a pas été vu";
        }
        const pid_t programme = situations::enfantDe(p.pid);
        ASSERT_GT(programme, 0);
        ASSERT_EQ(kill(programme, signal), 0);
        // L'entrée reste ouverte : seul l'arrêt finit la session.
        ASSERT_TRUE(attendreQue([&] { return !aCote(); }, 60));
        const Resultat r = attendre(p, "");
        EXPECT_EQ(r.sortie, "3 Zola Émile : notes 1.00 2.00 3.00 4.00\n") << "signal " << signal << r.erreurs;
        EXPECT_EQ(r.statut, 128 + signal);
        EXPECT_TRUE(situations::contient(lire(d / "part2.don"), "Zola\nÉmile\n1.00\t 2.00\t 3.00\t 4.00\n"));
        EXPECT_EQ(contenuDuDossier(d), "part2.don\n");
    }
}

// Un prénom qui tient une séquence qui change le titre du terminal (OSC 2) :
// chercher au terminal, la fiche, la liste et l'invite du bureau le
// montrent inerte (« ^[ »), et le titre ne change pas ; un script reçoit
// les octets tels quels.
TEST(EntreesHostiles, UneSequenceDuFichierNeChangePasLeTerminal) {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux absent";
    std::string donnees = DEUX;
    donnees.replace(donnees.find("Émile"), std::string("Émile").size(), "E\x1b]2;PWNED\a");
    const fs::path d = dossierAvecLeFichier(donnees);
    {
        Terminal t(d, "chercher zola");
        const std::string avant = t.titre();
        ASSERT_TRUE(t.termine(0)) << t.ecran();
        EXPECT_TRUE(situations::contient(t.ecran(), "Zola  E^[]2;PWNED^G")) << t.ecran();
        EXPECT_EQ(t.titre(), avant);
        EXPECT_FALSE(situations::contient(t.titre(), "PWNED"));
    }
    {
        Terminal t(d, "bureau");
        const std::string avant = t.titre();
        ASSERT_TRUE(t.attendre("bureau> ")) << t.ecran();
        t.taper("zola");
        ASSERT_TRUE(t.attendre("n° 3   Zola E^[]2;PWNED^G\n")) << t.ecran();
        ASSERT_TRUE(t.attendre("Zola E^[]2;PWNED^G> ")) << t.ecran();
        t.taper("liste Lyon Droit");
        ASSERT_TRUE(attendreQue([&] { return fois(t.ecran(), "E^[]2;PWNED^G") >= 3; }, 60)) << t.ecran();
        EXPECT_FALSE(situations::contient(t.titre(), "PWNED"));
        EXPECT_EQ(t.titre(), avant);
        t.taper("quitter");
        ASSERT_TRUE(t.termine(0)) << t.ecran();
    }
    Lancement l;
    l.arguments = {"chercher", "zola"};
    EXPECT_TRUE(situations::contient(executer(d, "", l).sortie, "Zola\tE\x1b]2;PWNED\a\t")) << "un script a les octets";
}

// Au terminal, le dialogue dit en clair un candidat qui n'a plus de choix ;
// un script reçoit le repère du format (les scénarios le vérifient octet
// pour octet).
TEST(EntreesHostiles, AuTerminalUnCandidatSansChoixEstDitEnClair) {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierAvecLeFichier(DEUX);
    Terminal t(d);
    ASSERT_TRUE(t.attendre("(2) Affichage Candidature")) << t.ecran();
    t.taperChacune({"1", "3", "Zola", "Droit"});
    ASSERT_TRUE(t.attendre("Supprimer ce choix ? (o/N) ")) << t.ecran();
    t.taper("o");
    ASSERT_TRUE(t.attendre("Voici votre nouvelle liste de candidature")) << t.ecran();
    ASSERT_TRUE(t.attendre("\n0\n(aucun choix)\n")) << t.ecran();
    ASSERT_TRUE(t.termine(0)) << t.ecran();
    EXPECT_FALSE(situations::contient(t.ecran(), "whybitch")) << t.ecran();
    const Resultat r = executer(dossierAvecLeFichier(DEUX), "1\n3\nZola\nDroit\n");
    EXPECT_TRUE(situations::contient(r.sortie, "\n0\nwhybitch")) << r.sortie;
}

}  // namespace
