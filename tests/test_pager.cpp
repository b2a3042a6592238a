// SPDX-License-Identifier: GPL-3.0-or-later
// Au terminal, un long affichage passe par le pager de l'utilisateur : le
// fichier est enregistré et le verrou rendu pendant qu'il lit, quoi qu'il
// fasse du pager, et le candidat traité revient à l'écran ensuite.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "execution.h"
#include "situations.h"
#include "terminal.h"

namespace {

// Assez de candidats pour dépasser l'écran et le tampon d'un tube (64 Kio) :
// le pager qui part tôt laisse le programme écrire dans un tube fermé.
std::string longuePopulation(int n) {
    std::string f = std::to_string(n) + "\n";
    for (int i = 1; i <= n; ++i) {
        char nom[16];
        std::snprintf(nom, sizeof nom, "Nom%04d", i);
        f += std::to_string(i) + "\n" + nom + "\nAnne\n10.00\t 11.00\t 12.00\t 13.00\n1\nParis\nDroit\n1\n1\n";
    }
    return f;
}

// Un pager d'essai, qui garde ce qu'il reçoit dans recu : « aussitot » en lit
// un peu puis s'en va ; « ouvert » lit tout, puis reste ouvert jusqu'à ce que
// le fichier fermer apparaisse. Ctrl-C et Ctrl-\ sont à lui, comme à less.
std::string pagerDEssai(const fs::path& d, const std::string& comment) {
    ecrire(d / "pager.sh",
           "trap '' INT QUIT\n"
           "case \"$1\" in\n"
           "  aussitot) head -c 200 > \"$2/recu\"; echo 'PAGER PARTI' ;;\n"
           "  ouvert) echo $$ > \"$2/pager.pid\"; cat > \"$2/recu\"; echo 'PAGER OUVERT'\n"
           "    while [ ! -e \"$2/fermer\" ]; do sleep 0.05; done ;;\n"
           "esac\n");
    return "PAGER=\"sh " + (d / "pager.sh").string() + " " + comment + " " + d.string() + "\"";
}

// Le processus pid vit encore (ni fini, ni fini sans avoir été recueilli).
bool enVie(pid_t pid) {
    try {
        const std::string stat = lire("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t fin = stat.rfind(')');
        return fin != std::string::npos && fin + 2 < stat.size() && stat[fin + 2] != 'Z';
    } catch (...) {
        return false;
    }
}

// Le pager « ouvert » fermé à la fin de l'essai, qu'il passe ou non, et
// attendu : il ne survit pas à l'essai, même quand celui-ci s'arrête avant de
// le fermer lui-même, que le terminal fermé ne l'a pas arrêté, ou que le
// programme l'a quitté (Ctrl-C arrête le shell qui le lance) et que le
// dossier de l'essai disparaît avant son prochain regard.
struct FermeLePager {
    fs::path d;
    ~FermeLePager() {
        std::error_code e;
        if (!fs::exists(d / "pager.pid", e)) return;
        std::ofstream(d / "fermer").flush();
        pid_t pager = 0;
        try {
            pager = std::stoi(lire(d / "pager.pid"));
        } catch (...) {
            return;  // pas encore écrit : le pager n'a pas démarré
        }
        if (!attendreQue([&] { return !enVie(pager); }, 120))
            ADD_FAILURE() << "le pager " << pager << " ne s'est pas arrêté";
    }
};

// Attend qu'un fichier apparaisse, deux minutes au plus.
bool apparait(const fs::path& f) {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!fs::exists(f) && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fs::exists(f);
}

const std::string AJOUT = "1\n1\nNom0001\nBrest\nArt\n";
const std::string AJOUTE = "1\nNom0001\nAnne\n10.00\t 11.00\t 12.00\t 13.00\n2\nBrest\nArt\n0\n0\nParis\nDroit\n1\n1\n";
// À l'écran après le pager : le candidat seul, puis l'enregistrement.
const std::string A_LA_FIN =
    "Le candidat, tel qu'il est maintenant :\n1\nNom0001\nAnne\n10.00   11.00   12.00   "
    "13.00\n2\nBrest \nArt \n0 \n0 \nParis \nDroit \n1 \n1 \npart2.don est enregistré.\n";

// Ce que le dialogue des scripts affiche pour la même opération : le pager
// en reçoit la fin, la population. Dans un sous-dossier de celui de l'essai.
std::string affichageDesScripts(const fs::path& essai, const std::string& fichier, const std::string& entree) {
    const fs::path d = essai / "scripts";
    fs::create_directories(d);
    ecrire(d / "part2.don", fichier);
    return executer(d, entree).sortie;
}

TEST(Pager, QuitteAussitotLeFichierEstEnregistre) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierNeuf();
    const std::string fichier = longuePopulation(3000);
    ecrire(d / "part2.don", fichier);
    Terminal t(d, "", pagerDEssai(d, "aussitot"));
    ASSERT_TRUE(t.attendre("(2) Affichage Candidature")) << t.ecran();
    t.taperChacune({"1", "1", "Nom0001"});
    ASSERT_TRUE(t.taperNouveau("Brest") && t.taperNouveau("Art")) << t.ecran();
    ASSERT_TRUE(t.attendre("PAGER PARTI")) << t.ecran();
    ASSERT_TRUE(t.termine(0)) << t.ecran();
    EXPECT_NE(t.ecran().find(A_LA_FIN + Terminal::FIN), std::string::npos) << t.ecran();
    EXPECT_NE(lire(d / "part2.don").find(AJOUTE), std::string::npos);
    const std::string recu = lire(d / "recu");
    const std::string attendu = affichageDesScripts(d, fichier, AJOUT);
    const std::size_t debut = attendu.find("1\nNom0001\n");
    ASSERT_NE(debut, std::string::npos) << attendu.substr(0, 500);
    EXPECT_EQ(recu, attendu.substr(debut, 200));
}

// Pendant que l'utilisateur lit, le fichier est déjà enregistré et une autre
// exécution peut le prendre ; Ctrl-C et Ctrl-\ sont au pager, pas au
// programme (lancé d'un shell interactif, qui les ignore lui-même).
TEST(Pager, ResteOuvertPendantQuUneAutreExecutionTravaille) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierNeuf();
    const std::string fichier = longuePopulation(300);
    ecrire(d / "part2.don", fichier);
    const FermeLePager fermeture{d};
    Terminal t(d, "", pagerDEssai(d, "ouvert"), true);
    ASSERT_TRUE(t.attendre("(2) Affichage Candidature")) << t.ecran();
    t.taperChacune({"1", "1", "Nom0001"});
    ASSERT_TRUE(t.taperNouveau("Brest") && t.taperNouveau("Art")) << t.ecran();
    ASSERT_TRUE(t.attendre("PAGER OUVERT")) << t.ecran();
    // L'enregistrement s'achève (fsync, renommage) sans attendre le pager.
    ASSERT_TRUE(attendreQue([&] { return lire(d / "part2.don").find(AJOUTE) != std::string::npos; }, 120));
    const Resultat autre = executer(d, "1\n1\nNom0002\nLyon\nArt\n");
    EXPECT_EQ(autre.statut, 0) << autre.sortie << autre.erreurs;
    t.touches("C-c");
    t.touches("C-\\\\");
    ecrire(d / "fermer", "");
    ASSERT_TRUE(t.termineAuShell(0)) << t.ecran();
    EXPECT_NE(t.ecran().find(A_LA_FIN + Terminal::INVITE), std::string::npos) << t.ecran();
    const std::string f = lire(d / "part2.don");
    EXPECT_NE(f.find(AJOUTE), std::string::npos) << f.substr(0, 400);
    EXPECT_NE(f.find("2\nNom0002\nAnne\n10.00\t 11.00\t 12.00\t 13.00\n2\nLyon\nArt\n"), std::string::npos);
    const std::string attendu = affichageDesScripts(d, fichier, AJOUT);
    EXPECT_EQ(attendu.substr(attendu.find("1\nNom0001\n")), lire(d / "recu"));
}

// Le terminal fermé pendant que le pager est ouvert : le fichier reste
// enregistré, et l'exécution finit par le signal du terminal fermé (129).
// Comme au terminal d'un utilisateur, c'est le shell interactif qui reçoit
// SIGHUP et le renvoie à ses travaux ; entre les deux, un shell attend la fin
// du programme malgré SIGHUP (un piège, que le programme n'hérite pas), puis
// écrit son statut dans un fichier.
TEST(Pager, TerminalFermePendantQuIlEstOuvert) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierNeuf();
    ecrire(d / "part2.don", longuePopulation(300));
    const fs::path statut = d / "statut";
    const FermeLePager fermeture{d};
    {
        // sh -c 'trap : HUP; PAGER=… candidatures ; echo $? > statut'
        Terminal t(d, "; echo $? > " + statut.string() + "'", "sh -c 'trap : HUP; " + pagerDEssai(d, "ouvert"), true);
        ASSERT_TRUE(t.attendre("(2) Affichage Candidature")) << t.ecran();
        t.taperChacune({"1", "1", "Nom0001"});
        ASSERT_TRUE(t.taperNouveau("Brest") && t.taperNouveau("Art")) << t.ecran();
        ASSERT_TRUE(t.attendre("PAGER OUVERT")) << t.ecran();
    }
    ASSERT_TRUE(apparait(statut));
    // La ligne entière, écrite par le shell après la création du fichier.
    EXPECT_TRUE(attendreQue([&] { return lire(statut).find('\n') != std::string::npos; }, 120));
    EXPECT_EQ(lire(statut), "129\n");
    EXPECT_NE(lire(d / "part2.don").find(AJOUTE), std::string::npos);
}

// Une longue liste d'homonymes passe aussi par le pager ; le pager quitté,
// la question du numéro vient, et le numéro choisit toujours.
TEST(Pager, UneLongueListeDHomonymes) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierNeuf();
    std::string f = "80\n";
    for (int i = 1; i <= 80; ++i)
        f += std::to_string(100 + i) + "\nZola\nPrénom" + std::to_string(i) + "\n10.00\t 10.00\t 10.00\t 10.00\n0\n";
    ecrire(d / "part2.don", f);
    const FermeLePager fermeture{d};
    Terminal t(d, "", pagerDEssai(d, "ouvert"));
    ASSERT_TRUE(t.attendre("(2) Affichage Candidature")) << t.ecran();
    t.taperChacune({"1", "1", "Zola"});
    ASSERT_TRUE(t.attendre("PAGER OUVERT")) << t.ecran();
    EXPECT_EQ(t.ecran().find("Numéro de l'étudiant : "), std::string::npos) << t.ecran();
    ecrire(d / "fermer", "");
    ASSERT_TRUE(t.attendre("Numéro de l'étudiant : ")) << t.ecran();
    const std::string recu = lire(d / "recu");  // la population affichée à la fin le remplacera
    t.taper("145");
    ASSERT_TRUE(t.taperNouveau("Brest") && t.taperNouveau("Art")) << t.ecran();
    ASSERT_TRUE(t.termine()) << t.ecran();
    EXPECT_EQ(recu.rfind("80 étudiants s'appellent Zola : tapez le numéro du vôtre\n  101  Prénom1  ", 0), 0u) << recu;
    EXPECT_NE(recu.find("\n  180  Prénom80  10.00 10.00 10.00 10.00\n"), std::string::npos) << recu;
    EXPECT_NE(lire(d / "part2.don").find("145\nZola\nPrénom45\n10.00\t 10.00\t 10.00\t 10.00\n1\nBrest\nArt\n"),
              std::string::npos);
}

// Le pager choisi : $PAGER, lancé par le shell comme man le lance (un chemin,
// des options, une redirection) ; sans PAGER, sensible-pager, qui suit les
// réglages du système (l'alternative pager de Debian), avant less.
TEST(Pager, LeChoixDuPager) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierNeuf();
    ecrire(d / "part2.don", longuePopulation(200));
    fs::create_directories(d / "chemin");
    ecrire(d / "chemin" / "sensible-pager", "#!/bin/sh\ncat > \"$PWD/recu-sensible\"; echo SENSIBLE PARTI\n");
    fs::permissions(d / "chemin" / "sensible-pager", fs::perms::owner_all);
    const struct {
        std::string avant;  // devant le programme, après PAGER=cat
        const char* recu;
        const char* dit;
    } cas[] = {
        {"env -u PAGER PATH=" + (d / "chemin").string() + ":/usr/bin:/bin", "recu-sensible", "SENSIBLE PARTI"},
        {"PAGER='/bin/cat -u > recu-cat; echo CAT PARTI'", "recu-cat", "CAT PARTI"},
    };
    for (const auto& c : cas) {
        Terminal t(d, "chercher nom", c.avant);
        ASSERT_TRUE(t.attendre(c.dit)) << c.avant << t.ecran();
        ASSERT_TRUE(t.termine(0)) << t.ecran();
        const std::string recu = lire(d / c.recu);
        EXPECT_NE(recu.find("Nom0200"), std::string::npos) << c.avant << recu.substr(0, 300);
    }
}

}  // namespace

namespace {

// Un enregistrement refusé (le fichier changé par un autre programme pendant
// que la dernière réponse se tapait) : après le pager, l'étudiant revient tel
// qu'il reste dans le fichier, jamais « tel qu'il est maintenant », et
// « part2.don est enregistré. » ne vient pas ; une liste qui n'a rien écrit
// ne le dit pas non plus.
TEST(Pager, CeQuiEstDitApresLePagerEstVrai) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierNeuf();
    const std::string fichier = longuePopulation(300);
    ecrire(d / "part2.don", fichier);
    {
        Terminal t(d, "", pagerDEssai(d, "aussitot"));
        ASSERT_TRUE(t.attendre("(2) Affichage Candidature")) << t.ecran();
        t.taperChacune({"1", "1", "Nom0001"});
        ASSERT_TRUE(t.taperNouveau("Brest")) << t.ecran();
        ASSERT_TRUE(t.attendre("Saisir le choix du departement d'étude")) << t.ecran();
        // Un autre programme change le fichier avant la dernière réponse.
        ecrire(d / "part2.don", fichier + "\n");
        ASSERT_TRUE(t.taperNouveau("Art")) << t.ecran();
        ASSERT_TRUE(t.termine(255)) << t.ecran();
        const std::string e = t.ecran();
        EXPECT_NE(e.find("part2.don a été modifié par un autre programme pendant l'exécution : rien n'a été écrit\n"
                         "Rien n'a été enregistré ; l'étudiant reste tel qu'il était :\n1\nNom0001\nAnne\n"
                         "10.00   11.00   12.00   13.00\n1\nParis \nDroit \n1 \n1 \n" +
                         Terminal::FIN),
                  std::string::npos)
            << e;
        EXPECT_EQ(e.find("tel qu'il est maintenant"), std::string::npos) << e;
        EXPECT_EQ(e.find("part2.don est enregistré."), std::string::npos) << e;
        EXPECT_EQ(lire(d / "part2.don"), fichier + "\n");
    }
    // Sous la forme que le programme écrit, une liste ne réécrit rien.
    ecrire(d / "part2.don", fichier);
    Terminal t(d, "", pagerDEssai(d, "aussitot"));
    ASSERT_TRUE(t.attendre("(2) Affichage Candidature")) << t.ecran();
    t.taperChacune({"2", "Paris", "Droit"});
    ASSERT_TRUE(t.attendre("PAGER PARTI")) << t.ecran();
    ASSERT_TRUE(t.termine(0)) << t.ecran();
    EXPECT_EQ(t.ecran().find("part2.don est enregistré."), std::string::npos) << t.ecran();
}

// Qui ne peut écrire le fichier le sait avant toute question qui mènerait à
// un changement : la gestion lui est refusée en le disant, la liste reste, et
// rien n'est tenté à la fin.
TEST(AuTerminal, QuiNePeutEcrireLeSaitAvantLaPremiereQuestion) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    if (!situations::root()) GTEST_SKIP() << "il faut être root pour lancer le programme sous un autre utilisateur";
    const fs::path d = dossierNeuf();
    if (!situations::atteignablePar(situations::AUTRE, situations::AUTRE, {PROGRAMME, d}))
        GTEST_SKIP() << "l'utilisateur d'essai ne peut atteindre le programme ou " << d;
    const std::string fichier = longuePopulation(3);
    ecrire(d / "part2.don", fichier + "\n");  // pas sous la forme que le programme écrit
    ASSERT_EQ(chmod((d / "part2.don").c_str(), 0644), 0);
    const std::string autre = "setpriv --reuid=" + std::to_string(situations::AUTRE) +
                              " --regid=" + std::to_string(situations::AUTRE) + " --clear-groups";
    Terminal t(d, "", autre);
    ASSERT_TRUE(
        t.attendre("Vous ne pouvez pas écrire part2.don (protégé en écriture) : seules la liste (2) et la "
                   "sortie (3) sont possibles.\nMenu :"))
        << t.ecran();
    t.taper("1");
    ASSERT_TRUE(attendreQue([&] { return fois(t.ecran(), "Vous ne pouvez pas écrire part2.don") == 2; }, 60))
        << t.ecran();
    EXPECT_EQ(t.ecran().find("(1) Ajouter une Candidature"), std::string::npos) << t.ecran();
    t.taperChacune({"2", "Paris", "Droit"});
    ASSERT_TRUE(t.termine(0)) << t.ecran();
    EXPECT_NE(t.ecran().find("Nom0003"), std::string::npos) << t.ecran();
    EXPECT_EQ(t.ecran().find("pb ouv fichier"), std::string::npos) << t.ecran();
    EXPECT_EQ(lire(d / "part2.don"), fichier + "\n");
}

}  // namespace
