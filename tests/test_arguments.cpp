// SPDX-License-Identifier: GPL-3.0-or-later
// La ligne de commande : l'aide, la version, ou une erreur ; dans aucun cas le
// fichier de données n'est ouvert, verrouillé ou réécrit.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "execution.h"

namespace {

// One row of the table: an argument list and what it must produce. The two texts are judged
// differently: erreurs is compared whole, while debutSortie is only a prefix, unless it is empty,
// in which case the standard output must be empty too.
struct CasArguments {
    const char* nom;
    std::vector<std::string> arguments;
    int statut;
    std::string debutSortie;  // ce par quoi la sortie standard commence
    std::string erreurs;      // la sortie d'erreur, entière
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// CasArguments. Without it, a failure would show the bytes of the struct instead of the case name.
void PrintTo(const CasArguments& c, std::ostream* os) { *os << c.nom; }

// The final newline is part of the text because the whole error output is compared with it.
const std::string inconnu(const std::string& a) {
    return "candidatures : argument inconnu « " + a + " » ; candidatures --help dit comment s'en servir\n";
}

// The instantiation below registers these cases as LigneDeCommande/Arguments. The plain
// TEST(Arguments, ...) cases, which have no fixture, therefore form a suite of their own and do
// not clash with this one.
class Arguments : public testing::TestWithParam<CasArguments> {};

TEST_P(Arguments, FichierPasOuvert) {
    const CasArguments& c = GetParam();
    const fs::path d = dossierNeuf();
    // The copy and the first stat come before the watch is placed, so the test's own accesses
    // queue no event.
    fs::copy_file(fs::path(SCENARIOS) / "exemple_quitter" / "part2.don", d / "part2.don");
    struct stat avant;
    ASSERT_EQ(stat((d / "part2.don").c_str(), &avant), 0);
    // Le noyau dit toute ouverture d'un fichier du dossier, même en lecture.
    const int surveillance = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(surveillance, 0);
    // A file created beside part2.don counts as well, so even a lock file deleted before the
    // program ends leaves its trace in the queue.
    ASSERT_GE(inotify_add_watch(surveillance, d.c_str(), IN_OPEN | IN_CREATE | IN_MODIFY | IN_ATTRIB), 0);
    Lancement comment;
    comment.arguments = c.arguments;

    // In the dialogue, the answer 3 quits. A command line that started it by mistake would thus
    // end by itself, and the checks below would report it.
    const Resultat r = executer(d, "3\n", comment);

    EXPECT_EQ(r.statut, c.statut);
    EXPECT_EQ(r.sortie.substr(0, c.debutSortie.size()), c.debutSortie) << r.sortie;
    // An empty prefix matches the beginning of any output, so the error cases need this second
    // check to require a silent standard output.
    if (c.debutSortie.empty()) {
        EXPECT_EQ(r.sortie, "");
    }
    EXPECT_EQ(r.erreurs, c.erreurs);
    char evenements[4096];
    // The descriptor is non-blocking: with no event queued, read returns -1 at once, and one event
    // is enough to make the result positive. This must stay ahead of the calls to lire below,
    // which open part2.don themselves.
    EXPECT_LT(read(surveillance, evenements, sizeof evenements), 0) << "le dossier de données a été touché";
    (void)close(surveillance);
    struct stat apres;
    ASSERT_EQ(stat((d / "part2.don").c_str(), &apres), 0);
    // A file replaced by renaming another over it gets a new inode; a file rewritten in place
    // keeps its inode but changes its modification time. Hence the two comparisons.
    EXPECT_EQ(apres.st_ino, avant.st_ino);
    EXPECT_EQ(apres.st_mtim.tv_nsec, avant.st_mtim.tv_nsec);
    EXPECT_EQ(lire(d / "part2.don"), lire(fs::path(SCENARIOS) / "exemple_quitter" / "part2.don"));
    EXPECT_EQ(contenuDuDossier(d), "part2.don\n");
}

// Help and version give status 0 on the standard output; a refused command line gives 2 and writes
// only to the error output. Help followed by a stray argument is refused, and the message names
// that argument (« Lyon »). For --format=xls it names the value alone. In AideApresLeFichier,
// autre.don does not exist in the folder, yet help still succeeds. The names become part of the
// test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    LigneDeCommande, Arguments,
    testing::Values(
        CasArguments{"Aide", {"--help"}, 0, "usage : candidatures [--simple] [-f FICHIER]\n", ""},
        CasArguments{"AideCourte", {"-h"}, 0, "usage : candidatures [--simple] [-f FICHIER]\n", ""},
        CasArguments{"Version",
                     {"--version"},
                     0,
                     "candidatures " CANDIDATURES_VERSION "\nCopyright (C) 2026 les auteurs de candidatures",
                     ""},
        CasArguments{"OptionInconnue", {"--liste"}, 2, "", inconnu("--liste")},
        CasArguments{"ArgumentEnTrop", {"part2.don"}, 2, "", inconnu("part2.don")},
        CasArguments{"AideSuivieDUnArgument", {"--help", "Lyon"}, 2, "", inconnu("Lyon")},
        CasArguments{"AideDUneCommande",
                     {"exporter", "--help"},
                     0,
                     "usage : candidatures exporter [--ville VILLE] [--departement DEPARTEMENT] "
                     "[--seulement] [--rang K] [--sans-choix] "
                     "[--trier maths|francais|anglais|specialite|moyenne] [--moyenne] "
                     "[--format tableur|csv|xlsx] [--sortie FICHIER] [-f FICHIER]\n",
                     ""},
        CasArguments{"AideApresLeFichier",
                     {"-f", "autre.don", "chercher", "--help"},
                     0,
                     "usage : candidatures chercher [--ville VILLE]",
                     ""},
        CasArguments{"AideDuDialogueApresLeFichier",
                     {"--fichier=part2.don", "-h"},
                     0,
                     "usage : candidatures [--simple] [-f FICHIER]\n",
                     ""},
        CasArguments{"FichierSansNom",
                     {"chercher", "x", "-f"},
                     2,
                     "",
                     "candidatures : l'option --fichier attend une valeur ; candidatures --help dit "
                     "comment s'en servir\n"},
        CasArguments{"FichierAuNomVide",
                     {"--fichier="},
                     2,
                     "",
                     "candidatures : l'option --fichier attend une valeur ; candidatures --help dit "
                     "comment s'en servir\n"},
        CasArguments{"FichierEtArgumentEnTrop", {"-f", "part2.don", "Lyon"}, 2, "", inconnu("Lyon")},
        CasArguments{"FormatInconnu", {"exporter", "--format=xls"}, 2, "", inconnu("xls")},
        CasArguments{"OptionSansValeur",
                     {"exporter", "--ville"},
                     2,
                     "",
                     "candidatures : l'option --ville attend une valeur ; candidatures --help dit comment "
                     "s'en servir\n"},
        CasArguments{"OptionDUneAutreCommande", {"chercher", "--format", "csv"}, 2, "", inconnu("--format")},
        CasArguments{"TexteManquant",
                     {"chercher", "--"},
                     2,
                     "",
                     "candidatures : candidatures chercher attend TEXTE... ; candidatures chercher --help "
                     "dit comment s'en servir\n"}),
    [](const testing::TestParamInfo<CasArguments>& i) { return std::string(i.param.nom); });

// --version à la façon GNU : nom et version, copyright, licence, pas de
// garantie, où signaler les bogues (une adresse).
TEST(Arguments, LaVersionDitCopyrightLicenceGarantieEtBogues) {
    Lancement comment;
    comment.arguments = {"--version"};
    const Resultat r = executer(dossierNeuf(), "", comment);
    ASSERT_EQ(r.statut, 0);
    std::istringstream lignes(r.sortie);
    std::vector<std::string> l;
    // getline drops the newlines, so the one that ends the text does not count as an eighth line.
    for (std::string x; std::getline(lignes, x);) l.push_back(x);
    // An assertion, not an expectation: the indexes below go up to 6 and would read past the end
    // of a shorter list.
    ASSERT_EQ(l.size(), 7u) << r.sortie;
    EXPECT_EQ(l[0], "candidatures " CANDIDATURES_VERSION);
    EXPECT_EQ(l[1].rfind("Copyright (C) ", 0), 0u) << l[1];
    EXPECT_NE(l[2].find("GPLv3+"), std::string::npos) << l[2];
    EXPECT_NE(l[4].find("AUCUNE GARANTIE"), std::string::npos) << l[4];
    EXPECT_EQ(l[5], "");
    // The prefix is tested first: once it holds, the line has more than two characters and the
    // substr that reads its ending cannot throw.
    EXPECT_TRUE(l[6].rfind("Signalez les bogues à <", 0) == 0 && l[6].find('@') != std::string::npos &&
                l[6].substr(l[6].size() - 2) == ">.")
        << l[6];
}

TEST(Arguments, LAideDitLesCodesDeSortieEtOuEstLeManuel) {
    Lancement comment;
    comment.arguments = {"--help"};
    const Resultat r = executer(dossierNeuf(), "", comment);
    // Each piece is sought anywhere in the text, so the wording around it may change freely.
    for (const char* morceau : {"part2.don", "128+signal", "255", "man candidatures"})
        EXPECT_NE(r.sortie.find(morceau), std::string::npos) << morceau;
}

// The folder that holds docs must stay two levels above the scenarios.
const fs::path MANUELS = fs::path(SCENARIOS) / ".." / ".." / "docs";

// Le synopsis écrit dans la source du manuel (le français ; l'anglais en est
// traduit) est celui que la table de la ligne de commande donne : une option
// ajoutée à la table sans le manuel se voit ici (installer ne lance pas le
// programme pour le refaire).
TEST(Arguments, LeSynopsisDuManuelEstCeluiDeLaTable) {
    Lancement comment;
    comment.arguments = {"--synopsis-du-manuel"};
    const Resultat r = executer(dossierNeuf(), "", comment);
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    const std::string manuel = lire(MANUELS / "candidatures.fr.1.in");
    const std::size_t debut = manuel.find(".SH SYNOPSIS\n");
    ASSERT_NE(debut, std::string::npos);
    const std::size_t apres = debut + std::string(".SH SYNOPSIS\n").size();
    // If no section follows, fin is npos and the count passed to substr is larger than what
    // remains; substr then stops at the end of the text. The comparison is exact, final newline
    // included.
    const std::size_t fin = manuel.find(".SH ", apres);
    EXPECT_EQ(manuel.substr(apres, fin - apres), r.sortie)
        << "docs/candidatures.fr.1.in : remplacer le synopsis par la sortie de candidatures --synopsis-du-manuel";
}

// Les codes « N » d'une liste : ceux de l'aide (« Codes de sortie : », une
// ligne « ␣␣N  … » chacun) ou du manuel (« .B N » après « .TP »).
std::vector<std::string> codesDeLAide(const std::string& aide) {
    std::vector<std::string> codes;
    // If the title is missing, find gives npos and substr throws std::out_of_range, which fails
    // the test. The title line itself is not indented, so the loop skips it.
    std::istringstream lignes(aide.substr(aide.find("Codes de sortie :")));
    // For a line beginning « ␣␣128+signal␣ », the next space is at 12, so 12 - 2 = 10 characters
    // are kept: « 128+signal ». A third space marks a continuation line. The reading goes on to
    // the end of the help, so any later line indented by exactly two spaces would be taken for a
    // code.
    for (std::string ligne; std::getline(lignes, ligne);)
        if (ligne.size() > 2 && ligne.rfind("  ", 0) == 0 && ligne[2] != ' ')
            codes.push_back(ligne.substr(2, ligne.find(' ', 2) - 2));
    return codes;
}

std::vector<std::string> codesDuManuel(const std::string& section) {
    std::vector<std::string> codes;
    std::istringstream lignes(section);
    // avant is updated after the body has run, so it holds the previous line. A « .B » that does
    // not directly follow « .TP » is ordinary bold text and is left out.
    for (std::string ligne, avant; std::getline(lignes, ligne); avant = ligne)
        if (avant == ".TP" && ligne.rfind(".B ", 0) == 0) codes.push_back(ligne.substr(3));
    return codes;
}

// Chaque statut qu'une commande peut rendre (commun/statuts.h) est dans son
// aide et dans sa partie du manuel (« CODE DE SORTIE »), et rien d'autre.
TEST(Arguments, ChaqueStatutEstDansLAideEtLeManuel) {
    const std::string manuel = lire(MANUELS / "candidatures.fr.1.in");
    const std::size_t debut = manuel.find(".SH \"CODE DE SORTIE\"");
    ASSERT_NE(debut, std::string::npos);
    // The search for the next section starts at debut + 1, otherwise it would find this section's
    // own title again.
    const std::string section = manuel.substr(debut, manuel.find(".SH ", debut + 1) - debut);
    // Cuts one part out of the section. An empty title gives what precedes the first « .SS »,
    // where the codes of the dialogue are; any other title must match the rest of its « .SS » line
    // exactly, quotes included. An unknown title makes substr throw.
    const auto partie = [&](const std::string& titre) {
        const std::size_t d = titre.empty() ? 0 : section.find(".SS " + titre + "\n");
        const std::size_t f = section.find(".SS ", d + 1);
        return section.substr(d, f == std::string::npos ? std::string::npos : f - d);
    };
    // Vectors are compared element by element, so the help and the manual must list these codes in
    // this very order, without repeats.
    const std::vector<std::string> dialogue = {"0", "1", "2", "4", "128+signal", "255"},
                                   lectures = {"0", "1", "2", "3", "255"},
                                   bureau = {"0", "1", "2", "3", "4", "128+signal", "255"};
    // codes is a reference to one of the lists above, which must therefore outlive the table. The
    // three reading commands share one list and one part of the manual.
    const struct {
        std::vector<std::string> arguments;
        std::string partie;
        const std::vector<std::string>& codes;
    } cas[] = {
        {{"--help"}, "", dialogue},
        {{"chercher", "--help"}, "\"chercher, exporter, statistiques\"", lectures},
        {{"exporter", "--help"}, "\"chercher, exporter, statistiques\"", lectures},
        {{"statistiques", "--help"}, "\"chercher, exporter, statistiques\"", lectures},
        {{"bureau", "--help"}, "bureau", bureau},
    };
    for (const auto& c : cas) {
        Lancement comment;
        comment.arguments = c.arguments;
        const Resultat r = executer(dossierNeuf(), "", comment);
        // Stops the whole test, because the text of a failed run has no list to read; the
        // expectations below let the remaining commands be checked.
        ASSERT_EQ(r.statut, 0) << c.arguments[0];
        EXPECT_EQ(codesDeLAide(r.sortie), c.codes) << c.arguments[0] << " --help :\n" << r.sortie;
        EXPECT_EQ(codesDuManuel(partie(c.partie)), c.codes) << c.arguments[0] << " : " << partie(c.partie);
    }
}

// Le bureau dont la sortie ne peut s'écrire le dit, avec sa cause, et rend
// un statut que son aide liste.
TEST(Arguments, UnBureauQuiNePeutEcrireSaSortieLeDit) {
    // Every write to /dev/full fails as if the disk were full. The session picks student 3 and
    // changes the grades, so it does have a report to print.
    const fs::path d = dossierAvecLeFichier("1\n3\nZola\nÉmile\n12.50\t 13.00\t 14.00\t 15.25\n0\n");
    Lancement comment;
    comment.arguments = {"bureau"};
    comment.sortieVers = "/dev/full";
    const Resultat r = executer(d, "3\nnotes 1 2 3 4\n", comment);
    EXPECT_EQ(r.statut, 3);
    EXPECT_EQ(r.erreurs, "candidatures : la sortie n'a pas pu être écrite en entier : disque plein\n");
}

// L'aide ou la version qui ne peut s'écrire le dit, avec sa cause.
TEST(Arguments, UneAideQuiNePeutSEcrireLeDit) {
    // The same cause and the same message as for the bureau, but with status 1 instead of 3.
    for (const char* a : {"--help", "--version"}) {
        Lancement comment;
        comment.arguments = {a};
        comment.sortieVers = "/dev/full";
        const Resultat r = executer(dossierNeuf(), "", comment);
        EXPECT_EQ(r.statut, 1) << a;
        EXPECT_EQ(r.erreurs, "candidatures : la sortie n'a pas pu être écrite en entier : disque plein\n") << a;
    }
}

// Le générateur de fichiers : son aide, et une erreur plutôt qu'un fichier de
// 0 candidat pour un argument qui n'est pas un nombre.
TEST(Generateur, AideEtArgumentsFaux) {
    const std::string generer = std::string(GENERER) + " ";
    // The command goes through the shell, which splits args at the spaces: « 10 graine » makes two
    // arguments and an empty string makes none. If the program cannot be found, the shell gives
    // 127, which matches none of the expected values.
    const auto statut = [&](const std::string& args) {
        return WEXITSTATUS(std::system((generer + args + " >/dev/null 2>&1").c_str()));
    };
    EXPECT_EQ(statut("--help"), 0);
    EXPECT_EQ(statut("abc"), 2);
    // Digits at the start are not enough: the whole argument must be a number. The same holds for
    // the optional second one, refused as « graine » and accepted as 7.
    EXPECT_EQ(statut("12x"), 2);
    EXPECT_EQ(statut("-5"), 2);
    EXPECT_EQ(statut("10 graine"), 2);
    EXPECT_EQ(statut(""), 2);
    EXPECT_EQ(statut("10 7"), 0);
}

}  // namespace
