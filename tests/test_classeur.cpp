// SPDX-License-Identifier: GPL-3.0-or-later
// --format xlsx : le classeur relu de deux façons (LibreOffice Calc le
// convertit en CSV, comparé à l'export CSV ; son propre XML, un zip, lu pour
// les types des cellules, l'en-tête figé, le filtre, la mise en page, les
// graphiques), imprimé en PDF (pdftotext), refusé ou manqué sans rien
// abîmer, et coupé en feuilles de 1 048 576 lignes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "csv.h"
#include "execution.h"
#include "generation.h"
#include "montages.h"
#include "situations.h"

namespace {

// Ce qui fait un piège à un tableur : un prénom qui commence comme une
// formule, un nom aux séparateurs et guillemets, des accents, un étudiant
// sans choix, des codes négatifs.
const std::string PIEGES =
    "4\n"
    "4\nDu;pont\"le\"\n=1+1\n9.00\t 10.00\t 11.00\t 12.00\n1\nLyon\nLettres modernes\n5\n-6\n"
    "6\nMartin\n-Chloé\n10.00\t 11.50\t 12.00\t 9.75\n2\nNice\nDroit\n1\n1\nLyon\nInformatique\n2\n2\n"
    "3\nZola\nÉmile\n12.50\t 13.00\t 14.00\t 15.25\n2\nLyon\nInformatique\n1\n2\nParis\nGénie civil\n3\n4\n"
    "5\nÉluard\nPaul\n11.00\t 13.75\t 9.50\t 12.00\n0\n";

Resultat lancer(const fs::path& d, const std::vector<std::string>& arguments) {
    Lancement l;
    l.arguments = arguments;
    return executer(d, "", l);
}

bool sansLibreOffice() { return std::system("command -v soffice >/dev/null 2>&1") != 0; }
bool sansUnzip() { return std::system("command -v unzip >/dev/null 2>&1") != 0; }
bool sansPoppler() { return std::system("command -v pdftotext >/dev/null 2>&1 && command -v pdfinfo >/dev/null") != 0; }

// Une commande du système dans le dossier d, sa sortie standard rendue.
std::string sortieDe(const fs::path& d, const std::string& ligne) {
    const fs::path sortie = d / "sortie.txt";
    const std::string complete = "cd " + d.string() + " && HOME=" + d.string() + " " + ligne + " >" + sortie.string() +
                                 " 2>" + (d / "erreurs.txt").string();
    EXPECT_EQ(std::system(complete.c_str()), 0) << ligne << " : " << lire(d / "erreurs.txt");
    return lire(sortie);
}

// Un membre du zip, tel quel.
std::string membre(const fs::path& classeur, const std::string& nom) {
    return sortieDe(classeur.parent_path(), "unzip -p " + classeur.filename().string() + " '" + nom + "'");
}

// LibreOffice Calc, sans écran, convertit le classeur : en CSV (RFC 4180,
// UTF-8, les valeurs comme elles s'affichent), ou en un autre format.
void convertir(const fs::path& classeur, const std::string& vers) {
    (void)sortieDe(classeur.parent_path(), "soffice --headless --norestore --convert-to " + vers + " --outdir " +
                                               classeur.parent_path().string() + " " + classeur.filename().string());
}

std::string lesNoms(const fs::path& d) {
    std::string s;
    std::vector<std::string> noms;
    for (const auto& e : fs::directory_iterator(d)) noms.push_back(e.path().filename().string());
    std::sort(noms.begin(), noms.end());
    for (const std::string& n : noms) s += n + "\n";
    return s;
}

}  // namespace

// LibreOffice relit chaque valeur du classeur comme l'export CSV l'écrit,
// sur les pièges et sur un fichier généré, entier, filtré et rangé ; il
// l'enregistre aussi en ODS ; chaque feuille des statistiques est le CSV
// de sa table ; un filtre qui ne garde personne finit en 1.
TEST(Classeur, LibreOfficeRelitChaqueValeurDeLExport) {
    if (sansLibreOffice()) GTEST_SKIP() << "LibreOffice Calc absent (paquet libreoffice-calc-nogui)";
    const fs::path pieges = dossierAvecLeFichier(PIEGES);
    const fs::path genere = pieges / "genere";
    fs::create_directories(genere);
    situations::generer(genere, 2000, 31);
    const struct {
        fs::path dossier;
        std::vector<std::string> options;
    } cas[] = {
        {pieges, {}},
        {pieges, {"--moyenne", "--trier", "moyenne"}},
        {genere, {}},
        {genere, {"--departement", "droit", "--seulement", "--moyenne"}},
    };
    for (const auto& c : cas) {
        std::vector<std::string> csv = {"exporter", "--format", "csv"};
        csv.insert(csv.end(), c.options.begin(), c.options.end());
        std::vector<std::string> xlsx = {"exporter", "--format", "xlsx", "--sortie", "liste.xlsx"};
        xlsx.insert(xlsx.end(), c.options.begin(), c.options.end());
        const Resultat attendu = lancer(c.dossier, csv);
        ASSERT_EQ(attendu.statut, 0) << attendu.erreurs;
        const Resultat fait = lancer(c.dossier, xlsx);
        ASSERT_EQ(fait.statut, 0) << fait.erreurs;
        EXPECT_EQ(fait.sortie, "");
        convertir(c.dossier / "liste.xlsx", "csv:\"Text - txt - csv (StarCalc)\":44,34,76,1");
        EXPECT_TRUE(lireCsv(lire(c.dossier / "liste.csv")) == lireCsv(attendu.sortie))
            << c.dossier << " " << c.options.size() << "\n"
            << lire(c.dossier / "liste.csv").substr(0, 2000) << "\n---\n"
            << attendu.sortie.substr(0, 2000);
    }
    convertir(pieges / "liste.xlsx", "ods");
    EXPECT_TRUE(fs::exists(pieges / "liste.ods"));

    // Les statistiques : chaque feuille, convertie à part (la dernière
    // option : toutes les feuilles), égale au CSV de sa table, entière et
    // filtrée.
    for (const std::vector<std::string>& filtre :
         {std::vector<std::string>{}, std::vector<std::string>{"--departement", "droit", "--ville", "lyon"}}) {
        std::vector<std::string> xlsx = {"statistiques", "--format", "xlsx", "--sortie", "tables.xlsx"};
        xlsx.insert(xlsx.end(), filtre.begin(), filtre.end());
        const Resultat fait = lancer(genere, xlsx);
        ASSERT_EQ(fait.statut, 0) << fait.erreurs;
        convertir(genere / "tables.xlsx",
                  "csv:\"Text - txt - csv (StarCalc)\":44,34,76,1,,0,false,true,true,false,false,-1");
        for (const char* table : {"choix", "nombres", "notes", "croise"}) {
            std::vector<std::string> csv = {"statistiques", "--format", "csv", "--table", table};
            csv.insert(csv.end(), filtre.begin(), filtre.end());
            const Resultat attendu = lancer(genere, csv);
            ASSERT_EQ(attendu.statut, 0) << attendu.erreurs;
            EXPECT_TRUE(lireCsv(lire(genere / ("tables-" + std::string(table) + ".csv"))) == lireCsv(attendu.sortie))
                << table << " " << filtre.size();
        }
    }
    // Un filtre qui ne garde personne : l'en-tête seul, dit, statut 1, comme en CSV.
    const Resultat personne =
        lancer(pieges, {"exporter", "--format", "xlsx", "--sortie", "vide.xlsx", "--ville", "Quimper"});
    EXPECT_EQ(personne.statut, 1);
    EXPECT_EQ(personne.erreurs, "candidatures : aucun étudiant ne correspond à ces filtres\n");
    convertir(pieges / "vide.xlsx", "csv:\"Text - txt - csv (StarCalc)\":44,34,76,1");
    EXPECT_EQ(lireCsv(lire(pieges / "vide.csv")).size(), 1u);
}

// Le XML du classeur : les notes des nombres, les textes des chaînes (le
// prénom « =1+1 » aussi, sans formule), l'en-tête figé et filtrable, les
// titres répétés, le paysage sur la largeur d'une page, le titre des pages
// et leurs numéros ; des colonnes à la largeur de leurs noms ; le
// graphique des statistiques.
TEST(Classeur, LeXmlDuClasseur) {
    if (sansUnzip()) GTEST_SKIP() << "unzip absent";
    const fs::path d = dossierAvecLeFichier(PIEGES);
    const Resultat r = lancer(d, {"exporter", "--format", "xlsx", "--sortie", "liste.xlsx", "--ville", "lyon"});
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    const std::string feuille = membre(d / "liste.xlsx", "xl/worksheets/sheet1.xml");
    const std::string classeur = membre(d / "liste.xlsx", "xl/workbook.xml");
    const std::string styles = membre(d / "liste.xlsx", "xl/styles.xml");
    for (const char* attendu : {"<pageSetUpPr fitToPage=\"1\"/>",
                                "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>",
                                "<autoFilter ref=\"A1:L6\"/>", "orientation=\"landscape\"", "fitToHeight=\"0\"",
                                "paperSize=\"9\"", "<oddHeader>&amp;Lcandidatures exporter --ville lyon&amp;R",
                                "<oddFooter>&amp;Cpage &amp;P sur &amp;N</oddFooter>", "<is><t>=1+1</t></is>",
                                "<is><t>Du;pont\"le\"</t></is>", "<is><t>Génie civil</t></is>"})
        EXPECT_NE(feuille.find(attendu), std::string::npos) << attendu << "\n" << feuille.substr(0, 3000);
    EXPECT_EQ(feuille.find("<f>"), std::string::npos) << "aucune formule";
    EXPECT_NE(classeur.find("<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"0\">liste!$1:$1</definedName>"),
              std::string::npos)
        << classeur;
    EXPECT_NE(styles.find("formatCode=\"0.00\""), std::string::npos) << styles;
    EXPECT_NE(styles.find("<b/>"), std::string::npos) << "l'en-tête en gras";
    // Les cellules des notes (D à G), des numéros (A), places (H) et codes (K, L) :
    // des nombres, sans t="…" ; les autres, des textes en ligne.
    const std::regex nombre("<c r=\"[ADEFGHKL][0-9]+\" s=\"[0-9]+\"><v>-?[0-9.]+</v></c>");
    const std::regex texte("<c r=\"[BCIJ][0-9]+\"( s=\"[0-9]+\")? t=\"inlineStr\"><is><t>[^<]*</t></is></c>");
    const auto compter = [&](const std::regex& re) {
        return std::distance(std::sregex_iterator(feuille.begin(), feuille.end(), re), std::sregex_iterator());
    };
    EXPECT_EQ(compter(nombre), 5 * 8) << feuille;     // 5 lignes, 8 colonnes de nombres
    EXPECT_EQ(compter(texte), 5 * 4 + 4) << feuille;  // 5 lignes de 4 textes, et leurs en-têtes
    EXPECT_NE(feuille.find("<c r=\"D2\" s=\"3\"><v>9</v></c>"), std::string::npos) << feuille;
    EXPECT_NE(feuille.find("<c r=\"L2\" s=\"2\"><v>-6</v></c>"), std::string::npos) << feuille;
    // La colonne des noms au moins aussi large que « Du;pont"le" ».
    std::smatch largeur;
    ASSERT_TRUE(std::regex_search(feuille, largeur, std::regex("<col min=\"2\" max=\"2\" width=\"([0-9.]+)\"")));
    EXPECT_GE(std::stod(largeur[1]), 11.0);

    const Resultat s =
        lancer(d, {"statistiques", "--format", "xlsx", "--sortie", "tables.xlsx", "--departement", "informatique"});
    ASSERT_EQ(s.statut, 0) << s.erreurs;
    const std::string tables = membre(d / "tables.xlsx", "xl/workbook.xml");
    for (const char* nom : {"choix", "nombres", "notes", "croise", "departements", "villes"})
        EXPECT_NE(tables.find("<sheet name=\"" + std::string(nom) + "\""), std::string::npos) << nom << tables;
    for (const char* graphique : {"xl/charts/chart1.xml", "xl/charts/chart2.xml"}) {
        const std::string g = membre(d / "tables.xlsx", graphique);
        EXPECT_NE(g.find("<c:barDir val=\"bar\"/>"), std::string::npos) << graphique;
    }
    EXPECT_NE(membre(d / "tables.xlsx", "xl/charts/chart1.xml").find("<c:f>departements!$B$2</c:f>"),
              std::string::npos);
    const std::string notes = membre(d / "tables.xlsx", "xl/worksheets/sheet3.xml");
    EXPECT_NE(notes.find("<v>11.25</v>"), std::string::npos) << "la moyenne en maths d'Informatique, un nombre";
}

// La liste d'une ville et d'un département, imprimée par LibreOffice : sur
// chaque page, le titre, les douze colonnes et leurs accents, la page et le
// nombre de pages ; autant de pages que le nombre de lignes le dit.
TEST(Classeur, UneListeQuiSImprime) {
    if (sansLibreOffice() || sansPoppler()) GTEST_SKIP() << "LibreOffice Calc ou poppler-utils absents";
    // Cent trente candidats de Lyon en Droit, et d'autres ailleurs.
    const int lyonnais = 130;
    std::string fichier = std::to_string(lyonnais + 20) + "\n";
    const char* prenoms[] = {"Élodie", "Gaël", "Françoise", "Noé", "Jean-Loïc"};
    for (int i = 0; i < lyonnais + 20; ++i) {
        const bool lyon = i < lyonnais;
        fichier += std::to_string(1000 + i) + "\nNom" + std::string(1, static_cast<char>('A' + i % 26)) +
                   std::to_string(i) + "\n" + prenoms[i % 5] + "\n12.00\t 13.50\t 9.25\t 14.00\n1\n" +
                   (lyon ? "Lyon\nDroit" : "Nice\nÉconomie") + "\n" + std::to_string(i % 9) + "\n0\n";
    }
    const fs::path d = dossierAvecLeFichier(fichier);
    const Resultat r = lancer(d, {"exporter", "--format", "xlsx", "--sortie", "liste.xlsx", "--ville", "Lyon",
                                  "--departement", "Droit", "--seulement", "--trier", "moyenne"});
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    convertir(d / "liste.xlsx", "pdf");
    const std::string info = sortieDe(d, "pdfinfo liste.pdf");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(info, m, std::regex("Pages: +([0-9]+)"))) << info;
    const int pages = std::stoi(m[1]);
    ASSERT_GE(pages, 2) << "assez de lignes pour plusieurs pages";
    int lignesDeLaPremiere = 0;
    for (int p = 1; p <= pages; ++p) {
        const std::string page =
            sortieDe(d, "pdftotext -layout -f " + std::to_string(p) + " -l " + std::to_string(p) + " liste.pdf -");
        for (const char* colonne : {"numéro", "nom", "prénom", "maths", "français", "anglais", "spécialité",
                                    "place dans la liste", "ville", "département", "code 1", "code 2"})
            EXPECT_NE(page.find(colonne), std::string::npos) << "page " << p << " : " << colonne << "\n" << page;
        EXPECT_NE(page.find("candidatures exporter --departement Droit --seulement --trier moyenne --ville Lyon"),
                  std::string::npos)
            << page;
        EXPECT_NE(page.find("page " + std::to_string(p) + " sur " + std::to_string(pages)), std::string::npos) << page;
        EXPECT_NE(page.find("Jean-Loïc"), std::string::npos) << "les accents, sur la page " << p;
        const std::regex ligne(" Lyon +Droit ");
        if (p == 1)
            lignesDeLaPremiere = static_cast<int>(
                std::distance(std::sregex_iterator(page.begin(), page.end(), ligne), std::sregex_iterator()));
    }
    ASSERT_GT(lignesDeLaPremiere, 0);
    EXPECT_EQ(pages, (lyonnais + lignesDeLaPremiere - 1) / lignesDeLaPremiere)
        << lignesDeLaPremiere << " lignes sur la première page";
}

// Ce qui ne peut pas s'écrire : dit clairement, avec son statut, sans que
// ni le fichier de données ni un classeur d'avant sous ce nom ne changent,
// et rien laissé à côté.
TEST(Classeur, RefusEtEchecsNAbimentRien) {
    const fs::path d = dossierAvecLeFichier(PIEGES);
    ecrire(d / "avant.xlsx", "un classeur d'avant");
    fs::create_symlink("part2.don", d / "lien.xlsx");
    const struct {
        std::vector<std::string> options;
        int statut;
        const char* message;
    } cas[] = {
        {{"--format", "xlsx"}, 2, "nommez son fichier avec --sortie FICHIER"},
        {{"--sortie", "x.xlsx"}, 2, "--sortie ne sert qu'au format xlsx"},
        {{"--format", "xlsx", "--sortie", "absent/liste.xlsx"},
         3,
         "le classeur absent/liste.xlsx ne peut pas être écrit"},
        {{"--format", "xlsx", "--sortie", "part2.don"}, 3, "--sortie nomme part2.don lui-même"},
        {{"--format", "xlsx", "--sortie", "lien.xlsx"}, 3, "--sortie nomme part2.don lui-même"},
        {{"--format", "xlsx", "--sortie", "."}, 3, "ne peut pas être écrit"},
    };
    for (const char* commande : {"exporter", "statistiques"})
        for (const auto& c : cas) {
            std::vector<std::string> arguments = {commande};
            arguments.insert(arguments.end(), c.options.begin(), c.options.end());
            const Resultat r = lancer(d, arguments);
            EXPECT_EQ(r.statut, c.statut) << commande << " " << c.options.back() << r.erreurs;
            EXPECT_TRUE(situations::contient(r.erreurs, c.message)) << r.erreurs;
            EXPECT_EQ(r.sortie, "");
            EXPECT_TRUE(lire(d / "part2.don") == PIEGES);
            EXPECT_EQ(lire(d / "avant.xlsx"), "un classeur d'avant");
            EXPECT_EQ(lesNoms(d), "avant.xlsx\nlien.xlsx\npart2.don\n") << commande;
        }
}

// Un dossier qu'un autre utilisateur ne peut écrire, un système de
// fichiers plein : le statut 3, la cause, le classeur d'avant intact.
TEST(Classeur, DossierInterditEtDisquePlein) {
    if (!situations::root()) GTEST_SKIP() << "il faut être root pour monter une image et changer d'utilisateur";
    const fs::path base = dossierNeuf(), d = base / "donnees";
    fs::create_directories(d);
    // Un fichier assez gros pour que son classeur ne tienne pas dans ce qui
    // reste de l'image.
    situations::generer(d, 20000, 5);
    const std::string donnees = lire(d / "part2.don");
    montages::Monte petit(base / "petit");
    montages::monterImage(petit, "mkfs.ext2 -q -F", 2);
    if (!petit.pourquoi.empty()) GTEST_SKIP() << petit.pourquoi;
    ecrire(petit.point / "liste.xlsx", "un classeur d'avant");
    // Le reste de la place pris (dd finit en échec quand le disque est plein).
    if (std::system(
            ("dd if=/dev/zero of=" + (petit.point / "plein").string() + " bs=4k count=1M 2>/dev/null").c_str()) == 0)
        GTEST_SKIP() << "l'image ne s'est pas remplie";
    const Resultat plein =
        lancer(d, {"exporter", "--format", "xlsx", "--sortie", (petit.point / "liste.xlsx").string()});
    EXPECT_EQ(plein.statut, 3) << plein.erreurs;
    EXPECT_TRUE(situations::contient(plein.erreurs, "le classeur n'a pas pu être écrit en entier")) << plein.erreurs;
    EXPECT_EQ(lire(petit.point / "liste.xlsx"), "un classeur d'avant");
    EXPECT_TRUE(lire(d / "part2.don") == donnees);
    EXPECT_EQ(lesNoms(petit.point), "liste.xlsx\nplein\n");

    const fs::path interdit = base / "interdit";
    fs::create_directories(interdit);
    fs::permissions(interdit, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(d, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(d / "part2.don", fs::perms::others_read, fs::perm_options::add);
    if (!situations::atteignablePar(situations::AUTRE, situations::AUTRE, {PROGRAMME, d, interdit}))
        GTEST_SKIP() << "l'utilisateur d'essai ne peut atteindre le programme ou " << d;
    Lancement autre;
    autre.arguments = {"exporter", "--format", "xlsx", "--sortie", (interdit / "liste.xlsx").string()};
    autre.utilisateur = situations::AUTRE;
    autre.groupe = situations::AUTRE;
    const Resultat refuse = executer(d, "", autre);
    EXPECT_EQ(refuse.statut, 3) << refuse.erreurs;
    EXPECT_TRUE(situations::contient(refuse.erreurs, "ne peut pas être écrit")) << refuse.erreurs;
    EXPECT_TRUE(fs::is_empty(interdit));
}

// Passé 1 048 576 lignes (l'en-tête compris), la suite dans une autre
// feuille au même en-tête, et la sortie d'erreur le dit.
TEST(Classeur, UneFeuillePleineContinueDansUneAutre) {
    if (sansUnzip()) GTEST_SKIP() << "unzip absent";
    const fs::path d = dossierNeuf();
    std::FILE* f = std::fopen((d / "part2.don").c_str(), "w");
    ASSERT_TRUE(genererFichierDuBureau(f, 100'000, 3, CHOIX_NATIONAUX));
    ASSERT_EQ(std::fclose(f), 0);
    // Les lignes de l'export : une par choix, une par étudiant sans choix.
    const Resultat nombres = lancer(d, {"statistiques", "--format", "csv", "--table", "nombres"});
    ASSERT_EQ(nombres.statut, 0) << nombres.erreurs;
    long lignes = 0;
    const Table t = lireCsv(nombres.sortie);
    for (std::size_t i = 1; i < t.size(); ++i) lignes += std::max(1L, std::stol(t[i][0])) * std::stol(t[i][1]);
    ASSERT_GT(lignes, 1'048'575) << "assez de lignes pour deux feuilles";
    const Resultat r = lancer(d, {"exporter", "--format", "xlsx", "--sortie", "tout.xlsx"});
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(r.erreurs,
              "candidatures : la feuille « liste » est pleine (1048576 lignes) : la suite va dans « liste (2) »\n");
    const std::string classeur = membre(d / "tout.xlsx", "xl/workbook.xml");
    EXPECT_NE(classeur.find("<sheet name=\"liste (2)\""), std::string::npos) << classeur;
    const std::string premiere = membre(d / "tout.xlsx", "xl/worksheets/sheet1.xml");
    EXPECT_NE(premiere.find("<dimension ref=\"A1:L1048576\"/>"), std::string::npos) << premiere.substr(0, 400);
    const std::string seconde = membre(d / "tout.xlsx", "xl/worksheets/sheet2.xml");
    EXPECT_NE(seconde.find("<dimension ref=\"A1:L" + std::to_string(lignes - 1'048'575 + 1) + "\"/>"),
              std::string::npos)
        << seconde.substr(0, 400);
    EXPECT_NE(seconde.find("<is><t>numéro</t></is>"), std::string::npos) << "le même en-tête";
}

// Un arrêt demandé (Ctrl-C, SIGTERM) pendant l'écriture d'un grand
// classeur : le programme s'arrête par ce signal, et ni le nom temporaire
// ni le nom demandé ne restent ; un classeur d'avant sous ce nom est intact.
TEST(Classeur, UnArretPendantLEcritureNeLaisseRien) {
    const fs::path d = dossierNeuf();
    std::FILE* f = std::fopen((d / "part2.don").c_str(), "w");
    ASSERT_TRUE(genererFichierDuBureau(f, 60'000, 9, CHOIX_NATIONAUX));
    ASSERT_EQ(std::fclose(f), 0);
    ecrire(d / "liste.xlsx", "un classeur d'avant");
    // Les fichiers sans nom que le programme tient ouverts dans le dossier :
    // le classeur à venir (O_TMPFILE, « #inœud »), et ceux où la bibliothèque
    // écrit les lignes au fur et à mesure.
    const auto sansNom = [&](pid_t pid) {
        std::size_t n = 0;
        std::error_code e;
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", e)) {
            const std::string cible = fs::read_symlink(fd.path(), e).string();
            if (cible.rfind(d.string() + "/", 0) == 0 && cible.find("(deleted)") != std::string::npos) ++n;
        }
        return n;
    };
    for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
        Lancement l;
        l.arguments = {"exporter", "--format", "xlsx", "--sortie", "liste.xlsx"};
        Processus p = demarrer(d, l);
        // Le classeur et les lignes en cours d'écriture, au milieu de l'export.
        ASSERT_TRUE(attendreQue([&] { return sansNom(p.pid) >= 2; }, 120)) << "l'écriture n'a pas été vue";
        ASSERT_EQ(kill(p.pid, signal), 0);
        const Resultat r = attendre(p, "");
        EXPECT_EQ(r.statut, 128 + signal) << r.erreurs;
        EXPECT_EQ(lesNoms(d), "liste.xlsx\npart2.don\n") << signal;
        EXPECT_EQ(lire(d / "liste.xlsx"), "un classeur d'avant");
    }
}

namespace {

// Ce que --sortie nomme, posé pour de vrai dans le dossier de l'essai.
struct CasDeSortie {
    const char* nom;
    bool root;                                   // mknod : root seul
    const char* cible;                           // ce que --sortie nomme
    std::function<void(const fs::path&)> poser;  // pose d/cible (et ce qu'il faut)
    int statut;
    const char* message;  // sur la sortie d'erreur, s'il est refusé
};

struct stat etatDe(const fs::path& p, bool suivre = false) {
    struct stat st {};
    EXPECT_EQ(suivre ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st), 0) << p;
    return st;
}

// Une prise Unix qui reste dans le dossier (le processus qui l'a liée s'en va).
// Nommée par le descripteur de son dossier (/proc/self/fd/N/nom) : le
// chemin d'un clone profond dépasserait les 108 octets d'une adresse.
void poserUnePrise(const fs::path& p) {
    const int dossier = open(p.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dossier, 0) << p.parent_path();
    const std::string court = "/proc/self/fd/" + std::to_string(dossier) + "/" + p.filename().string();
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    ASSERT_LT(court.size(), sizeof a.sun_path) << court;
    std::strcpy(a.sun_path, court.c_str());
    const int lie = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    const int erreur = errno;
    (void)close(s);
    (void)close(dossier);
    ASSERT_EQ(lie, 0) << std::strerror(erreur);
    ASSERT_TRUE(fs::is_socket(fs::symlink_status(p))) << p;
}

bool estUnClasseur(const fs::path& p) { return lire(p).rfind("PK", 0) == 0; }

}  // namespace

// Ce que --sortie nomme : un tube nommé, un appareil, une prise, un dossier,
// un lien vers un tube, les noms que le programme pose à côté du fichier de
// données sont refusés (3) et laissés exactement tels qu'ils étaient ; un
// lien vers un fichier ordinaire mène à ce fichier, remplacé, le lien gardé.
TEST(Classeur, CeQueSortieNommeEstRemplaceOuLaisse) {
    const auto rien = [](const fs::path&) {};
    const CasDeSortie cas[] = {
        {"TubeNomme", false, "cible", [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "cible").c_str(), 0644), 0); }, 3,
         "c'est un tube nommé"},
        {"Appareil", true, "cible",
         [](const fs::path& d) { ASSERT_EQ(mknod((d / "cible").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0); }, 3,
         "c'est un périphérique"},
        {"Prise", false, "cible", [](const fs::path& d) { poserUnePrise(d / "cible"); }, 3, "c'est une prise"},
        {"Dossier", false, "cible", [](const fs::path& d) { fs::create_directory(d / "cible"); }, 3,
         "c'est un dossier"},
        {"LienVersUnTube", false, "cible",
         [](const fs::path& d) {
             ASSERT_EQ(mkfifo((d / "tube").c_str(), 0644), 0);
             fs::create_symlink("tube", d / "cible");
         },
         3, "c'est un tube nommé"},
        {"LienQuiNeMeneNullePart", false, "cible", [](const fs::path& d) { fs::create_symlink("absent", d / "cible"); },
         3, "lien symbolique qui ne mène à aucun fichier"},
        {"LeVerrouDuFichier", false, "part2.don.verrou", rien, 3, "un nom que le programme pose à côté de lui"},
        {"UnNouveauFichierDuFichier", false, "part2.don.nouveau-abcdefghij", rien, 3,
         "un nom que le programme pose à côté de lui"},
        {"LienVersUnClasseur", false, "cible",
         [](const fs::path& d) {
             fs::create_directory(d / "ailleurs");
             ecrire(d / "ailleurs" / "vrai.xlsx", "un classeur d'avant");
             fs::create_symlink("ailleurs/vrai.xlsx", d / "cible");
         },
         0, ""},
    };
    for (const char* commande : {"exporter", "statistiques"})
        for (const CasDeSortie& c : cas) {
            if (c.root && !situations::root()) {
                std::printf("%s : sauté, il faut être root pour mknod\n", c.nom);
                continue;
            }
            const fs::path d = dossierNeuf() / c.nom;
            fs::create_directories(d);
            ecrire(d / "part2.don", PIEGES);
            c.poser(d);
            const fs::path cible = d / c.cible;
            const bool existait = fs::exists(fs::symlink_status(cible));
            const struct stat avant = existait ? etatDe(cible) : (struct stat){};
            const std::string noms = lesNoms(d);
            const Resultat r = lancer(d, {commande, "--format", "xlsx", "--sortie", c.cible});
            EXPECT_EQ(r.statut, c.statut) << commande << " " << c.nom << " : " << r.erreurs;
            EXPECT_EQ(fs::exists(fs::symlink_status(cible)), existait) << c.nom;
            if (existait) {
                // Le nom lui-même n'a pas changé de fichier : le lien reste un lien.
                const struct stat apres = etatDe(cible);
                EXPECT_EQ(apres.st_ino, avant.st_ino) << c.nom;
                EXPECT_EQ(apres.st_mode, avant.st_mode) << c.nom;
                EXPECT_EQ(apres.st_rdev, avant.st_rdev) << c.nom;
            }
            EXPECT_EQ(lesNoms(d), noms) << commande << " " << c.nom;
            EXPECT_TRUE(lire(d / "part2.don") == PIEGES);
            if (c.statut != 0) {
                EXPECT_TRUE(situations::contient(r.erreurs, c.message)) << c.nom << " : " << r.erreurs;
            } else {
                EXPECT_TRUE(estUnClasseur(d / "ailleurs" / "vrai.xlsx")) << commande;
                EXPECT_EQ(lesNoms(d / "ailleurs"), "vrai.xlsx\n");
            }
        }
}

// Un classeur que son propriétaire a fermé aux autres (les notes des
// étudiants), d'un autre groupe, avec une ACL : refait, il garde ses droits,
// son groupe et son ACL.
TEST(Classeur, RefaitIlGardeSesDroits) {
    if (!situations::root()) GTEST_SKIP() << "il faut être root pour donner le classeur à un autre groupe";
    const fs::path d = dossierAvecLeFichier(PIEGES);
    ASSERT_EQ(lancer(d, {"exporter", "--format", "xlsx", "--sortie", "notes.xlsx"}).statut, 0);
    const fs::path f = d / "notes.xlsx";
    ASSERT_EQ(chown(f.c_str(), situations::UTILISATEUR, situations::GROUPE_PARTAGE), 0);
    ASSERT_EQ(chmod(f.c_str(), 0640), 0);
    const std::string acl = situations::aclLectureDe(4321);
    const bool avecAcl = setxattr(f.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    const struct stat avant = etatDe(f);
    ino_t precedent = avant.st_ino;
    for (const char* commande : {"exporter", "statistiques"}) {
        const Resultat r = lancer(d, {commande, "--format", "xlsx", "--sortie", "notes.xlsx"});
        ASSERT_EQ(r.statut, 0) << r.erreurs;
        const struct stat apres = etatDe(f);
        EXPECT_NE(apres.st_ino, precedent) << "le classeur n'a pas été refait";
        precedent = apres.st_ino;
        EXPECT_EQ(apres.st_mode & 07777, avant.st_mode & 07777) << commande;
        EXPECT_EQ(apres.st_uid, situations::UTILISATEUR) << commande;
        EXPECT_EQ(apres.st_gid, situations::GROUPE_PARTAGE) << commande;
        if (avecAcl) {
            std::string lue(acl.size() + 64, '\0');
            const ssize_t n = getxattr(f.c_str(), "system.posix_acl_access", lue.data(), lue.size());
            ASSERT_GT(n, 0) << commande << " : l'ACL est perdue";
            lue.resize(static_cast<std::size_t>(n));
            EXPECT_TRUE(lue == acl) << commande;
        } else {
            std::printf("ACL impossible ici : seuls droits et groupe vérifiés\n");
        }
        EXPECT_EQ(lesNoms(d), "notes.xlsx\npart2.don\n");
    }
}

// Là où le système ne sait pas créer de fichier sans nom (bindfs, FUSE) :
// le classeur s'écrit sous un nom caché qui porte le démarrage de la
// machine et le processus. Le nom qu'a laissé un processus fini (ou d'un
// autre démarrage) est effacé par le classeur suivant du même nom ; celui
// d'un processus qui tourne encore reste, comme tout autre nom.
TEST(Classeur, SansFichierSansNomLesRestesDesFinisEffaces) {
    if (!situations::root()) GTEST_SKIP() << "il faut être root pour monter un système de fichiers FUSE";
    const fs::path base = dossierNeuf(), source = base / "source";
    fs::create_directories(source);
    montages::Monte m(base / "fuse");
    montages::monterBindfs(m, source);
    if (!m.pourquoi.empty()) GTEST_SKIP() << "FUSE impossible ici : " << m.pourquoi;
    const fs::path d = m.point;
    const int essai = open(d.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (essai >= 0) {
        (void)close(essai);
        GTEST_SKIP() << "bindfs sait ici créer des fichiers sans nom : le cas n'est pas celui voulu";
    }
    // Assez d'étudiants pour que le classeur prenne le temps d'être vu.
    std::FILE* f = std::fopen((d / "part2.don").c_str(), "w");
    ASSERT_TRUE(genererFichierDuBureau(f, 60'000, 9, CHOIX_NATIONAUX));
    ASSERT_EQ(std::fclose(f), 0);
    const std::string demarrage = lire("/proc/sys/kernel/random/boot_id").substr(0, 8);
    // Un processus fini (un numéro qu'aucun processus ne porte), un autre
    // démarrage, et ce processus-ci, qui tourne.
    pid_t fini = 0;
    for (pid_t p = 4'000'000; p > 1000 && !fini; --p)
        if (kill(p, 0) != 0 && errno == ESRCH) fini = p;
    const std::string duFini = ".liste.xlsx.candidatures-" + demarrage + "-" + std::to_string(fini) + "-abcdefgh";
    const std::string dAvant = ".liste.xlsx.candidatures-00000000-" + std::to_string(getpid()) + "-abcdefgh";
    const std::string duVivant = ".liste.xlsx.candidatures-" + demarrage + "-" + std::to_string(getpid()) + "-abcdefgh";
    for (const std::string& n : {duFini, dAvant, duVivant}) ecrire(d / n, "un classeur à moitié écrit");
    const Resultat r = lancer(d, {"exporter", "--format", "xlsx", "--sortie", "liste.xlsx"});
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_TRUE(estUnClasseur(d / "liste.xlsx"));
    EXPECT_EQ(lesNoms(d), duVivant + "\nliste.xlsx\npart2.don\n");
    // Un arrêt pendant l'écriture efface son propre nom caché.
    Lancement l;
    l.arguments = {"exporter", "--format", "xlsx", "--sortie", "autre.xlsx"};
    (void)fs::remove(d / duVivant);
    Processus p = demarrer(d, l);
    ASSERT_TRUE(attendreQue(
        [&] {
            for (const auto& e : fs::directory_iterator(d))
                if (e.path().filename().string().rfind(".autre.xlsx.candidatures-", 0) == 0) return true;
            return false;
        },
        120))
        << "le nom caché n'est pas apparu";
    ASSERT_EQ(kill(p.pid, SIGTERM), 0);
    const Resultat arrete = attendre(p, "");
    EXPECT_EQ(arrete.statut, 128 + SIGTERM) << arrete.erreurs;
    EXPECT_EQ(lesNoms(d), "liste.xlsx\npart2.don\n");
}
