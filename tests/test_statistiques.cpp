// SPDX-License-Identifier: GPL-3.0-or-later
// candidatures statistiques : chaque chiffre de chaque table, sur un petit
// fichier dont on les connaît tous, puis recompté à part depuis l'export
// d'un fichier de bureau généré, entier et filtré ; au terminal, les barres
// et l'alignement ; dans un tube, sans barres.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "csv.h"
#include "execution.h"
#include "generation.h"
#include "terminal.h"

namespace {

// Cinq étudiants sous la forme que le programme écrit : deux choix d'un même
// département (Alpha), un sans choix (Delta) ; Droit est tenu par quatre
// étudiants (un nombre pair), Chimie par un.
const std::string CINQ =
    "5\n"
    "1\nAlpha\nAnne\n10.00\t 10.00\t 10.00\t 10.00\n2\nLyon\nDroit\n0\n0\nParis\nDroit\n0\n0\n"
    "2\nBeta\nBruno\n12.00\t 8.00\t 14.00\t 16.00\n1\nLyon\nDroit\n0\n0\n"
    "4\nDelta\nDora\n5.00\t 5.00\t 5.00\t 5.00\n0\n"
    "5\nEpsilon\nÉric\n11.00\t 9.50\t 13.00\t 12.00\n1\nParis\nDroit\n0\n0\n"
    "3\nGamma\nGaël\n14.00\t 9.00\t 12.00\t 8.00\n2\nNice\nChimie\n0\n0\nLyon\nDroit\n0\n0\n";

Resultat statistiques(const fs::path& d, std::vector<std::string> options) {
    Lancement l;
    l.arguments = {"statistiques"};
    l.arguments.insert(l.arguments.end(), options.begin(), options.end());
    return executer(d, "", l);
}

}  // namespace

// Chaque chiffre connu d'avance : premier et tous (Alpha compté une fois
// pour Droit, deux lieux), le nombre de choix (zéro compris), les notes d'un
// nombre pair (Droit : la médiane entre les deux du milieu) et impair
// (Chimie), le tableau croisé ; filtré sans casse ni accents ; un filtre qui
// ne garde personne.
TEST(Statistiques, UnPetitFichierDontOnSaitTout) {
    const fs::path d = dossierAvecLeFichier(CINQ);
    const struct {
        std::vector<std::string> options;
        std::string csv;
        int statut;
    } cas[] = {
        {{"--format", "csv"}, "ville,departement,premier,tous\nNice,Chimie,1,1\nLyon,Droit,2,3\nParis,Droit,1,2\n", 0},
        {{"--format", "csv", "--table", "nombres"}, "choix,etudiants\n0,1\n1,2\n2,2\n", 0},
        {{"--format", "csv", "--table", "notes"},
         "departement,matiere,etudiants,moyenne,mediane,minimum,maximum\n"
         "Chimie,mathematiques,1,14.00,14.00,14.00,14.00\nChimie,francais,1,9.00,9.00,9.00,9.00\n"
         "Chimie,anglais,1,12.00,12.00,12.00,12.00\nChimie,specialite,1,8.00,8.00,8.00,8.00\n"
         "Droit,mathematiques,4,11.75,11.50,10.00,14.00\nDroit,francais,4,9.13,9.25,8.00,10.00\n"
         "Droit,anglais,4,12.25,12.50,10.00,14.00\nDroit,specialite,4,11.50,11.00,8.00,16.00\n",
         0},
        {{"--format", "csv", "--table", "croise"}, "departement,Lyon,Nice,Paris\nChimie,0,1,0\nDroit,3,0,2\n", 0},
        {{"--format", "csv", "--ville", "PARIS"}, "ville,departement,premier,tous\nParis,Droit,1,2\n", 0},
        {{"--format", "csv", "--table", "nombres", "--departement", "chimie"}, "choix,etudiants\n0,0\n1,0\n2,1\n", 0},
        {{"--format", "csv", "--ville", "nice", "--ville", "Paris"},
         "ville,departement,premier,tous\nNice,Chimie,1,1\nParis,Droit,1,2\n",
         0},
        {{"--format", "csv", "--ville", "Quimper"}, "ville,departement,premier,tous\n", 1},
    };
    for (const auto& c : cas) {
        const Resultat r = statistiques(d, c.options);
        std::string quoi;
        for (const std::string& o : c.options) quoi += o + " ";
        EXPECT_EQ(r.statut, c.statut) << quoi << r.erreurs;
        EXPECT_EQ(r.sortie, c.csv) << quoi;
        EXPECT_EQ(r.erreurs, c.statut ? "candidatures : aucun étudiant ne correspond à ces filtres\n" : "") << quoi;
    }
    // Au format tableur : « ; », virgule décimale, BOM, CRLF.
    const Resultat r = statistiques(d, {"--table", "notes", "--format", "tableur", "--departement", "Chimie"});
    EXPECT_EQ(r.sortie.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(r.sortie.find("Chimie;mathematiques;1;14,00;14,00;14,00;14,00\r\n"), std::string::npos) << r.sortie;
}

// Les tables d'un fichier de bureau généré, recomptées à part depuis son
// export CSV (une ligne par choix, sa place ; une ligne vide de choix pour
// un étudiant sans choix) : le fichier entier, puis filtré.
TEST(Statistiques, CommeLExportLeCompte) {
    const fs::path d = dossierNeuf();
    std::FILE* f = std::fopen((d / "part2.don").c_str(), "w");
    ASSERT_TRUE(genererFichierDuBureau(f, 20'000, 7, CHOIX_ORDINAIRES));
    ASSERT_EQ(std::fclose(f), 0);
    Lancement exporter;
    exporter.arguments = {"exporter", "--format", "csv"};
    const Resultat e = executer(d, "", exporter);
    ASSERT_EQ(e.statut, 0) << e.erreurs;
    const Table lignes = lireCsv(e.sortie);
    ASSERT_GT(lignes.size(), 20'000u);
    // Par étudiant (son numéro, son nom, son prénom) : ses notes et ses choix.
    struct Etudiant {
        std::vector<std::string> notes;
        std::vector<std::pair<std::string, std::string>> choix;  // dans l'ordre du fichier
    };
    std::map<std::string, Etudiant> etudiants;
    for (std::size_t i = 1; i < lignes.size(); ++i) {
        const auto& l = lignes[i];
        ASSERT_EQ(l.size(), 12u);
        Etudiant& x = etudiants[l[0] + "\n" + l[1] + "\n" + l[2]];
        x.notes = {l[3], l[4], l[5], l[6]};
        if (!l[7].empty()) x.choix.emplace_back(l[8], l[9]);
    }
    // Les filtres, valeurs tapées autrement que le fichier ne les tient.
    const struct {
        std::vector<std::string> options;
        std::string ville, departement;  // telles que le fichier les tient (vide : toutes)
    } filtres[] = {
        {{}, "", ""},
        {{"--departement", "GENIE CIVIL"}, "", "Génie civil"},
        {{"--ville", "beziers-nord"}, "Béziers-Nord", ""},
        {{"--ville", "PARIS", "--departement", "economie"}, "Paris", "Économie"},
    };
    for (const auto& filtre : filtres) {
        const auto garde = [&](const std::pair<std::string, std::string>& c) {
            return (filtre.ville.empty() || c.first == filtre.ville) &&
                   (filtre.departement.empty() || c.second == filtre.departement);
        };
        std::map<std::pair<std::string, std::string>, std::pair<int, int>>
            lieux;  // (département, ville) → premier, tous
        std::map<std::size_t, int> nombres;
        std::map<std::string, std::vector<std::vector<long long>>> notes;  // département → 4 listes, en centièmes
        for (const auto& [qui, x] : etudiants) {
            std::set<std::pair<std::string, std::string>> siens;
            std::set<std::string> departements;
            for (const auto& c : x.choix)
                if (garde(c)) siens.insert(c), departements.insert(c.second);
            const bool filtre_vide = filtre.ville.empty() && filtre.departement.empty();
            if (!filtre_vide && siens.empty()) continue;
            ++nombres[x.choix.size()];
            if (!x.choix.empty() && garde(x.choix.front()))
                ++lieux[{x.choix.front().second, x.choix.front().first}].first;
            for (const auto& c : siens) ++lieux[{c.second, c.first}].second;
            for (const std::string& dep : departements) {
                auto& n = notes[dep];
                n.resize(4);
                for (std::size_t k = 0; k < 4; ++k) {
                    std::string centiemes = x.notes[k];
                    centiemes.erase(std::remove(centiemes.begin(), centiemes.end(), '.'), centiemes.end());
                    n[k].push_back(std::stoll(centiemes));
                }
            }
        }
        std::vector<std::string> options = {"--format", "csv"};
        options.insert(options.end(), filtre.options.begin(), filtre.options.end());
        const std::string quoi = filtre.options.empty() ? "tout" : filtre.options[1];
        // choix : chaque lieu, ses deux comptes.
        Table choix = lireCsv(statistiques(d, options).sortie);
        ASSERT_FALSE(choix.empty()) << quoi;
        std::map<std::pair<std::string, std::string>, std::pair<int, int>> vus;
        for (std::size_t i = 1; i < choix.size(); ++i)
            vus[{choix[i][1], choix[i][0]}] = {std::stoi(choix[i][2]), std::stoi(choix[i][3])};
        EXPECT_EQ(vus, lieux) << quoi;
        // nombres : 0, 1, 2… jusqu'au plus grand.
        options.insert(options.end(), {"--table", "nombres"});
        Table n = lireCsv(statistiques(d, options).sortie);
        std::map<std::size_t, int> nombresVus;
        for (std::size_t i = 1; i < n.size(); ++i)
            if (std::stoi(n[i][1]) > 0) nombresVus[std::stoul(n[i][0])] = std::stoi(n[i][1]);
        EXPECT_EQ(nombresVus, nombres) << quoi;
        // notes : chaque département, chaque matière.
        options.back() = "notes";
        Table t = lireCsv(statistiques(d, options).sortie);
        ASSERT_EQ(t.size(), 1 + 4 * notes.size()) << quoi;
        // Des centièmes en texte ; a / b arrondi au plus proche, la moitié
        // vers le haut (les notes sont positives).
        const auto texte = [](long long c) {
            const std::string d = std::to_string(c % 100);
            return std::to_string(c / 100) + "." + (d.size() < 2 ? "0" + d : d);
        };
        const auto arrondi = [](long long a, long long b) { return (2 * a + b) / (2 * b); };
        for (std::size_t i = 1; i < t.size(); ++i) {
            std::vector<long long> v = notes.at(t[i][0])[(i - 1) % 4];
            std::sort(v.begin(), v.end());
            long long somme = 0;
            for (long long x : v) somme += x;
            const std::size_t m = v.size();
            const std::string ou = quoi + " " + t[i][0] + " " + t[i][1];
            EXPECT_EQ(t[i][2], std::to_string(m)) << ou;
            EXPECT_EQ(t[i][3], texte(arrondi(somme, static_cast<long long>(m)))) << ou;
            EXPECT_EQ(t[i][4], texte(arrondi(v[(m - 1) / 2] + v[m / 2], 2))) << ou;
            EXPECT_EQ(t[i][5], texte(v.front())) << ou;
            EXPECT_EQ(t[i][6], texte(v.back())) << ou;
        }
        // croise : chaque case, le compte « tous » de son lieu.
        options.back() = "croise";
        Table x = lireCsv(statistiques(d, options).sortie);
        ASSERT_FALSE(x.empty());
        for (std::size_t i = 1; i < x.size(); ++i)
            for (std::size_t k = 1; k < x[i].size(); ++k) {
                const auto l = lieux.find({x[i][0], x[0][k]});
                EXPECT_EQ(std::stoi(x[i][k]), l == lieux.end() ? 0 : l->second.second) << quoi;
            }
    }
}

// Au terminal : les tables alignées sur la largeur affichée, les barres des
// départements (et des villes d'un département filtré) ; dans un tube, sans
// barres.
TEST(Statistiques, AuTerminalDesBarresDansUnTubeNon) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierAvecLeFichier(CINQ);
    Terminal t(d, "statistiques --departement droit --table choix");
    ASSERT_TRUE(t.termine(0)) << t.ecran();
    const std::string e = t.ecran();
    EXPECT_NE(e.find("ville  département  premier  tous\nLyon   Droit              2     3\nParis  Droit              "
                     "1     2\n"),
              std::string::npos)
        << e;
    // Droit, 4 étudiants : la barre la plus longue ; Paris, 2 sur 3.
    const std::size_t droit = e.find("Droit  4  ");
    ASSERT_NE(droit, std::string::npos) << e;
    EXPECT_GT(e.find('\n', droit) - droit, 60u) << "à la largeur du terminal (120 colonnes)";
    EXPECT_NE(e.find("Lyon   3  \u2588"), std::string::npos) << e;
    EXPECT_NE(e.find("Paris  2  \u2588"), std::string::npos) << e;
    // Des noms larges (deux colonnes par caractère) et accentués : les
    // colonnes alignées sur ce que l'écran montre, non sur les octets.
    const fs::path larges = d / "larges";
    fs::create_directories(larges);
    ecrire(larges / "part2.don",
           "3\n"
           "1\nAlpha\nAnne\n10.00\t 10.00\t 10.00\t 10.00\n1\n東京\nDroit\n0\n0\n"
           "2\nBeta\nBruno\n12.00\t 8.00\t 14.00\t 16.00\n1\nÉvry\nDroit\n0\n0\n"
           "3\nGamma\nGaël\n14.00\t 9.00\t 12.00\t 8.00\n1\nLyon\n日本語\n0\n0\n");
    Terminal w(larges, "statistiques --table choix");
    ASSERT_TRUE(w.termine(0)) << w.ecran();
    const std::string ew = w.ecran();
    EXPECT_NE(ew.find("ville  département  premier  tous\n"
                      "Évry   Droit              1     1\n"
                      "東京   Droit              1     1\n"
                      "Lyon   日本語             1     1\n"),
              std::string::npos)
        << ew;
    EXPECT_NE(ew.find("Droit   2  █"), std::string::npos) << ew;
    EXPECT_NE(ew.find("日本語  1  █"), std::string::npos) << ew;
    // Toutes les tables d'un fichier de bureau : plus longues que l'écran,
    // par le pager.
    const fs::path grand = d / "grand";
    fs::create_directories(grand);
    std::FILE* f = std::fopen((grand / "part2.don").c_str(), "w");
    ASSERT_TRUE(genererFichierDuBureau(f, 2000, 5, CHOIX_ORDINAIRES));
    ASSERT_EQ(std::fclose(f), 0);
    ecrire(grand / "pager.sh", "cat > recu; echo PAGER PARTI\n");
    Terminal p(grand, "statistiques", "PAGER=\"sh " + (grand / "pager.sh").string() + "\"");
    ASSERT_TRUE(p.attendre("PAGER PARTI")) << p.ecran();
    ASSERT_TRUE(p.termine(0)) << p.ecran();
    const std::string recu = lire(grand / "recu");
    for (const char* titre :
         {"Choix par département et ville", "Étudiants par département (à une place ou une autre)",
          "Nombre de choix par étudiant", "Notes par département", "Étudiants par département et ville"})
        EXPECT_NE(recu.find(titre), std::string::npos) << titre;
    EXPECT_NE(recu.find("\u2588"), std::string::npos);
    // Dans un tube : les mêmes tables, sans barres.
    const Resultat r = statistiques(d, {});
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.sortie.find("\u2588"), std::string::npos) << r.sortie;
    EXPECT_NE(r.sortie.find("Droit        maths               4    11.75    11.50    10.00    14.00\n"),
              std::string::npos)
        << r.sortie;
}
