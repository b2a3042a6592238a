// SPDX-License-Identifier: GPL-3.0-or-later
// Un vrai terminal, sous tmux : chaque question est à l'écran avant que le
// programme n'attende la réponse, y compris la dernière ligne du menu de
// gestion, qui n'a pas de fin de ligne.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>

#include "execution.h"
#include "terminal.h"

namespace {

TEST(Terminal, ChaqueQuestionALEcranAvantLaReponse) {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierNeuf();
    fs::copy_file(fs::path(SCENARIOS) / "ajout_en_tete_codes_zero" / "part2.don", d / "part2.don");
    Terminal t(d);

    ASSERT_TRUE(t.attendre("(2) Affichage Candidature")) << t.ecran();
    t.taper("1");
    ASSERT_TRUE(t.attendre("1Menu : ")) << t.ecran();
    ASSERT_TRUE(t.attendre(" (3) Supprimer une Candidature")) << t.ecran();
    t.taper("1");
    ASSERT_TRUE(t.attendre("Veuillez renseigner votre nom d'étudiant")) << t.ecran();
    t.taper("Inconnu");
    ASSERT_TRUE(t.attendre("nom inconnu veuillez saisir à nouveau")) << t.ecran();
    t.taper("Dubois");
    ASSERT_TRUE(t.attendre("Saisir le choix de la ville ")) << t.ecran();
    t.taper("Brest");
    ASSERT_TRUE(t.attendre("Saisir le choix du departement d'étude")) << t.ecran();
    t.taper("Art");
    ASSERT_TRUE(t.termine()) << t.ecran();
    EXPECT_NE(t.ecran().find("Brest \nArt \n0 \n0 \n"), std::string::npos) << t.ecran();
    EXPECT_NE(lire(d / "part2.don").find("2\nBrest\nArt\n0\n0\nNice\nChimie\n"), std::string::npos);
}

const fs::path gestion = fs::path(SCENARIOS) / "ajout_en_tete_codes_zero" / "part2.don";

// Au terminal, les réponses s'éditent (une faute corrigée aux flèches) et un
// texte entre guillemets est une seule réponse, blancs compris ; une ville,
// un mot dans le fichier, n'en prend pas.
TEST(AuTerminal, EditionDeLigneEtReponsesEntreGuillemets) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierNeuf();
    fs::copy_file(gestion, d / "part2.don");
    {
        Terminal t(d);
        ASSERT_TRUE(t.attendre("(2) Affichage Candidature")) << t.ecran();
        t.taper("1 1");
        ASSERT_TRUE(t.attendre("Veuillez renseigner votre nom d'étudiant")) << t.ecran();
        t.ecrireSansEntree("Dubios");
        t.touches("Left Left BSpace Right");
        t.taper("i");
        ASSERT_TRUE(t.attendre("Saisir le choix de la ville")) << t.ecran();
        t.taper("\"Le Havre\"");
        ASSERT_TRUE(t.attendre("une ville s'écrit en un seul mot veuillez saisir à nouveau")) << t.ecran();
        t.taper("Brest");
        ASSERT_TRUE(t.attendre("Saisir le choix du departement d'étude")) << t.ecran();
        t.taper("\"Art plastique\"");
        ASSERT_TRUE(t.termine()) << t.ecran();
    }
    EXPECT_NE(lire(d / "part2.don").find("\nBrest\nArt plastique\n0\n0\n"), std::string::npos);
    Terminal t(d);
    ASSERT_TRUE(t.attendre("(2) Affichage Candidature")) << t.ecran();
    t.taper("2 Brest \"Art plastique\"");
    ASSERT_TRUE(t.termine()) << t.ecran();
    EXPECT_NE(t.ecran().find("Dubois\n"), std::string::npos) << t.ecran();
}

// Ctrl-D sur une réponse commencée ne l'envoie pas : « Lyo » n'est pas pris
// pour la ville, la réponse se corrige et le dialogue continue.
TEST(AuTerminal, CtrlDSurUneReponseCommenceeNeLEnvoiePas) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierNeuf();
    fs::copy_file(gestion, d / "part2.don");
    Terminal t(d);
    ASSERT_TRUE(t.attendre("(2) Affichage Candidature")) << t.ecran();
    t.taper("2");
    ASSERT_TRUE(t.attendre("se trouve le departement d'étude")) << t.ecran();
    t.ecrireSansEntree("Lyo");
    t.touches("C-d C-d C-u");
    t.taper("Nice");
    ASSERT_TRUE(t.attendre("dont vous souhaitez afficher les candidats")) << t.ecran();
    t.taper("Chimie");
    ASSERT_TRUE(t.termine()) << t.ecran();
    EXPECT_EQ(t.ecran().find("Pas de candidat"), std::string::npos) << t.ecran();
    EXPECT_NE(t.ecran().find("Dubois\n"), std::string::npos) << t.ecran();
}

// Ctrl-C à chaque question : l'exécution s'arrête sur-le-champ, statut 130,
// le fichier intact.
TEST(AuTerminal, CtrlCAChaqueQuestion) {
#ifdef CANDIDATURES_TSAN
    GTEST_SKIP() << "sous ThreadSanitizer, les signaux sont retenus jusqu'à ses propres points d'arrêt : l'arrêt et "
                    "l'interruption par readline n'y sont pas ceux d'un utilisateur";
#endif
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    if (std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "bash absent";
    const std::string avant = lire(gestion);
    const struct {
        const char* reponses;
        const char* question;
    } cas[] = {
        {"", "(2) Affichage Candidature"},
        {"1", "(3) Supprimer une Candidature"},
        {"1 1", "Veuillez renseigner votre nom d'étudiant"},
        {"1 1 Dubois", "Saisir le choix de la ville"},
        {"1 1 Dubois Brest", "Saisir le choix du departement d'étude"},
        {"1 2 Dubois", "Entrer le nom du departement de l candidature concernée"},
        {"1 3 Dubois", "Entrer le nom du departement que vous souhaitez supprimer"},
        {"2", "se trouve le departement d'étude"},
        {"2 Nice", "dont vous souhaitez afficher les candidats"},
    };
    for (const auto& c : cas) {
        const fs::path d = dossierNeuf();
        fs::copy_file(gestion, d / "part2.don");
        // Un shell qui tient les travaux : Ctrl-C n'arrête que le programme.
        Terminal t(d, "", "", true);
        ASSERT_TRUE(t.attendre("(2) Affichage Candidature")) << t.ecran();
        if (*c.reponses) t.taper(c.reponses);
        ASSERT_TRUE(t.attendre(c.question)) << c.reponses << "\n" << t.ecran();
        t.touches("C-c");
        ASSERT_TRUE(t.termineAuShell(130)) << c.reponses << "\n" << t.ecran();
        EXPECT_TRUE(lire(d / "part2.don") == avant) << c.reponses;
        EXPECT_EQ(contenuDuDossier(d), "part2.don\n") << c.reponses;
    }
}

// Ctrl-Z puis fg : la question et ce qui était tapé reviennent à l'écran, et
// la réponse se termine là où elle en était.
TEST(AuTerminal, CtrlZPuisFgRemontreLaQuestion) {
#ifdef CANDIDATURES_TSAN
    GTEST_SKIP() << "sous ThreadSanitizer, les signaux sont retenus jusqu'à ses propres points d'arrêt : l'arrêt et "
                    "l'interruption par readline n'y sont pas ceux d'un utilisateur";
#endif
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    if (std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "bash absent";
    const fs::path d = dossierNeuf();
    fs::copy_file(gestion, d / "part2.don");
    Terminal t(d, "", "", true);
    const std::string question = "Entrer le nom de la ville dans laquelle se trouve le departement d'étude";
    ASSERT_TRUE(t.attendre("(2) Affichage Candidature")) << t.ecran();
    t.taper("2");
    ASSERT_TRUE(t.attendre(question)) << t.ecran();
    t.ecrireSansEntree("Ni");
    t.touches("C-z");
    ASSERT_TRUE(t.attendre("Stopped")) << t.ecran();
    t.taper("fg");
    ASSERT_TRUE(t.attendre("> fg\n")) << t.ecran();
    ASSERT_TRUE(t.attendre(question + "\nNi")) << t.ecran();
    EXPECT_EQ(fois(t.ecran(), question), 2u) << t.ecran();
    t.taper("ce");
    ASSERT_TRUE(t.attendre("dont vous souhaitez afficher les candidats")) << t.ecran();
    t.taper("Chimie");
    ASSERT_TRUE(t.attendre("Dubois\n")) << t.ecran();
    // Deux invites : celle du lancement, celle de l'arrêt ; la troisième à la fin.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (t.invites() < 3 && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    t.touches("C-u");
    t.taper("echo \"" + Terminal::FIN + "$?\"");
    ASSERT_TRUE(t.attendre(Terminal::FIN + "0\n")) << t.ecran();
}

// --simple, ou TERM=dumb : le dialogue des scripts, même au terminal. Rien
// n'édite la ligne : la flèche s'écrit telle quelle (^[[D) dans la réponse.
TEST(AuTerminal, SimpleOuTermDumbSansEditionDeLigne) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    for (const auto& [options, avant] : {std::pair<std::string, std::string>{"--simple", ""}, {"", "TERM=dumb"}}) {
        const fs::path d = dossierNeuf();
        fs::copy_file(gestion, d / "part2.don");
        Terminal t(d, options, avant);
        ASSERT_TRUE(t.attendre("(2) Affichage Candidature")) << t.ecran();
        t.taper("1 1");
        ASSERT_TRUE(t.attendre("Veuillez renseigner votre nom d'étudiant")) << t.ecran();
        t.ecrireSansEntree("Dubois");
        t.touches("Left");
        t.taper("");
        ASSERT_TRUE(t.attendre("nom inconnu veuillez saisir à nouveau")) << options << avant << "\n" << t.ecran();
        EXPECT_NE(t.ecran().find("^[[D"), std::string::npos) << t.ecran();
        t.touches("C-d");
        ASSERT_TRUE(t.termine()) << t.ecran();
    }
}

// Trois Zola, le fichier sous la forme que le programme écrit ; numeros : les
// numéros des trois.
std::string troisZola(int a, int b, int c) {
    std::string f = "4\n1\nAbel\nAnne\n10.00\t 10.00\t 10.00\t 10.00\n0\n";
    const char* prenoms[] = {"Émile", "Jeanne", "Paul"};
    const int numeros[] = {a, b, c};
    for (int i = 0; i < 3; ++i)
        f += std::to_string(numeros[i]) + "\nZola\n" + prenoms[i] + "\n1" + std::to_string(i) +
             ".00\t 12.00\t 13.00\t 14.00\n1\nParis\nDroit\n1\n1\n";
    return f;
}

// Le troisième de trois homonymes atteint par son numéro, ou par sa position
// quand deux ont le même numéro ; ses choix montrés avant d'en supprimer un ;
// une réponse hors du menu de gestion redemandée.
TEST(AuTerminal, LeTroisiemeDeTroisHomonymes) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    for (const bool memeNumero : {false, true}) {
        const fs::path d = dossierNeuf();
        ecrire(d / "part2.don", troisZola(21, memeNumero ? 21 : 22, 23));
        Terminal t(d);
        ASSERT_TRUE(t.attendre("(2) Affichage Candidature")) << t.ecran();
        t.taper("1 7");
        ASSERT_TRUE(t.attendre("Erreur de saisie veuillez refaire votre choix ! \nMenu : ")) << t.ecran();
        t.taper("1 Zola");
        ASSERT_TRUE(t.attendre("3 étudiants s'appellent Zola")) << t.ecran();
        const std::string repere = memeNumero ? "  3  " : "  23  ";
        EXPECT_NE(t.ecran().find(repere + "Paul  12.00 12.00 13.00 14.00  Paris Droit"), std::string::npos)
            << t.ecran();
        if (memeNumero) {
            ASSERT_TRUE(t.attendre("Position de l'étudiant dans la liste : ")) << t.ecran();
            t.taper("9");
            t.taper("3");
        } else {
            ASSERT_TRUE(t.attendre("Numéro de l'étudiant : ")) << t.ecran();
            t.taper("99");
            t.taper("23");
        }
        ASSERT_TRUE(t.attendre("Saisir le choix de la ville")) << t.ecran();
        t.taper("Brest Art");
        ASSERT_TRUE(t.termine()) << t.ecran();
        const std::string f = lire(d / "part2.don");
        EXPECT_NE(f.find("23\nZola\nPaul\n12.00\t 12.00\t 13.00\t 14.00\n2\nBrest\nArt\n0\n0\nParis\nDroit\n"),
                  std::string::npos)
            << f;
    }
    const fs::path d = dossierNeuf();
    ecrire(d / "part2.don", troisZola(21, 22, 23));
    Terminal t(d);
    ASSERT_TRUE(t.attendre("(2) Affichage Candidature")) << t.ecran();
    t.taper("1 3 Zola 22");
    ASSERT_TRUE(t.attendre("Ses choix :\n  Paris  Droit\nEntrer le nom du departement que vous souhaitez supprimer"))
        << t.ecran();
    t.taper("Droit");
    ASSERT_TRUE(t.termine()) << t.ecran();
    EXPECT_NE(lire(d / "part2.don").find("22\nZola\nJeanne\n11.00\t 12.00\t 13.00\t 14.00\n0\n"), std::string::npos);
}

// Tab complète à partir des données, sans casse ni accents : « elu » donne
// « Éluard » à la question du nom, « gé » donne « "Génie civil" » (entre
// guillemets, il a un blanc) à celle du département ; un nom inconnu tapé en
// minuscules reçoit les noms proches avant le message du système.
TEST(AuTerminal, CompletionEtNomsProches) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierNeuf();
    fs::copy_file(fs::path(SCENARIOS) / "exemple_quitter" / "part2.don", d / "part2.don");
    Terminal t(d);
    ASSERT_TRUE(t.attendre("(2) Affichage Candidature")) << t.ecran();
    t.taper("1 1 martin");
    ASSERT_TRUE(t.attendre("Noms proches : Martin\nnom inconnu veuillez saisir à nouveau")) << t.ecran();
    t.ecrireSansEntree("elu");
    t.touches("Tab");
    ASSERT_TRUE(t.attendre("\nÉluard ")) << t.ecran();
    t.taper("");
    ASSERT_TRUE(t.attendre("Saisir le choix de la ville")) << t.ecran();
    t.taper("Brest");
    ASSERT_TRUE(t.attendre("Saisir le choix du departement d'étude")) << t.ecran();
    t.ecrireSansEntree("gé");
    t.touches("Tab");
    ASSERT_TRUE(t.attendre("\"Génie civil\"")) << t.ecran();
    t.taper("");
    ASSERT_TRUE(t.termine()) << t.ecran();
    EXPECT_NE(lire(d / "part2.don").find("Éluard\nPaul\n11.00\t 13.75\t 9.50\t 12.00\n2\nBrest\nGénie civil\n0\n0\n"),
              std::string::npos)
        << lire(d / "part2.don");
}

// Au terminal, la langue de l'utilisateur ne change rien aux notes : elles
// s'écrivent avec un point dans le fichier, même sous une locale française.
TEST(AuTerminal, LesNotesGardentLePointSousUneLocaleFrancaise) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    if (std::system("locale -a 2>/dev/null | grep -qi '^fr_FR.utf8$'") != 0)
        GTEST_SKIP() << "la locale fr_FR.UTF-8 n'est pas installée ici";
    const fs::path d = dossierNeuf();
    fs::copy_file(gestion, d / "part2.don");
    Terminal t(d, "", "LC_ALL=fr_FR.UTF-8");
    ASSERT_TRUE(t.attendre("(2) Affichage Candidature")) << t.ecran();
    t.taper("1 1 Dubois Brest Art");
    ASSERT_TRUE(t.termine()) << t.ecran();
    const std::string f = lire(d / "part2.don");
    EXPECT_EQ(f.find(','), std::string::npos) << f;
    EXPECT_NE(f.find("\nBrest\nArt\n0\n0\n"), std::string::npos) << f;
}

// Au terminal, un fichier qu'une autre exécution tient est attendu : qui le
// tient et depuis quand sont dits, puis, quand elle a fini, le dialogue
// continue sur le fichier qu'elle a laissé. Ctrl-C met fin à l'attente,
// sans rien écrire.
TEST(AuTerminal, AttendLaFinDUneAutreExecution) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierNeuf();
    fs::copy_file(gestion, d / "part2.don");
    const passwd* moi = getpwuid(geteuid());
    ASSERT_NE(moi, nullptr);
    Processus premiere = demarrer(d);
    ASSERT_TRUE(lireJusqua(premiere, "(2) Affichage Candidature"));
    {
        Terminal t(d);
        ASSERT_TRUE(
            t.attendre("part2.don est tenu par une autre exécution (" + std::string(moi->pw_name) + ", depuis "))
            << t.ecran();
        ASSERT_TRUE(t.attendre("En attente qu'elle le rende… (Ctrl-C pour abandonner)")) << t.ecran();
        EXPECT_EQ(t.ecran().find("Menu :"), std::string::npos) << t.ecran();
        const Resultat r = attendre(premiere, "1\n1\nDubois\nLyon\nArt\n");
        EXPECT_EQ(r.statut, 0) << r.erreurs;
        ASSERT_TRUE(t.attendre("part2.don est libre : on continue.\nMenu :")) << t.ecran();
        t.taper("1 1 Dubois Brest Art");
        ASSERT_TRUE(t.termine()) << t.ecran();
    }
    const std::string f = lire(d / "part2.don");
    EXPECT_NE(f.find("\nBrest\nArt\n0\n0\n"), std::string::npos) << f;
    EXPECT_NE(f.find("\nLyon\nArt\n0\n0\n"), std::string::npos) << f;

    if (std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "bash absent";
    Processus tenante = demarrer(d);
    ASSERT_TRUE(lireJusqua(tenante, "(2) Affichage Candidature"));
    // Un shell qui tient les travaux : Ctrl-C n'arrête que le programme.
    Terminal t(d, "", "", true);
    ASSERT_TRUE(t.attendre("En attente qu'elle le rende")) << t.ecran();
    t.touches("C-c");
    ASSERT_TRUE(t.termineAuShell(130)) << t.ecran();
    EXPECT_EQ(attendre(tenante, "3\n").statut, 0);
    EXPECT_EQ(lire(d / "part2.don"), f);
}

}  // namespace
