// SPDX-License-Identifier: GPL-3.0-or-later
// Un vrai terminal, sous tmux : chaque question est à l'écran avant que le
// programme n'attende la réponse, y compris la dernière ligne du menu de
// gestion, qui n'a pas de fin de ligne.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>
#include <vector>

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
    ASSERT_TRUE(t.taperNouveau("Brest")) << t.ecran();
    ASSERT_TRUE(t.attendre("Saisir le choix du departement d'étude")) << t.ecran();
    ASSERT_TRUE(t.taperNouveau("Art")) << t.ecran();
    ASSERT_TRUE(t.termine()) << t.ecran();
    EXPECT_NE(t.ecran().find("Brest \nArt \n0 \n0 \n"), std::string::npos) << t.ecran();
    EXPECT_NE(lire(d / "part2.don").find("2\nBrest\nArt\n0\n0\nNice\nChimie\n"), std::string::npos);
}

const fs::path gestion = fs::path(SCENARIOS) / "ajout_en_tete_codes_zero" / "part2.don";

// Au terminal, les réponses s'éditent (une faute corrigée aux flèches) et une
// ligne entière est une seule réponse, blancs compris, entre guillemets ou
// non : « Génie civil » est un département ; une ville, un mot dans le
// fichier, n'en prend pas (« Le Mans » est redemandé, jamais coupé en deux
// réponses) ; le nombre qui commence une ligne au menu y est la seule
// réponse, le reste de la ligne ne sert à rien d'autre.
TEST(AuTerminal, UneLigneEntiereEstUneReponse) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierNeuf();
    fs::copy_file(gestion, d / "part2.don");
    const std::string avant = lire(d / "part2.don");
    {
        Terminal t(d);
        ASSERT_TRUE(t.attendre("(2) Affichage Candidature")) << t.ecran();
        t.taper("1 2 Dubois");
        ASSERT_TRUE(t.attendre("(3) Supprimer une Candidature")) << t.ecran();
        t.taper("1");
        ASSERT_TRUE(t.attendre("Veuillez renseigner votre nom d'étudiant")) << t.ecran();
        EXPECT_EQ(t.ecran().find("Saisir le choix de la ville"), std::string::npos) << t.ecran();
        t.ecrireSansEntree("Dubios");
        t.touches("Left Left BSpace Right");
        t.taper("i");
        ASSERT_TRUE(t.attendre("Saisir le choix de la ville")) << t.ecran();
        t.taper("\"Le Havre\"");
        ASSERT_TRUE(t.attendre("une ville s'écrit en un seul mot veuillez saisir à nouveau")) << t.ecran();
        t.taper("Le Mans");
        ASSERT_TRUE(t.attendre("une ville s'écrit en un seul mot veuillez saisir à nouveau\nLe Mans\nune ville"))
            << t.ecran();
        EXPECT_EQ(t.ecran().find("Saisir le choix du departement d'étude"), std::string::npos) << t.ecran();
        EXPECT_TRUE(lire(d / "part2.don") == avant);
        ASSERT_TRUE(t.taperNouveau("Brest")) << t.ecran();
        ASSERT_TRUE(t.attendre("Saisir le choix du departement d'étude")) << t.ecran();
        ASSERT_TRUE(t.taperNouveau("Arts du spectacle")) << t.ecran();
        ASSERT_TRUE(t.termine()) << t.ecran();
    }
    EXPECT_NE(lire(d / "part2.don").find("\nBrest\nArts du spectacle\n0\n0\n"), std::string::npos)
        << lire(d / "part2.don");
    // La liste de cette ville et de ce département, tapés sans guillemets,
    // puis entre guillemets.
    for (const char* departement : {"Arts du spectacle", "  \"Arts du spectacle\"  "}) {
        Terminal t(d);
        ASSERT_TRUE(t.attendre("(2) Affichage Candidature")) << t.ecran();
        t.taperChacune({"2", "Brest", departement});
        ASSERT_TRUE(t.termine()) << t.ecran();
        EXPECT_NE(t.ecran().find("Dubois\n"), std::string::npos) << departement << "\n" << t.ecran();
    }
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
        {"1 1 Dubois Brest", "Garder « Brest » (o/N)"},
        {"1 1 Dubois Brest o", "Saisir le choix du departement d'étude"},
        {"1 2 Dubois", "Entrer le nom du departement de l candidature concernée"},
        {"1 3 Dubois 1", "Supprimer ce choix ? (o/N)"},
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
        // Une réponse par ligne, comme au terminal.
        std::istringstream reponses(c.reponses);
        for (std::string r; reponses >> r;) t.taper(r);
        ASSERT_TRUE(t.attendre(c.question)) << c.reponses << "\n" << t.ecran();
        // Le fichier verrou de l'exécution, qui l'efface en s'arrêtant.
        EXPECT_EQ(contenuDuDossier(d), "part2.don\npart2.don.verrou\n") << c.reponses;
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
    // Ctrl-Z vide ce que le terminal n'a pas encore donné au programme :
    // « Ni » d'abord à l'écran, lu par readline.
    t.ecrireSansEntree("Ni");
    ASSERT_TRUE(t.attendre(question + "\nNi")) << t.ecran();
    t.touches("C-z");
    ASSERT_TRUE(t.attendre("Stopped")) << t.ecran();
    t.taper("fg");
    ASSERT_TRUE(t.attendre("> fg\n")) << t.ecran();
    // La question et « Ni » une seconde fois, redessinées après la reprise.
    ASSERT_TRUE(attendreQue([&] { return fois(t.ecran(), question + "\nNi") == 2; }, 120)) << t.ecran();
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
        t.taperChacune({"1", "7"});
        ASSERT_TRUE(t.attendre("Erreur de saisie veuillez refaire votre choix ! \nMenu : ")) << t.ecran();
        t.taperChacune({"1", "Zola"});
        ASSERT_TRUE(t.attendre("3 étudiants s'appellent Zola")) << t.ecran();
        const std::string repere = memeNumero ? "  3  " : "  23  ";
        EXPECT_NE(t.ecran().find(repere + "Paul  12.00 12.00 13.00 14.00  Paris Droit"), std::string::npos)
            << t.ecran();
        // Un numéro qui n'est pas dans la liste est dit avant d'être redemandé.
        if (memeNumero) {
            ASSERT_TRUE(t.attendre("Position de l'étudiant dans la liste : ")) << t.ecran();
            t.taper("9");
            ASSERT_TRUE(t.attendre("9 n'est pas dans la liste.\nPosition de l'étudiant dans la liste : ")) << t.ecran();
            t.taper("3");
        } else {
            ASSERT_TRUE(t.attendre("Numéro de l'étudiant : ")) << t.ecran();
            t.taper("99");
            ASSERT_TRUE(t.attendre("99 n'est pas dans la liste.\nNuméro de l'étudiant : ")) << t.ecran();
            t.taper("23");
        }
        ASSERT_TRUE(t.attendre("Saisir le choix de la ville")) << t.ecran();
        ASSERT_TRUE(t.taperNouveau("Brest") && t.taperNouveau("Art")) << t.ecran();
        ASSERT_TRUE(t.termine()) << t.ecran();
        const std::string f = lire(d / "part2.don");
        EXPECT_NE(f.find("23\nZola\nPaul\n12.00\t 12.00\t 13.00\t 14.00\n2\nBrest\nArt\n0\n0\nParis\nDroit\n"),
                  std::string::npos)
            << f;
    }
}

// Des chiffres seuls à la question du nom : l'étudiant de ce numéro ; un
// numéro que personne n'a est dit et redemandé ; deux étudiants du même
// numéro sont listés comme des homonymes.
TEST(AuTerminal, UnNumeroMeneASonEtudiant) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierNeuf();
    ecrire(
        d / "part2.don",
        "3\n22\nBlanc\nLéa\n11.00\t 11.00\t 11.00\t 11.00\n0\n30\nCarré\nMax\n12.00\t 12.00\t 12.00\t 12.00\n1\nParis\n"
        "Droit\n1\n1\n22\nZola\nJeanne\n11.00\t 12.00\t 13.00\t 14.00\n0\n");
    {
        Terminal t(d);
        ASSERT_TRUE(t.attendre("(2) Affichage Candidature")) << t.ecran();
        t.taperChacune({"1", "1", "404"});
        ASSERT_TRUE(t.attendre("Aucun étudiant n'a le numéro 404.\nVeuillez renseigner votre nom d'étudiant"))
            << t.ecran();
        t.taper("30");
        ASSERT_TRUE(t.attendre("Saisir le choix de la ville")) << t.ecran();
        t.taperChacune({"Paris", "Droit"});
        ASSERT_TRUE(t.termine()) << t.ecran();
    }
    EXPECT_NE(lire(d / "part2.don").find("30\nCarré\nMax\n12.00\t 12.00\t 12.00\t 12.00\n2\nParis\nDroit\n0\n0\n"),
              std::string::npos)
        << lire(d / "part2.don");
    Terminal t(d);
    ASSERT_TRUE(t.attendre("(2) Affichage Candidature")) << t.ecran();
    t.taperChacune({"1", "1", "22"});
    ASSERT_TRUE(t.attendre("2 étudiants ont le numéro 22 : tapez la position du vôtre")) << t.ecran();
    EXPECT_NE(t.ecran().find("  1  Blanc  Léa  11.00"), std::string::npos) << t.ecran();
    EXPECT_NE(t.ecran().find("  2  Zola  Jeanne  11.00"), std::string::npos) << t.ecran();
    t.taper("2");
    ASSERT_TRUE(t.attendre("Saisir le choix de la ville")) << t.ecran();
    t.taperChacune({"Paris", "Droit"});
    ASSERT_TRUE(t.termine()) << t.ecran();
    EXPECT_NE(lire(d / "part2.don").find("22\nZola\nJeanne\n11.00\t 12.00\t 13.00\t 14.00\n1\nParis\nDroit\n0\n0\n"),
              std::string::npos)
        << lire(d / "part2.don");
}

// Deux choix d'un même département : au terminal, chacun se désigne par sa
// place dans la liste montrée ; le département seul, qui en désigne deux,
// est redemandé ; le second se modifie, puis se supprime après confirmation
// (non d'abord : rien n'est supprimé, la question revient).
TEST(AuTerminal, LeSecondDeDeuxChoixEgauxParSaPlace) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierNeuf();
    ecrire(d / "part2.don",
           "1\n7\nMartin\nJean\n10.00\t 10.00\t 10.00\t 10.00\n3\nParis\nDroit\n3\n3\nLyon\nGénie "
           "civil\n1\n1\nNantes\nGénie "
           "civil\n2\n2\n");
    {
        Terminal t(d);
        ASSERT_TRUE(t.attendre("(2) Affichage Candidature")) << t.ecran();
        t.taperChacune({"1", "2", "Martin"});
        ASSERT_TRUE(t.attendre("Ses choix :\n  1  Paris  Droit\n  2  Lyon  Génie civil\n  3  Nantes  Génie civil\n"))
            << t.ecran();
        t.taper("Génie civil");
        ASSERT_TRUE(t.attendre("2 choix sont en Génie civil : tapez le numéro du vôtre dans la liste.")) << t.ecran();
        t.taper("3");
        ASSERT_TRUE(t.attendre("Saisir le choix de la ville")) << t.ecran();
        t.taperChacune({"Paris", "Génie civil"});
        ASSERT_TRUE(t.termine()) << t.ecran();
    }
    std::string f = lire(d / "part2.don");
    EXPECT_NE(f.find("\nParis\nDroit\n3\n3\nLyon\nGénie civil\n1\n1\nParis\nGénie civil\n0\n0\n"), std::string::npos)
        << f;
    Terminal t(d);
    ASSERT_TRUE(t.attendre("(2) Affichage Candidature")) << t.ecran();
    t.taperChacune({"1", "3", "Martin", "3"});
    ASSERT_TRUE(t.attendre("  Paris  Génie civil\nSupprimer ce choix ? (o/N) ")) << t.ecran();
    t.taper("n");
    ASSERT_TRUE(t.attendre("Rien n'est supprimé.\nSes choix :")) << t.ecran();
    t.taper("3");
    ASSERT_TRUE(attendreQue([&] { return fois(t.ecran(), "Supprimer ce choix ? (o/N) ") == 2; }, 60)) << t.ecran();
    t.taper("o");
    ASSERT_TRUE(t.termine()) << t.ecran();
    f = lire(d / "part2.don");
    EXPECT_NE(f.find("\n2\nParis\nDroit\n3\n3\nLyon\nGénie civil\n1\n1\n"), std::string::npos) << f;
}

// Une ville ou un département qu'aucun étudiant n'a encore est montré avec
// les trois plus proches et confirmé : refusé (Entrée), la question revient,
// rien n'est gardé ; retapé juste, il est pris sans question.
TEST(AuTerminal, UneValeurNouvelleEstConfirmee) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierNeuf();
    fs::copy_file(fs::path(SCENARIOS) / "exemple_quitter" / "part2.don", d / "part2.don");
    Terminal t(d);
    ASSERT_TRUE(t.attendre("(2) Affichage Candidature")) << t.ecran();
    t.taperChacune({"1", "1", "Dubois", "Lille", "Informatqiue"});
    ASSERT_TRUE(t.attendre("Nouveau département « Informatqiue » ? Départements proches : Informatique, "))
        << t.ecran();
    ASSERT_TRUE(t.attendre(".\nGarder « Informatqiue » (o/N) ")) << t.ecran();
    t.taper("");
    ASSERT_TRUE(t.attendre("(o/N) \nSaisir le choix du departement d'étude")) << t.ecran();
    t.taper("Informatique");
    ASSERT_TRUE(t.termine()) << t.ecran();
    const std::string f = lire(d / "part2.don");
    EXPECT_EQ(f.find("Informatqiue"), std::string::npos) << f;
    EXPECT_NE(f.find("\nLille\nInformatique\n0\n0\n"), std::string::npos) << f;
}

// Tab complète à partir des données, sans casse ni accents, sans jamais ôter
// ni changer ce qui est tapé : « Élu » donne « Éluard » à la question du nom,
// « Gé » donne « Génie civil » (toute la ligne) à celle du département ; un
// nom inconnu tapé en minuscules reçoit les noms proches avant le message du
// système.
TEST(AuTerminal, CompletionEtNomsProches) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierNeuf();
    fs::copy_file(fs::path(SCENARIOS) / "exemple_quitter" / "part2.don", d / "part2.don");
    Terminal t(d);
    ASSERT_TRUE(t.attendre("(2) Affichage Candidature")) << t.ecran();
    t.taperChacune({"1", "1", "martin"});
    ASSERT_TRUE(t.attendre("Noms proches : Martin\nnom inconnu veuillez saisir à nouveau")) << t.ecran();
    t.ecrireSansEntree("Élu");
    t.touches("Tab");
    ASSERT_TRUE(t.attendre("\nÉluard")) << t.ecran();
    t.taper("");
    ASSERT_TRUE(t.attendre("Saisir le choix de la ville")) << t.ecran();
    ASSERT_TRUE(t.taperNouveau("Brest")) << t.ecran();
    ASSERT_TRUE(t.attendre("Saisir le choix du departement d'étude")) << t.ecran();
    t.ecrireSansEntree("Gé");
    t.touches("Tab");
    ASSERT_TRUE(t.attendre("\nGénie civil")) << t.ecran();
    t.taper("");
    ASSERT_TRUE(t.termine()) << t.ecran();
    EXPECT_NE(lire(d / "part2.don").find("Éluard\nPaul\n11.00\t 13.75\t 9.50\t 12.00\n2\nBrest\nGénie civil\n0\n0\n"),
              std::string::npos)
        << lire(d / "part2.don");
}

// Tab n'ôte ni ne change rien de ce qui est tapé, quelles que soient la casse
// et les accents des valeurs : quand elles ne s'accordent qu'une fois pliées,
// la ligne reste telle quelle et un second Tab les montre ; une réponse est
// toute la ligne (« histoire d » ne se complète pas en « histoire Droit ») ;
// une seule valeur qui prolonge ce qui est tapé le complète ; une longue
// liste est annoncée en français.
TEST(AuTerminal, TabNeFaitQuAjouter) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierNeuf();
    std::vector<std::pair<std::string, std::string>> etudiants = {{"Gérard", "Histoire de l'art"},
                                                                  {"GÉRARD", "Histoire des arts"},
                                                                  {"Gérald", "Droit"},
                                                                  {"Lefèvre", "Droit"},
                                                                  {"Lefebvre", "Droit"},
                                                                  {"LEFEVRE", "Droit"}};
    for (int i = 0; i < 120; ++i) etudiants.emplace_back("Nom" + std::to_string(1000 + i), "Droit");
    std::sort(etudiants.begin(), etudiants.end());
    std::string f = std::to_string(etudiants.size()) + "\n";
    int numero = 1;
    for (const auto& [nom, departement] : etudiants)
        f += std::to_string(numero++) + "\n" + nom + "\nAnne\n10.00\t 10.00\t 10.00\t 10.00\n1\nParis\n" + departement +
             "\n1\n1\n";
    ecrire(d / "part2.don", f);
    Terminal t(d);
    ASSERT_TRUE(t.attendre("(2) Affichage Candidature")) << t.ecran();
    t.taperChacune({"1", "1"});
    ASSERT_TRUE(t.attendre("Veuillez renseigner votre nom d'étudiant")) << t.ecran();
    // La dernière ligne non vide de l'écran : la réponse en cours.
    const auto ligneEnCours = [&] {
        const std::string e = t.ecran();
        const std::size_t fin = e.find_last_not_of("\n ");
        const std::size_t debut = e.rfind('\n', fin);
        return e.substr(debut == std::string::npos ? 0 : debut + 1,
                        fin - (debut == std::string::npos ? 0 : debut + 1) + 1);
    };
    for (const std::string tape : {"Gér", "Lefe"}) {
        t.ecrireSansEntree(tape);
        t.touches("Tab");
        ASSERT_TRUE(attendreQue([&] { return ligneEnCours() == tape; }, 120)) << tape << "\n" << t.ecran();
        t.touches("Tab");
        ASSERT_TRUE(t.attendre(tape == "Gér" ? "GÉRARD" : "LEFEVRE")) << t.ecran();
        const std::string e = t.ecran();
        for (const char* valeur : tape == "Gér" ? std::vector<const char*>{"Gérald", "Gérard"}
                                                : std::vector<const char*>{"Lefebvre", "Lefèvre"})
            EXPECT_NE(e.find(valeur), std::string::npos) << valeur << "\n" << e;
        EXPECT_EQ(ligneEnCours(), tape) << e;
        t.touches("C-u");
    }
    // Une seule qui prolonge ce qui est tapé : elle le complète.
    t.ecrireSansEntree("Lefeb");
    t.touches("Tab");
    ASSERT_TRUE(attendreQue([&] { return ligneEnCours() == "Lefebvre"; }, 120)) << t.ecran();
    t.touches("C-u");
    // Plus de cent : la question d'abord, en français.
    t.ecrireSansEntree("Nom1");
    t.touches("Tab Tab");
    ASSERT_TRUE(t.attendre("Afficher les 120 possibilités ? (o/n)")) << t.ecran();
    t.touches("n");
    t.touches("C-u");
    t.taper("Gérard");
    ASSERT_TRUE(t.attendre("Saisir le choix de la ville")) << t.ecran();
    t.taper("Paris");
    ASSERT_TRUE(t.attendre("Saisir le choix du departement d'étude")) << t.ecran();
    t.ecrireSansEntree("histoire d");
    t.touches("Tab");
    ASSERT_TRUE(attendreQue([&] { return ligneEnCours() == "histoire d"; }, 120)) << t.ecran();
    t.touches("Tab");
    ASSERT_TRUE(t.attendre("Histoire des arts")) << t.ecran();
    EXPECT_EQ(t.ecran().find("histoire Droit"), std::string::npos) << t.ecran();
    ASSERT_TRUE(attendreQue([&] { return ligneEnCours() == "histoire d"; }, 120)) << t.ecran();
    t.touches("C-u");
    t.ecrireSansEntree("Histoire des");
    t.touches("Tab");
    ASSERT_TRUE(attendreQue([&] { return ligneEnCours() == "Histoire des arts"; }, 120)) << t.ecran();
    t.taper("");
    ASSERT_TRUE(t.termine()) << t.ecran();
    EXPECT_NE(lire(d / "part2.don").find("\nParis\nHistoire des arts\n0\n0\n"), std::string::npos);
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
    t.taperChacune({"1", "1", "Dubois"});
    ASSERT_TRUE(t.taperNouveau("Brest") && t.taperNouveau("Art")) << t.ecran();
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
        // Des touches frappées pendant l'attente ne deviennent pas des réponses.
        t.taperChacune({"1", "7", "1"});
        const Resultat r = attendre(premiere, "1\n1\nDubois\nLyon\nArt\n");
        EXPECT_EQ(r.statut, 0) << r.erreurs;
        ASSERT_TRUE(
            t.attendre("part2.don est libre : on continue.\nCe qui a été tapé pendant l'attente est oublié.\nMenu :"))
            << t.ecran();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(t.ecran().find("Erreur de saisie"), std::string::npos) << t.ecran();
        EXPECT_EQ(t.ecran().find("(1) Ajouter une Candidature"), std::string::npos) << t.ecran();
        t.taperChacune({"1", "1", "Dubois"});
        ASSERT_TRUE(t.taperNouveau("Brest")) << t.ecran();
        t.taper("Art");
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
