// SPDX-License-Identifier: GPL-3.0-or-later
// chercher et exporter : ce qu'ils écrivent, relu par un vrai lecteur de CSV
// (le module csv de Python) et par LibreOffice Calc ; le fichier de données
// jamais touché ; une lecture croisée par un enregistrement, sur place ou par
// remplacement, qui rend l'ancien contenu ou le nouveau, entier.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "csv.h"
#include "execution.h"
#include "generation.h"
#include "situations.h"
#include "terminal.h"

namespace {

// Quatre étudiants, le fichier sous la forme que le programme écrit : des
// accents, un département à blanc, un nom qui tient « ; » et « " », un
// prénom qui commence comme une formule, un étudiant sans choix.
const std::string DONNEES =
    "4\n"
    "4\nDu;pont\"le\"\n=SOMME(A1)\n9.00\t 10.00\t 11.00\t 12.00\n1\nLyon\nLettres modernes\n5\n6\n"
    "6\nMartin\n-Chloé\n10.00\t 11.50\t 12.00\t 9.75\n2\nNice\nDroit\n1\n1\nLyon\nInformatique\n2\n2\n"
    "3\nZola\nÉmile\n12.50\t 13.00\t 14.00\t 15.25\n2\nLyon\nInformatique\n1\n2\nParis\nGénie civil\n3\n4\n"
    "5\nÉluard\nPaul\n11.00\t 13.75\t 9.50\t 12.00\n0\n";

fs::path dossierAvecDonnees(const std::string& contenu = DONNEES) { return dossierAvecLeFichier(contenu); }

Resultat commande(const fs::path& d, const std::vector<std::string>& arguments) {
    Lancement comment;
    comment.arguments = arguments;
    return executer(d, "", comment);
}

using Lignes = std::vector<std::vector<std::string>>;

// Le CSV lu par le module csv de Python, les champs rendus séparés par
// \x1f et les lignes par \x1e : c'est la bibliothèque qui découpe.
Lignes luParPython(const fs::path& d, const std::string& csv, bool tableur) {
    ecrire(d / "export.csv", csv);
    const std::string script = std::string("import csv,sys\n") + "f = open(sys.argv[1], encoding='" +
                               (tableur ? "utf-8-sig" : "utf-8") + "', newline='')\n" +
                               "for r in csv.reader(f, delimiter='" + (tableur ? ";" : ",") +
                               "', strict=True):\n"
                               "    sys.stdout.write('\\x1f'.join(r) + '\\x1e')\n";
    ecrire(d / "lire.py", script);
    std::string sortie;
    std::FILE* p = popen(("python3 " + (d / "lire.py").string() + " " + (d / "export.csv").string()).c_str(), "r");
    if (!p) return {};
    char bloc[4096];
    for (std::size_t n; (n = std::fread(bloc, 1, sizeof bloc, p)) > 0;) sortie.append(bloc, n);
    if (pclose(p) != 0) return {};
    Lignes lignes;
    for (std::size_t debut = 0, fin; (fin = sortie.find('\x1e', debut)) != std::string::npos; debut = fin + 1) {
        std::vector<std::string> champs;
        const std::string l = sortie.substr(debut, fin - debut);
        for (std::size_t a = 0, b;; a = b + 1) {
            b = l.find('\x1f', a);
            champs.push_back(l.substr(a, b == std::string::npos ? std::string::npos : b - a));
            if (b == std::string::npos) break;
        }
        lignes.push_back(champs);
    }
    return lignes;
}

bool sansPython() { return std::system("command -v python3 >/dev/null 2>&1") != 0; }

TEST(Exporter, LesChampsReviennentIntactsDansLesDeuxFormats) {
    if (sansPython()) GTEST_SKIP() << "python3 absent : pas de lecteur de CSV";
    for (const bool tableur : {true, false}) {
        const fs::path d = dossierAvecDonnees();
        const Resultat r = commande(
            d, tableur ? std::vector<std::string>{"exporter"} : std::vector<std::string>{"exporter", "--format=csv"});
        ASSERT_EQ(r.statut, 0) << r.erreurs;
        EXPECT_EQ(r.erreurs, "");
        EXPECT_EQ(r.sortie.rfind("\xEF\xBB\xBF", 0) == 0, tableur);
        EXPECT_EQ(r.sortie.find("\r\n") != std::string::npos, tableur);
        Lignes lignes = luParPython(d, r.sortie, tableur);
        ASSERT_EQ(lignes.size(), 7u) << r.sortie;  // l'en-tête, 5 choix, 1 étudiant sans choix
        for (const auto& l : lignes) EXPECT_EQ(l.size(), 12u);
        EXPECT_EQ(lignes[0][0], "numéro");
        EXPECT_NE(lignes[0][7].find("pas une préférence"), std::string::npos);
        std::sort(lignes.begin() + 1, lignes.end());
        const std::string v = tableur ? "," : ".";
        const std::string formule = tableur ? "'" : "";
        const Lignes attendues = {
            {"3", "Zola", "Émile", "12" + v + "50", "13" + v + "00", "14" + v + "00", "15" + v + "25", "1", "Paris",
             "Génie civil", "3", "4"},
            {"3", "Zola", "Émile", "12" + v + "50", "13" + v + "00", "14" + v + "00", "15" + v + "25", "2", "Lyon",
             "Informatique", "1", "2"},
            {"4", "Du;pont\"le\"", formule + "=SOMME(A1)", "9" + v + "00", "10" + v + "00", "11" + v + "00",
             "12" + v + "00", "1", "Lyon", "Lettres modernes", "5", "6"},
            {"5", "Éluard", "Paul", "11" + v + "00", "13" + v + "75", "9" + v + "50", "12" + v + "00", "", "", "", "",
             ""},
            {"6", "Martin", formule + "-Chloé", "10" + v + "00", "11" + v + "50", "12" + v + "00", "9" + v + "75", "1",
             "Nice", "Droit", "1", "1"},
            {"6", "Martin", formule + "-Chloé", "10" + v + "00", "11" + v + "50", "12" + v + "00", "9" + v + "75", "2",
             "Lyon", "Informatique", "2", "2"},
        };
        EXPECT_EQ(Lignes(lignes.begin() + 1, lignes.end()), attendues) << r.sortie;
    }
}

// Un octet à protéger (le séparateur du format, un guillemet) à chaque place
// d'un champ de 1 à 19 octets, ville comme département, au début, au
// milieu, à la dernière place : chacun revient intact, et un champ plein
// sans rien à protéger aussi.
TEST(Exporter, UnOctetAProtegerAChaquePlaceDuChamp) {
    if (sansPython()) GTEST_SKIP() << "python3 absent : pas de lecteur de CSV";
    for (const bool tableur : {true, false}) {
        std::vector<std::pair<std::string, std::string>> choix;  // ville, département
        for (const char special : {tableur ? ';' : ',', '"'})
            for (std::size_t longueur : {1u, 15u, 16u, 17u, 19u})
                for (std::size_t place = 0; place < longueur; ++place) {
                    std::string texte(longueur, 'x');
                    texte[place] = special;
                    choix.emplace_back(texte, "Droit");
                    choix.emplace_back("Lyon", texte);
                }
        choix.emplace_back(std::string(19, 'v'), std::string(19, 'd'));
        std::string contenu = std::to_string(choix.size()) + "\n";
        for (std::size_t i = 0; i < choix.size(); ++i)
            contenu += std::to_string(i) + "\nNom\nPrénom\n1.00\t 2.00\t 3.00\t 4.00\n1\n" + choix[i].first + "\n" +
                       choix[i].second + "\n1\n2\n";
        const fs::path d = dossierAvecDonnees(contenu);
        const Resultat r = commande(
            d, tableur ? std::vector<std::string>{"exporter"} : std::vector<std::string>{"exporter", "--format=csv"});
        ASSERT_EQ(r.statut, 0) << r.erreurs;
        const Lignes lignes = luParPython(d, r.sortie, tableur);
        ASSERT_EQ(lignes.size(), choix.size() + 1) << r.sortie;
        for (std::size_t i = 1; i < lignes.size(); ++i) {
            ASSERT_EQ(lignes[i].size(), 12u) << r.sortie;
            const auto& attendu = choix[std::stoul(lignes[i][0])];
            EXPECT_EQ(lignes[i][8], attendu.first);
            EXPECT_EQ(lignes[i][9], attendu.second);
        }
    }
}

// Le même fichier généré deux fois : tel quel (dans le désordre) et tel
// que le programme le réécrit (dans l'ordre, chaque ligne comme il l'écrit).
struct DeuxCopies {
    fs::path desordre, enOrdre;
};
DeuxCopies deuxCopies(unsigned graine) {
    const fs::path d = dossierNeuf();
    DeuxCopies c{d / "desordre", d / "en_ordre"};
    fs::create_directories(c.desordre);
    fs::create_directories(c.enOrdre);
    situations::generer(c.desordre, 60'000, graine);
    fs::copy_file(c.desordre / "part2.don", c.enOrdre / "part2.don");
    EXPECT_EQ(executer(c.enOrdre, "3\n").statut, 0);
    return c;
}

// Un fichier assez gros pour être exporté par parties, sur l'équipe de
// fils : dans le désordre (la chaîne triée au chargement est redécoupée en
// la parcourant) ou tel que le programme l'écrit (les petites parties notées
// au chargement), l'export est le même, et chaque choix y est une ligne.
TEST(Exporter, UnGrosFichierParPartiesCommeDansLeDesordre) {
    const auto [desordre, enOrdre] = deuxCopies(17);
    ASSERT_TRUE(lire(enOrdre / "part2.don") != lire(desordre / "part2.don"));

    const Resultat a = commande(desordre, {"exporter", "--format=csv"});
    const Resultat b = commande(enOrdre, {"exporter", "--format=csv"});

    ASSERT_EQ(a.statut, 0) << a.erreurs;
    ASSERT_EQ(b.statut, 0) << b.erreurs;
    EXPECT_TRUE(a.sortie == b.sortie);
    // L'en-tête, puis une ligne par choix ou par étudiant sans choix.
    const std::string fichier = lire(enOrdre / "part2.don");
    std::size_t lignesAttendues = 1;
    std::istringstream lu(fichier);
    std::string ligne;
    std::getline(lu, ligne);
    for (long i = 0, n = std::stol(ligne); i < n; ++i) {
        for (int k = 0; k < 4; ++k) std::getline(lu, ligne);
        std::getline(lu, ligne);
        const long choix = std::stol(ligne);
        lignesAttendues += choix == 0 ? 1 : static_cast<std::size_t>(choix);
        for (long k = 0; k < 4 * choix; ++k) std::getline(lu, ligne);
    }
    EXPECT_EQ(static_cast<std::size_t>(std::count(b.sortie.begin(), b.sortie.end(), '\n')), lignesAttendues);
}

// Filtré, le chargement ne garde qu'une partie des étudiants, en plusieurs
// parties : triés après coup (un fichier dans le désordre) ou déjà dans
// l'ordre (découpés pendant la lecture), ils donnent les lignes de l'export
// entier qui passent le filtre, dans le même ordre ; rangés par une note,
// la meilleure d'abord, à égalité dans l'ordre des noms.
TEST(Exporter, UnGrosFichierFiltreEtRangeCommeLExportEntier) {
    const auto [desordre, enOrdre] = deuxCopies(23);
    // Les lignes d'une sortie, telles quelles : aucun champ généré ne tient
    // de fin de ligne, chaque ligne est celle d'un rang du CSV lu.
    const auto lignesDe = [](const std::string& sortie) {
        std::vector<std::string> l;
        std::istringstream lu(sortie);
        for (std::string ligne; std::getline(lu, ligne);) l.push_back(ligne);
        return l;
    };
    // Les colonnes du CSV avec --moyenne : numéro, nom, prénom, quatre notes,
    // la moyenne, la place, la ville, le département, deux codes.
    const Resultat entier = commande(enOrdre, {"exporter", "--format=csv", "--moyenne"});
    ASSERT_EQ(entier.statut, 0) << entier.erreurs;
    const std::vector<std::string> toutes = lignesDe(entier.sortie);
    ASSERT_GT(toutes.size(), 100'000u);
    Table lues = lireCsv(entier.sortie);
    ASSERT_EQ(lues.size(), toutes.size());
    lues.erase(lues.begin());
    // Trois départements (le filtre garde l'un ou l'autre) : assez d'étudiants.
    std::set<std::string> departements;
    for (std::size_t i = 0; i < lues.size() && departements.size() < 3; ++i)
        if (!lues[i][10].empty()) departements.insert(lues[i][10]);
    std::set<std::string> numerosGardes;
    for (const auto& l : lues)
        if (departements.count(l[10])) numerosGardes.insert(l[0]);
    // Les lignes gardées, et la moyenne des quatre notes de chacune (pas son
    // arrondi écrit), calculée comme le programme la calcule.
    std::vector<std::string> attendues{toutes.front()};
    std::vector<std::pair<float, std::string>> moyennes;
    for (std::size_t i = 0; i < lues.size(); ++i) {
        if (!numerosGardes.count(lues[i][0])) continue;
        attendues.push_back(toutes[i + 1]);
        const auto& c = lues[i];
        moyennes.emplace_back((std::stof(c[3]) + std::stof(c[4]) + std::stof(c[5]) + std::stof(c[6])) / 4,
                              toutes[i + 1]);
    }
    ASSERT_GT(numerosGardes.size(), 8192u) << "assez d'étudiants gardés pour plusieurs parties";

    std::vector<std::string> filtrer{"exporter", "--format=csv", "--moyenne"};
    for (const std::string& dep : departements) filtrer.insert(filtrer.end(), {"--departement", dep});
    std::vector<std::string> ranger = filtrer;
    ranger.insert(ranger.end(), {"--trier", "moyenne"});
    for (const fs::path& ou : {desordre, enOrdre}) {
        const Resultat filtre = commande(ou, filtrer);
        ASSERT_EQ(filtre.statut, 0) << filtre.erreurs;
        EXPECT_TRUE(lignesDe(filtre.sortie) == attendues) << ou;

        const Resultat range = commande(ou, ranger);
        ASSERT_EQ(range.statut, 0) << range.erreurs;
        std::vector<std::string> lignes = lignesDe(range.sortie);
        ASSERT_EQ(lignes.size(), attendues.size()) << ou;
        // Les étudiants dans l'ordre de l'export entier, rangés de façon
        // stable par leur moyenne décroissante : ce que --trier doit écrire.
        std::vector<std::pair<float, std::string>> rangees = moyennes;
        std::stable_sort(rangees.begin(), rangees.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<std::string> stable{attendues.front()};
        for (const auto& [m, ligne] : rangees) stable.push_back(ligne);
        EXPECT_TRUE(lignes == stable) << ou;
    }
}

// Les filtres : un choix de l'une des villes et de l'un des départements
// donnés, sans casse ni accents, à n'importe quelle place (toutes les lignes
// de l'étudiant), ou ses seules lignes gardées (--seulement), ou celui de la
// place K (--rang) ; les étudiants sans choix ; l'ordre d'une note. Un
// filtre qui ne garde personne écrit l'en-tête, le dit, et finit en 1.
TEST(Exporter, LesFiltresEtLOrdre) {
    if (sansPython()) GTEST_SKIP() << "python3 absent : pas de lecteur de CSV";
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> numeros;  // une fois par ligne gardée
        bool dansLOrdre;                   // l'ordre des lignes compte (sinon triés)
        int statut;
    } cas[] = {
        {{"exporter", "--ville", "Lyon"}, {"3", "3", "4", "6", "6"}, false, 0},
        {{"exporter", "--ville", "LYON"}, {"3", "3", "4", "6", "6"}, false, 0},
        {{"exporter", "--departement=Informatique"}, {"3", "3", "6", "6"}, false, 0},
        {{"exporter", "--ville=Lyon", "--departement", "Informatique"}, {"3", "3", "6", "6"}, false, 0},
        {{"exporter", "--departement", "genie CIVIL"}, {"3", "3"}, false, 0},
        {{"exporter", "--ville", "Nice", "--ville", "paris"}, {"3", "3", "6", "6"}, false, 0},
        {{"exporter", "--ville", "Lyon", "--seulement"}, {"3", "4", "6"}, false, 0},
        {{"exporter", "--ville", "Lyon", "--rang", "1"}, {"4"}, false, 0},
        {{"exporter", "--ville", "Lyon", "--rang", "2", "--seulement"}, {"3", "6"}, false, 0},
        {{"exporter", "--sans-choix"}, {"5"}, false, 0},
        {{"exporter", "--ville", "Lyon", "--seulement", "--trier", "moyenne"}, {"3", "6", "4"}, true, 0},
        {{"exporter", "--trier", "anglais", "--seulement", "--departement", "informatique"}, {"3", "6"}, true, 0},
        {{"exporter", "--ville", "Paris", "--departement", "Informatique"}, {}, false, 1},
        {{"exporter", "--ville", "Quimper"}, {}, false, 1},
    };
    for (const auto& c : cas) {
        const fs::path d = dossierAvecDonnees();
        const Resultat r = commande(d, c.arguments);
        std::string quoi;
        for (std::size_t i = 1; i < c.arguments.size(); ++i) quoi += c.arguments[i] + " ";
        ASSERT_EQ(r.statut, c.statut) << quoi << " : " << r.erreurs;
        EXPECT_EQ(r.erreurs, c.statut ? "candidatures : aucun étudiant ne correspond à ces filtres\n" : "") << quoi;
        const Lignes lignes = luParPython(d, r.sortie, true);
        ASSERT_FALSE(lignes.empty()) << quoi << " : l'en-tête est toujours là";
        std::vector<std::string> numeros;
        for (std::size_t i = 1; i < lignes.size(); ++i) numeros.push_back(lignes[i][0]);
        if (!c.dansLOrdre) std::sort(numeros.begin(), numeros.end());
        EXPECT_EQ(numeros, c.numeros) << quoi;
    }
}

// --moyenne : une colonne après les notes, la moyenne des quatre.
TEST(Exporter, LaMoyenneEnColonne) {
    if (sansPython()) GTEST_SKIP() << "python3 absent : pas de lecteur de CSV";
    const fs::path d = dossierAvecDonnees();
    const Resultat r = commande(d, {"exporter", "--moyenne", "--format", "csv", "--ville", "Nice"});
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    const Lignes lignes = luParPython(d, r.sortie, false);
    ASSERT_EQ(lignes.size(), 3u) << r.sortie;
    EXPECT_EQ(lignes[0][7], "moyenne");
    EXPECT_EQ(lignes[1][7], "10.81");
    EXPECT_EQ(lignes[1].size(), 13u);
}

// LibreOffice Calc ouvre l'export du tableur, importé en « ; », UTF-8,
// français : les notes y sont des nombres, les textes intacts, aucune formule.
TEST(Exporter, LibreOfficeCalcLitLesNotesCommeDesNombres) {
    if (std::system("command -v soffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "LibreOffice Calc absent (paquet libreoffice-calc-nogui)";
    const fs::path d = dossierAvecDonnees();
    const Resultat r = commande(d, {"exporter"});
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    ecrire(d / "export.csv", r.sortie);
    const std::string conversion = "cd " + d.string() + " && HOME=" + d.string() +
                                   " soffice --headless --norestore --infilter=CSV:59,34,76,1,,1036 "
                                   "--convert-to fods --outdir " +
                                   d.string() + " export.csv >/dev/null 2>&1";
    ASSERT_EQ(std::system(conversion.c_str()), 0);
    const std::string feuille = lire(d / "export.fods");
    for (const char* note : {"office:value=\"12.5\"", "office:value=\"15.25\"", "office:value=\"9.75\""})
        EXPECT_NE(feuille.find(std::string("office:value-type=\"float\" ") + note), std::string::npos) << note;
    for (const char* texte : {"<text:p>Génie civil</text:p>", "<text:p>Émile</text:p>", "Du;pont", "=SOMME(A1)"})
        EXPECT_NE(feuille.find(texte), std::string::npos) << texte;
    EXPECT_EQ(feuille.find("table:formula"), std::string::npos);
}

TEST(Chercher, SansCasseNiAccentsEtChaqueMot) {
    const struct {
        std::vector<std::string> mots;
        int statut;
        std::vector<std::string> numeros;  // dans l'ordre de la sortie
    } cas[] = {
        {{"zola"}, 0, {"3"}},
        {{"ELU"}, 0, {"5"}},
        {{"eluard"}, 0, {"5"}},
        {{"emile"}, 0, {"3"}},
        {{"l"}, 0, {"4", "6", "3", "5"}},
        {{"zola", "ÉMILE"}, 0, {"3"}},
        {{"zola", "paul"}, 1, {}},
        {{"du;p"}, 0, {"4"}},
        {{"--", "-chlo"}, 0, {"6"}},
        {{"personne"}, 1, {}},
        // Des chiffres seuls : aussi le numéro.
        {{"6"}, 0, {"6"}},
        {{"3", "emile"}, 0, {"3"}},
        {{"3", "paul"}, 1, {}},
        {{"99"}, 1, {}},
        // Les filtres des lieux, sans casse ni accents, répétables.
        {{"--ville", "LYON", "l"}, 0, {"4", "6", "3"}},
        {{"--departement", "genie civil", "--departement", "droit", "l"}, 0, {"6", "3"}},
        {{"--ville", "Paris", "--departement", "Droit", "zola"}, 1, {}},
    };
    for (const auto& c : cas) {
        const fs::path d = dossierAvecDonnees();
        std::vector<std::string> arguments = {"chercher"};
        arguments.insert(arguments.end(), c.mots.begin(), c.mots.end());
        const Resultat r = commande(d, arguments);
        EXPECT_EQ(r.statut, c.statut) << c.mots.back() << r.erreurs;
        std::vector<std::string> numeros;
        for (std::size_t i = 0; i < r.sortie.size(); i = r.sortie.find('\n', i) + 1)
            numeros.push_back(r.sortie.substr(i, r.sortie.find('\t', i) - i));
        EXPECT_EQ(numeros, c.numeros) << c.mots.back() << "\n" << r.sortie;
    }
    const Resultat r = commande(dossierAvecDonnees(), {"chercher", "zola"});
    EXPECT_EQ(r.sortie, "3\tZola\tÉmile\t12.50\t13.00\t14.00\t15.25\tParis\tGénie civil\tLyon\tInformatique\n");
}

// Des milliers de noms et de prénoms différents, qui se suivent dans tous les
// ordres : chaque étudiant est trouvé sur son nom et son prénom à lui, pas
// sur ceux d'un autre vu avant par le même fil.
TEST(Chercher, ChacunSurSonNomEtSonPrenom) {
    std::mt19937 g(31);
    constexpr int ETUDIANTS = 20'000, NOMS = 3000;
    struct Etudiant {
        std::string nom, prenom, nomPlie, prenomPlie;
    };
    std::vector<Etudiant> etudiants;
    std::string contenu = std::to_string(ETUDIANTS) + "\n";
    for (int i = 0; i < ETUDIANTS; ++i) {
        const std::string n = std::to_string(g() % NOMS), p = std::to_string(g() % NOMS);
        const bool accent = g() % 2;
        etudiants.push_back({"Nom" + n, (accent ? "Éva" : "Eva") + p, "nom" + n, "eva" + p});
        contenu += std::to_string(i) + "\n" + etudiants.back().nom + "\n" + etudiants.back().prenom +
                   "\n1.00\t 2.00\t 3.00\t 4.00\n0\n";
    }
    const fs::path d = dossierAvecDonnees(contenu);
    for (const std::vector<std::string>& mots :
         std::vector<std::vector<std::string>>{{"nom12"}, {"EVA7"}, {"éva29"}, {"nom1", "eva2"}, {"om99"}, {"va100"}}) {
        std::vector<std::string> plies;
        for (std::string m : mots) {
            if (m.rfind("\xC3\xA9", 0) == 0) m = "e" + m.substr(2);
            std::transform(m.begin(), m.end(), m.begin(), [](unsigned char c) { return std::tolower(c); });
            plies.push_back(m);
        }
        std::vector<int> attendus;
        for (int i = 0; i < ETUDIANTS; ++i)
            if (std::all_of(plies.begin(), plies.end(), [&](const std::string& m) {
                    return etudiants[i].nomPlie.find(m) != std::string::npos ||
                           etudiants[i].prenomPlie.find(m) != std::string::npos;
                }))
                attendus.push_back(i);
        std::vector<std::string> arguments = {"chercher"};
        arguments.insert(arguments.end(), mots.begin(), mots.end());
        const Resultat r = commande(d, arguments);
        ASSERT_EQ(r.statut, attendus.empty() ? 1 : 0) << r.erreurs;
        std::vector<int> trouves;
        for (std::size_t i = 0; i < r.sortie.size(); i = r.sortie.find('\n', i) + 1)
            trouves.push_back(std::stoi(r.sortie.substr(i, r.sortie.find('\t', i) - i)));
        std::sort(trouves.begin(), trouves.end());
        EXPECT_EQ(trouves, attendus) << mots.front();
        EXPECT_GT(attendus.size(), 0u) << mots.front();
    }
}

struct Etat {
    ino_t inoeud;
    timespec modification;
    std::string octets;
    bool operator==(const Etat& o) const {
        return inoeud == o.inoeud && modification.tv_sec == o.modification.tv_sec &&
               modification.tv_nsec == o.modification.tv_nsec && octets == o.octets;
    }
};

Etat etatDe(const fs::path& f) {
    struct stat s {};
    (void)stat(f.c_str(), &s);
    return {s.st_ino, s.st_mtim, lire(f)};
}

// Aucune des deux commandes ne touche au fichier, et aucune n'attend un
// dialogue arrêté à une question, qui enregistre ensuite sans les attendre.
TEST(CommandesQuiLisent, LeFichierResteTelQuelMemeAvecUnDialogueEnCours) {
    const fs::path d = dossierAvecDonnees();
    const Etat avant = etatDe(d / "part2.don");
    Processus dialogue = demarrer(d);
    ASSERT_TRUE(lireJusqua(dialogue, "(2) Affichage Candidature"));
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"chercher", "zola"}, {"exporter"}, {"exporter", "--format", "csv", "--ville", "Lyon"}}) {
        const Resultat r = commande(d, arguments);
        EXPECT_EQ(r.statut, 0) << arguments.back() << r.erreurs;
        EXPECT_TRUE(etatDe(d / "part2.don") == avant) << arguments.back();
        // Le seul fichier à côté : le verrou du dialogue, qui le tient.
        EXPECT_EQ(contenuDuDossier(d), "part2.don\npart2.don.verrou\n");
    }
    const Resultat fin = attendre(dialogue, "1\n1\nZola\nBrest\nArt\n");
    EXPECT_EQ(fin.statut, 0) << fin.erreurs;
    EXPECT_NE(lire(d / "part2.don").find("\nBrest\nArt\n"), std::string::npos);
}

TEST(CommandesQuiLisent, SortieImpossibleOuFichierAbsent) {
    const fs::path d = dossierNeuf();
    ASSERT_EQ(std::system((std::string(GENERER) + " 20000 > " + (d / "part2.don").string()).c_str()), 0);
    for (const char* c : {"exporter", "chercher"}) {
        const std::vector<std::string> arguments =
            std::string(c) == "exporter" ? std::vector<std::string>{c} : std::vector<std::string>{c, "a"};
        Lancement plein;
        plein.arguments = arguments;
        plein.sortieVers = "/dev/full";
        const Resultat r = executer(d, "", plein);
        EXPECT_EQ(r.statut, 3) << c;
        EXPECT_NE(r.erreurs.find("la sortie n'a pas pu être écrite en entier"), std::string::npos) << r.erreurs;
        // Un lecteur parti tôt : le statut le dit, la sortie d'erreur se tait.
        const std::string tube = "cd " + d.string() + " && { " + PROGRAMME + " " + arguments[0] +
                                 (arguments.size() > 1 ? " a" : "") +
                                 " 2>erreurs; echo $? > statut; } | head -c 1 >/dev/null";
        ASSERT_EQ(std::system(("bash -c '" + tube + "'").c_str()), 0);
        EXPECT_EQ(lire(d / "statut"), "3\n") << c;
        EXPECT_EQ(lire(d / "erreurs"), "") << c;
        fs::remove(d / "statut");
        fs::remove(d / "erreurs");
    }
    const fs::path vide = dossierNeuf() / "vide";
    fs::create_directories(vide);
    for (const char* c : {"exporter", "chercher"}) {
        const Resultat r = commande(
            vide, std::string(c) == "exporter" ? std::vector<std::string>{c} : std::vector<std::string>{c, "a"});
        EXPECT_EQ(r.statut, 255) << c;
        EXPECT_EQ(r.sortie, "");
        EXPECT_NE(r.erreurs.find("part2.don"), std::string::npos) << r.erreurs;
        EXPECT_EQ(contenuDuDossier(vide), "");
    }
}

// Ce que le noyau a lu pour le processus (/proc/PID/io, rchar).
long long octetsLus(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    for (std::string mot; io >> mot;)
        if (mot == "rchar:") {
            long long n = -1;
            io >> n;
            return n;
        }
    return -1;
}

// Un export arrêté (SIGSTOP) au milieu de sa lecture, pendant qu'une
// exécution enregistre un ajout, sur place (le fichier a un second lien) ou
// en remplaçant le fichier ; repris, il rend l'ancien contenu ou le nouveau,
// entier.
TEST(CommandesQuiLisent, UneLectureCroiseeParUnEnregistrementRendUnContenuEntier) {
    for (const bool surPlace : {true, false}) {
        const fs::path d = dossierNeuf();
        ASSERT_EQ(std::system((std::string(GENERER) + " 300000 > " + (d / "part2.don").string()).c_str()), 0);
        // Le fichier tel que le programme l'écrit, puis les exports attendus :
        // avant et après l'ajout.
        ASSERT_EQ(executer(d, "3\n").statut, 0);
        const std::string avant = commande(d, {"exporter"}).sortie;
        const fs::path copie = d / "apres";
        fs::create_directories(copie);
        fs::copy_file(d / "part2.don", copie / "part2.don");
        const std::string premierNom = lire(d / "part2.don").substr(0, 200);
        const std::string nom = premierNom.substr(premierNom.find('\n', premierNom.find('\n') + 1) + 1);
        const std::string ajout = "1\n1\n" + nom.substr(0, nom.find('\n')) + "\nBrest\nArt\n";
        ASSERT_EQ(executer(copie, ajout).statut, 0);
        const std::string apres = commande(copie, {"exporter"}).sortie;
        ASSERT_NE(avant, apres);
        if (surPlace) fs::create_hard_link(d / "part2.don", d / "second-lien");

        Lancement comment;
        comment.arguments = {"exporter"};
        comment.sortieVers = (d / "export.csv").string();
        // Sur un seul cœur, la lecture se fait d'un bout à l'autre, morceau
        // après morceau : l'arrêt tombe bien au milieu.
        cpu_set_t tous, un;
        ASSERT_EQ(sched_getaffinity(0, sizeof tous, &tous), 0);
        CPU_ZERO(&un);
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &tous)) {
                CPU_SET(c, &un);
                break;
            }
        // Un arrêt qui tombe après la lecture entière (ce fil de l'essai
        // écarté du processeur assez longtemps, sur une machine chargée) ne
        // croise rien : le lecteur finit, et un autre est lancé.
        const long long taille = static_cast<long long>(fs::file_size(d / "part2.don"));
        std::optional<Processus> lecteur;
        long long lus = taille;
        for (int essai = 0; essai < 10 && lus >= taille; ++essai) {
            if (lecteur) {
                ASSERT_EQ(kill(lecteur->pid, SIGCONT), 0);
                ASSERT_EQ(attendre(*lecteur, "").statut, 0);
            }
            ecrire(d / "export.csv", "");
            ASSERT_EQ(sched_setaffinity(0, sizeof un, &un), 0);
            lecteur.emplace(demarrer(d, comment));
            ASSERT_EQ(sched_setaffinity(0, sizeof tous, &tous), 0);
            // Regardé sans pause : la lecture entière ne prend que quelques
            // dizaines de millisecondes.
            const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (octetsLus(lecteur->pid) <= taille / 4 && std::chrono::steady_clock::now() < limite) {
            }
            ASSERT_EQ(kill(lecteur->pid, SIGSTOP), 0);
            lus = octetsLus(lecteur->pid);
        }
        ASSERT_LT(lus, taille) << "dix lecteurs avaient déjà tout lu à leur arrêt : rien n'a croisé leur lecture";
        const Resultat enregistrement = executer(d, ajout);
        EXPECT_EQ(enregistrement.statut, 0) << enregistrement.erreurs;
        ASSERT_EQ(kill(lecteur->pid, SIGCONT), 0);
        const Resultat r = attendre(*lecteur, "");
        EXPECT_EQ(r.statut, 0) << r.erreurs;
        const std::string exporte = lire(d / "export.csv");
        EXPECT_TRUE(exporte == avant || exporte == apres)
            << (surPlace ? "sur place" : "remplacé") << ", " << exporte.size() << " octets";
        if (!surPlace) {
            EXPECT_EQ(exporte, avant);
        }
    }
}

}  // namespace

// Au terminal, chercher montre un en-tête et des colonnes alignées sur la
// largeur affichée (accents et caractères larges compris), le pager quand
// c'est long ; dans un tube, les lignes à tabulations de toujours.
TEST(Chercher, AuTerminalDesColonnesAlignees) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    std::string donnees = DONNEES;
    donnees.replace(donnees.find("Éluard"), std::string("Éluard").size(), "東京");
    const fs::path d = dossierAvecDonnees(donnees);
    Terminal t(d, "chercher l");
    ASSERT_TRUE(t.termine(0)) << t.ecran();
    const std::string e = t.ecran();
    EXPECT_NE(e.find("n°  nom          prénom      maths  français  anglais  spécialité  choix\n"), std::string::npos)
        << e;
    EXPECT_NE(e.find("\n5   東京         Paul        11.00  13.75     9.50     12.00\n"), std::string::npos) << e;
    EXPECT_NE(e.find("\n3   Zola         Émile       12.50  13.00     14.00    15.25       Paris Génie civil, "
                     "Lyon Informatique\n"),
              std::string::npos)
        << e;
    // Plus long que l'écran : le pager.
    std::string longue = "300\n";
    for (int i = 0; i < 300; ++i) longue += std::to_string(i) + "\nNom\nPrénom\n1.00\t 2.00\t 3.00\t 4.00\n0\n";
    const fs::path d2 = dossierAvecDonnees(longue);
    ecrire(d2 / "pager.sh", "cat > recu; echo PAGER PARTI\n");
    Terminal p(d2, "chercher nom", "PAGER=\"sh " + (d2 / "pager.sh").string() + "\"");
    ASSERT_TRUE(p.attendre("PAGER PARTI")) << p.ecran();
    ASSERT_TRUE(p.termine(0)) << p.ecran();
    const std::string recu = lire(d2 / "recu");
    EXPECT_EQ(std::count(recu.begin(), recu.end(), '\n'), 301) << recu.substr(0, 200);
}

// --rang 1 --seulement pose au tableur la question de la liste du dialogue
// (le premier choix, dans l'ordre du fichier) : les mêmes étudiants, dans
// le même ordre, pour plusieurs villes et départements d'un fichier de
// bureau généré.
TEST(Exporter, LeRangUnCommeLaListeDuDialogue) {
    if (sansPython()) GTEST_SKIP() << "python3 absent : pas de lecteur de CSV";
    const fs::path d = dossierNeuf();
    std::FILE* f = std::fopen((d / "part2.don").c_str(), "w");
    ASSERT_TRUE(genererFichierDuBureau(f, 5000, 3, CHOIX_ORDINAIRES));
    ASSERT_EQ(std::fclose(f), 0);
    const Lignes tout = luParPython(d, commande(d, {"exporter", "--format", "csv"}).sortie, false);
    std::vector<std::pair<std::string, std::string>> lieux;
    for (std::size_t i = 1; i < tout.size() && lieux.size() < 6; ++i) {
        const std::pair<std::string, std::string> l{tout[i][8], tout[i][9]};
        if (tout[i][7] == "1" && l.second.find(' ') == std::string::npos &&
            std::find(lieux.begin(), lieux.end(), l) == lieux.end())
            lieux.push_back(l);
    }
    ASSERT_EQ(lieux.size(), 6u);
    for (const auto& [ville, departement] : lieux) {
        const Resultat liste = executer(d, "2\n" + ville + "\n" + departement + "\n");
        ASSERT_EQ(liste.statut, 0) << liste.erreurs;
        const std::string question = "afficher les candidats\n";
        std::istringstream noms(liste.sortie.substr(liste.sortie.find(question) + question.size()));
        std::vector<std::string> parLaListe, parLExport;
        for (std::string nom, prenom; std::getline(noms, nom) && std::getline(noms, prenom);)
            parLaListe.push_back(nom + " " + prenom);
        const Resultat r = commande(d, {"exporter", "--format", "csv", "--rang", "1", "--seulement", "--ville", ville,
                                        "--departement", departement});
        ASSERT_EQ(r.statut, 0) << r.erreurs;
        const Lignes lignes = luParPython(d, r.sortie, false);
        for (std::size_t i = 1; i < lignes.size(); ++i) parLExport.push_back(lignes[i][1] + " " + lignes[i][2]);
        EXPECT_EQ(parLExport, parLaListe) << ville << " " << departement;
        EXPECT_FALSE(parLaListe.empty()) << ville << " " << departement;
    }
}
