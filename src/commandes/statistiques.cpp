// SPDX-License-Identifier: GPL-3.0-or-later
// candidatures statistiques : ce que tient le fichier, en tables. Les
// comptes d'abord (statistiques_comptes.cpp), puis une mise en forme : au
// terminal, des tables alignées avec des barres, par le pager ; dans un
// tube, les mêmes sans barres ; en CSV (--format), une table par exécution.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commandes/commandes.h"
#include "commandes/filtres.h"
#include "commandes/formats_csv.h"
#include "commandes/sortie_en_classeur.h"
#include "commandes/statistiques_comptes.h"
#include "commun/messages.h"
#include "commun/pliage.h"
#include "commun/textes.h"
#include "ecran/pagination.h"
#include "ecran/terminal.h"
#include "sortie/sortie.h"

namespace {

using Lignes = std::vector<std::vector<std::string>>;

// Les villes de la table des lieux, dans l'ordre des tables (chacune pliée
// une fois).
std::vector<std::string> villesDe(const Statistiques& s) {
    // A city comes back in s.lieux once per department that has it; the map keeps one entry for
    // each exact spelling, so plier runs once per city.
    std::map<std::string, std::string> parCle;
    // The sort key is the folded name, a zero byte, then the name as written. The zero byte sorts
    // before any letter, so a name comes before the longer ones that begin with it, and two
    // spellings with the same fold stay side by side, in a fixed order.
    for (const auto& [lieu, compte] : s.lieux)
        if (!parCle.count(lieu.ville)) parCle.emplace(lieu.ville, plier(lieu.ville) + '\0' + lieu.ville);
    std::vector<std::pair<std::string, std::string>> rangees;
    for (const auto& [ville, cle] : parCle) rangees.emplace_back(cle, ville);
    std::sort(rangees.begin(), rangees.end());
    std::vector<std::string> villes;
    for (const auto& [cle, ville] : rangees) villes.push_back(ville);
    return villes;
}

// --- Les tables, en lignes de textes (la première : l'en-tête) ---

Lignes tableDesChoix(const Statistiques& s) {
    Lignes l = {{"ville", "departement", "premier", "tous"}};
    for (const auto& [lieu, compte] : s.lieux)
        l.push_back({lieu.ville, lieu.departement, std::to_string(compte.premier), std::to_string(compte.tous)});
    return l;
}

Lignes tableDesNombres(const Statistiques& s) {
    Lignes l = {{"choix", "etudiants"}};
    // The last key is the largest number of choices seen, and the rows run from 0 up to it.
    // Numbers that no student has still get a row: with only the keys 0 and 3, rows 1 and 2 are
    // written with 0 students.
    const std::size_t plus = s.parNombreDeChoix.empty() ? 0 : s.parNombreDeChoix.rbegin()->first;
    // The second condition matters when there is nothing to count: plus is then 0, and the loop
    // would otherwise write one row for 0 choices.
    for (std::size_t n = 0; n <= plus && !s.parNombreDeChoix.empty(); ++n) {
        const auto v = s.parNombreDeChoix.find(n);
        l.push_back({std::to_string(n), std::to_string(v == s.parNombreDeChoix.end() ? 0 : v->second)});
    }
    return l;
}

// Each department gives four consecutive rows in the order of MATIERES; enTexte finds the subject
// again from the row number, so this order must hold. The decimal sign is the caller's: the CSV
// format's own, but '.' for the workbook, which reads the cells back as numbers.
Lignes tableDesNotes(const Statistiques& s, char virgule) {
    Lignes l = {{"departement", "matiere", "etudiants", "moyenne", "mediane", "minimum", "maximum"}};
    for (const auto& [departement, matieres] : s.notes)
        for (std::size_t k = 0; k < 4; ++k) {
            const NotesDUneMatiere& n = matieres[k];
            l.push_back({departement, MATIERES[k], std::to_string(n.nombreDeCandidats()),
                         centiemesEnTexte(n.moyenne(), virgule), centiemesEnTexte(n.mediane(), virgule),
                         centiemesEnTexte(n.minimum(), virgule), centiemesEnTexte(n.maximum(), virgule)});
        }
    return l;
}

Lignes tableCroisee(const Statistiques& s) {
    const std::vector<std::string> villes = villesDe(s);
    Lignes l = {{"departement"}};
    l.front().insert(l.front().end(), villes.begin(), villes.end());
    // Looking a pair up here gives 0 where a department and a city never meet, so every row has as
    // many cells as the header, in the order of villes.
    std::map<std::pair<std::string, std::string>, std::size_t> tous;  // (département, ville), sans rien plier
    for (const auto& [lieu, compte] : s.lieux) tous[{lieu.departement, lieu.ville}] = compte.tous;
    for (const auto& [departement, n] : s.candidatsParDepartement) {
        std::vector<std::string> ligne = {departement};
        for (const std::string& v : villes) {
            const auto c = tous.find({departement, v});
            ligne.push_back(std::to_string(c == tous.end() ? 0 : c->second));
        }
        l.push_back(std::move(ligne));
    }
    return l;
}

// --- En CSV ---

// Un nombre tel que les tables l'écrivent (un compte, une note avec sa
// virgule), qu'un tableur doit lire comme un nombre.
bool estUnNombreEcrit(std::string_view v, char virgule) {
    // With ',' as decimal sign, "12,50" is split into "12" and "50", both digits: a number. "12"
    // has no sign, and its decimals count as "0". "-Lyon" loses its dash, but letters remain: a
    // text.
    if (!v.empty() && v.front() == '-') v.remove_prefix(1);
    const std::size_t separateur = v.find(virgule);
    const std::string_view entier = v.substr(0, separateur);
    const std::string_view decimales = separateur == std::string_view::npos ? "0" : v.substr(separateur + 1);
    return queDesChiffres(entier) && queDesChiffres(decimales);
}

// Chaque cellule qui n'est pas un nombre écrit par les tables (un nom de
// ville ou de département, un en-tête qui en est fait) est gardée des
// formules, comme dans exporter.
int ecrireEnCsv(const Lignes& table, const Format& f) {
    Tampon t(stdout);
    ajouter(t, f.debut);
    for (const auto& ligne : table) {
        for (std::size_t k = 0; k < ligne.size(); ++k) {
            if (k) ajouter(t, f.separateur);
            // A number skips the formula guard, because a leading '-' would earn it an apostrophe
            // and the spreadsheet would see a text.
            if (estUnNombreEcrit(ligne[k], f.virgule))
                ajouterChamp(t, ligne[k], f);
            else
                ajouterTexteAuFormat(t, ligne[k], f);
        }
        ajouter(t, f.finDeLigne);
    }
    return finirLaSortie(t, 0);
}

// --- En classeur ---

// Une table dans sa feuille, chaque colonne de sa sorte : les nombres des
// tables sont des entiers, sauf les notes.
void feuilleDeLaTable(Classeur& x, const std::string& nom, const Lignes& table,
                      const std::vector<SorteDeCellule>& sortes) {
    // The first row names the columns and is not written as data, so table must hold at least its
    // header. When sortes is shorter than the row, its last entry serves for the remaining
    // columns: {Texte, Entier} covers the crossed table whatever its number of cities.
    std::vector<ColonneDuClasseur> colonnes;
    for (std::size_t k = 0; k < table.front().size(); ++k)
        colonnes.push_back({table.front()[k], k < sortes.size() ? sortes[k] : sortes.back()});
    x.feuille(nom, colonnes);
    for (std::size_t i = 1; i < table.size(); ++i) {
        for (std::size_t k = 0; k < table[i].size(); ++k) {
            const std::string& v = table[i][k];
            // The cells are texts turned back into numbers: stoll and stod throw on one that does
            // not begin with a number, so each sort must match what its table writes in that
            // column.
            switch (colonnes[k].sorte) {
                case SorteDeCellule::Texte: x.texte(k, v); break;
                case SorteDeCellule::Entier: x.entier(k, std::stoll(v)); break;
                case SorteDeCellule::Note: x.note(k, std::stod(v)); break;
            }
        }
        x.finirLaLigne();
    }
}

// Toutes les tables, une feuille chacune ; les totaux par département (et
// les villes d'un département que --departement choisit) avec leurs barres.
void ecrireLeClasseur(Classeur& x, const Statistiques& s, const FiltreDesLieux& filtre) {
    using S = SorteDeCellule;
    feuilleDeLaTable(x, "choix", tableDesChoix(s), {S::Texte, S::Texte, S::Entier});
    feuilleDeLaTable(x, "nombres", tableDesNombres(s), {S::Entier});
    // The point is needed here: in the C locale, stod would stop at a comma and read "12,50" as
    // 12.
    feuilleDeLaTable(x, "notes", tableDesNotes(s, '.'), {S::Texte, S::Texte, S::Entier, S::Note});
    feuilleDeLaTable(x, "croise", tableCroisee(s), {S::Texte, S::Entier});
    Lignes totaux = {{"departement", "etudiants"}};
    for (const auto& [departement, n] : s.candidatsParDepartement) totaux.push_back({departement, std::to_string(n)});
    feuilleDeLaTable(x, "departements", totaux, {S::Texte, S::Entier});
    x.barres(0, 1, "Étudiants par département (à une place ou une autre)");
    if (filtre.departements.empty()) return;
    Lignes villes = {{"ville", "departement", "etudiants"}};
    for (const auto& [lieu, compte] : s.lieux)
        villes.push_back({lieu.ville, lieu.departement, std::to_string(compte.tous)});
    feuilleDeLaTable(x, "villes", villes, {S::Texte, S::Texte, S::Entier});
    // The counts are in column 2 here, the department standing between them and the names.
    x.barres(0, 2, "Étudiants par ville (à une place ou une autre)");
}

// --- En texte ---

// Une table alignée sur la largeur affichée, les nombres à droite.
std::string aligner(const Lignes& table, const std::vector<bool>& aDroite) {
    // The header fixes the number of columns; a longer row would write past the end of largeurs.
    // Widths are in displayed columns, not bytes, since an accented letter takes several bytes in
    // UTF-8 but one column on screen.
    std::vector<std::size_t> largeurs(table.front().size(), 0);
    for (const auto& ligne : table)
        for (std::size_t k = 0; k < ligne.size(); ++k) largeurs[k] = std::max(largeurs[k], largeurAffichee(ligne[k]));
    std::string texte;
    for (const auto& ligne : table) {
        std::string l;
        for (std::size_t k = 0; k < ligne.size(); ++k) {
            const std::string blancs(largeurs[k] - largeurAffichee(ligne[k]), ' ');
            // Columns that aDroite does not reach are aligned to the left.
            l += (k ? "  " : "") + (k < aDroite.size() && aDroite[k] ? blancs + ligne[k] : ligne[k] + blancs);
        }
        while (!l.empty() && l.back() == ' ') l.pop_back();
        texte += l + "\n";
    }
    return texte;
}

// Les en-têtes des tables au terminal et dans un tube, en français.
Lignes enFrancais(Lignes table, const std::vector<std::string>& entete) {
    // The new header must have as many cells as the old one, because aligner sizes its columns
    // from it. The table is received by value, so the caller's is not changed.
    table.front() = entete;
    return table;
}

// Des barres proportionnelles aux comptes, à la largeur du terminal.
std::string barres(const std::vector<std::pair<std::string, std::size_t>>& comptes, std::size_t colonnes) {
    if (comptes.empty()) return {};
    // plus starts at 1, not 0, because it divides below: if all counts are zero, the bars are
    // simply empty.
    std::size_t noms = 0, chiffres = 0, plus = 1;
    for (const auto& [nom, n] : comptes) {
        noms = std::max(noms, largeurAffichee(nom));
        chiffres = std::max(chiffres, std::to_string(n).size());
        plus = std::max(plus, n);
    }
    // Of the 6 columns set aside, 4 are the two gaps of two spaces, and 2 stay free at the end of
    // the line. With 80 columns, names of 10 and counts of 4 digits, 60 remain for the longest
    // bar. The comparison comes before the subtraction, which would wrap around on unsigned
    // values; a terminal too narrow gets bars of 10.
    const std::size_t place = colonnes > noms + chiffres + 6 ? colonnes - noms - chiffres - 6 : 10;
    std::string texte;
    for (const auto& [nom, n] : comptes) {
        const std::string nombre = std::to_string(n);
        // Adding half the divisor rounds to the nearest: with place 60 and a maximum of 100, a
        // count of 25 gives (1500 + 50) / 100 = 15 blocks. The maximum fills place exactly, and a
        // very small count may get no block, its number still being shown.
        const std::size_t longueur = (n * place + plus / 2) / plus;
        std::string barre;
        // The block takes several bytes in UTF-8, so it is appended as a string; the constructor
        // that repeats a single char could not do it.
        for (std::size_t i = 0; i < longueur; ++i) barre += "\u2588";
        texte += nom + std::string(noms - largeurAffichee(nom), ' ') + "  " +
                 std::string(chiffres - nombre.size(), ' ') + nombre + "  " + barre + "\n";
    }
    return texte;
}

std::size_t colonnesDuTerminal() {
    winsize w{};
    // The call fails when the output is a pipe or a file, and a terminal may report 0 columns:
    // both give 80.
    return ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_col > 0 ? w.ws_col : 80;
}

std::string enTexte(const Statistiques& s, const std::string* table, const FiltreDesLieux& filtre, bool avecBarres) {
    // Without --table, all four sections follow one another; otherwise only the named one is
    // written.
    const auto veut = [&](const char* t) { return !table || *table == t; };
    std::string texte;
    const std::size_t colonnes = colonnesDuTerminal();
    if (veut("choix")) {
        texte +=
            "Choix par département et ville (premier : en tête de la liste du fichier, qui est par\n"
            "département, comme la liste du dialogue ; tous : à une place ou une autre)\n\n";
        texte += aligner(enFrancais(tableDesChoix(s), {"ville", "département", "premier", "tous"}),
                         {false, false, true, true});
        if (avecBarres) {
            std::vector<std::pair<std::string, std::size_t>> comptes;
            for (const auto& [d, n] : s.candidatsParDepartement) comptes.emplace_back(d, n);
            texte += "\nÉtudiants par département (à une place ou une autre)\n\n" + barres(comptes, colonnes);
            if (!filtre.departements.empty()) {
                comptes.clear();
                // One bar per place, not per city name: a name present in two chosen departments
                // appears twice.
                for (const auto& [lieu, compte] : s.lieux) comptes.emplace_back(lieu.ville, compte.tous);
                texte += "\nÉtudiants par ville de ce département\n\n" + barres(comptes, colonnes);
            }
        }
        texte += "\n";
    }
    if (veut("nombres")) {
        texte += "Nombre de choix par étudiant\n\n";
        texte += aligner(enFrancais(tableDesNombres(s), {"choix", "étudiants"}), {true, true}) + "\n";
    }
    if (veut("notes")) {
        texte += "Notes par département (les étudiants qui l'ont à une place ou une autre)\n\n";
        Lignes notes = enFrancais(tableDesNotes(s, '.'),
                                  {"département", "matière", "étudiants", "moyenne", "médiane", "minimum", "maximum"});
        // Row 0 is the header, so rows 1 to 4 take subjects 0 to 3, and row 5, the next
        // department, starts again at 0.
        for (std::size_t i = 1; i < notes.size(); ++i) notes[i][1] = MATIERES_EN_FRANCAIS[(i - 1) % 4];
        texte += aligner(notes, {false, false, true, true, true, true, true}) + "\n";
    }
    if (veut("croise")) {
        texte += "Étudiants par département et ville (à une place ou une autre)\n\n";
        Lignes croise = tableCroisee(s);
        croise.front().front() = "département";
        // The number of columns depends on the cities found, so the alignments are built from the
        // header: the department to the left, every count to the right.
        std::vector<bool> aDroite(croise.front().size(), true);
        aDroite.front() = false;
        texte += aligner(croise, aDroite) + "\n";
    }
    return texte;
}

}  // namespace

int statistiques(const LigneDeCommande& ligne) {
    const FiltreDesLieux filtre = filtreDe(ligne);
    std::unique_ptr<Classeur> classeur;
    if (const int refus = classeurDemande(ligne, "statistiques", classeur)) return refus;
    const std::string* table = derniereValeur(ligne, "--table");
    const std::string* format = derniereValeur(ligne, "--format");
    CompteAuChargement compte(filtre);
    const Selection pendant = compte.selection();
    ChaineChargee& l = chaineDeLaCommande();
    if (const int refus = lirePourUneCommande(l, &pendant)) return refus;
    Statistiques s;
    // The counts are made while reading, through the selection, and hold only if each student went
    // through it once. A file of 1000 students read twice would show 2000 seen against 1000 in the
    // chain.
    if (compte.vus() == static_cast<std::size_t>(l.nbCandidats)) {
        s = compte.resultat();
    } else {
        // Lu plus d'une fois (le fichier réécrit pendant la lecture) : compté
        // à nouveau sur la population lue, gardée cette fois.
        if (const int refus = lirePourUneCommande(l)) return refus;
        s = compterLaPopulation(l, filtre);
    }
    // Without a filter, an empty population is not an error: the tables are written and the status
    // stays 0.
    const bool personne = !filtre.vide() && s.candidats == 0;
    if (personne) direQuePersonneNEstGarde();
    const int statut = personne ? STATUT_PERSONNE : 0;
    // This must come before the test on format, which is also set for xlsx: formatNomme would take
    // that name for TABLEUR and write CSV to standard output.
    if (classeur) {
        ecrireLeClasseur(*classeur, s, filtre);
        return publierLeClasseur(*classeur, statut);
    }
    if (format) {
        const Format& f = formatNomme(format);
        // A CSV output holds a single table, the choices if --table is not given, whereas the text
        // and the workbook can hold several.
        const std::string nom = table ? *table : "choix";
        const Lignes t = nom == "nombres"  ? tableDesNombres(s)
                         : nom == "notes"  ? tableDesNotes(s, f.virgule)
                         : nom == "croise" ? tableCroisee(s)
                                           : tableDesChoix(s);
        // A failed write takes precedence over "nobody kept": the reader must know first that the
        // output is incomplete.
        const int ecrit = ecrireEnCsv(t, f);
        return ecrit ? ecrit : statut;
    }
    // The bars and the pager go together, for a terminal only; a pipe receives the plain tables.
    const bool terminal = auTerminal();
    const std::string texte = enTexte(s, table, filtre, terminal);
    if (terminal) {
        SortiePaginee sortie;
        (void)std::fputs(texte.c_str(), sortie.flux());
        sortie.fermer([](const std::string& court) { dire(court); });
    } else {
        dire(texte);
    }
    // Nothing is added to this buffer: it is there so that finirLaSortie flushes standard output
    // and reports a write that failed, for instance on a full disk.
    Tampon t(stdout);
    const int ecrit = finirLaSortie(t, 0);
    return ecrit ? ecrit : statut;
}
