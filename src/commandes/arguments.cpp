// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandes/arguments.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "commandes/mots_du_shell.h"
#include "commandes/table_des_commandes.h"
#include "commun/fichier_nomme.h"
#include "commun/messages.h"

namespace {

// Turns argv into a LigneDeCommande, and builds the usage, help and manual synopsis from the same
// command table. A file option placed first is moved behind the command name, then the first word
// picks a special answer, a table entry or, failing both, the front entry, whose options are then
// parsed. A statut of 0 or more means the run is already settled; only when it is still -1 is the
// data file named, so help and errors never reach that step.
int inconnu(std::string_view a) {
    signaler(message::argumentInconnu(std::string(a)));
    return 2;
}

// « candidatures exporter [--ville VILLE] [--format tableur|csv] »
std::string synopsis(const DefinitionDeCommande& c) {
    std::string s = "candidatures";
    if (!c.nom.empty()) s += " " + std::string(c.nom);
    for (const OptionDeCommande* o : optionsDe(c)) {
        // The file option is recognised by its address, not its name, so optionsDe must hand out
        // the very object that optionFichier returns.
        s += " [" + std::string(o == &optionFichier() ? FICHIER_COURT : o->nom);
        if (!o->valeur.empty()) {
            std::string v;
            for (std::string_view p : o->permises) v += (v.empty() ? "" : "|") + std::string(p);
            s += " " + (v.empty() ? std::string(o->valeur) : v);
        }
        s += "]";
    }
    if (!c.parametres.empty()) s += " [--] " + std::string(c.parametres);
    return s;
}

std::string usage() {
    std::string u;
    const auto ligne = [&](const std::string& l) { u += (u.empty() ? "usage : " : "        ") + l + "\n"; };
    ligne(synopsis(tableDesCommandes().front()));
    ligne("candidatures --help | -h | --version");
    for (const DefinitionDeCommande& c : tableDesCommandes())
        if (!c.nom.empty()) ligne(synopsis(c));
    ligne("candidatures COMMANDE --help");
    return u;
}

// L'exemple que cette installation a posé : à côté du programme lui-même
// (son préfixe, puis le dossier des données), quel que soit le préfixe
// choisi à l'installation (~/.local, /usr, une installation sous DESTDIR) ;
// sinon, celui que la configuration prévoyait.
std::string exempleInstalle() {
    std::error_code e;
    const std::filesystem::path programme = std::filesystem::read_symlink("/proc/self/exe", e);
    if (!e && std::filesystem::path(CANDIDATURES_BINDIR).is_relative()) {
        // One parent is climbed for the program's own name, then one for each part of the relative
        // bindir: with « bin », /usr/bin/candidatures gives /usr. A trailing slash in the bindir
        // yields an empty part, which must not count as a level.
        std::filesystem::path prefixe = programme.parent_path();
        for (const auto& dossier : std::filesystem::path(CANDIDATURES_BINDIR))
            if (!dossier.empty()) prefixe = prefixe.parent_path();
        const std::filesystem::path exemple = prefixe / CANDIDATURES_DATADIR / "candidatures" / "part2.don";
        if (std::filesystem::is_regular_file(exemple, e)) return exemple.lexically_normal().string();
    }
    return CANDIDATURES_EXEMPLE;
}

std::string aideDe(const DefinitionDeCommande& c) {
    std::string a = c.nom.empty() ? usage() : "usage : " + synopsis(c) + "\n";
    a += "\n" + std::string(c.aide);
    a += "\nOptions :\n";
    for (const OptionDeCommande* o : optionsDe(c)) {
        std::string tete = "  " + std::string(o == &optionFichier() ? "-f, " : "") + std::string(o->nom) +
                           (o->valeur.empty() ? "" : " " + std::string(o->valeur));
        // Pads the head to 22 bytes so the help texts line up, while keeping at least two spaces:
        // a head of 10 bytes grows to 22, one of 25 to 27.
        tete.resize(std::max<std::size_t>(tete.size() + 2, 22), ' ');
        a += tete + std::string(o->aide) + "\n";
    }
    a += "\n" + std::string(c.codes) + "\nLe manuel : man candidatures\n";
    if (c.nom.empty()) a += "Un fichier d'exemple, à copier dans son dossier : " + exempleInstalle() + "\n";
    return a;
}

// Le synopsis du manuel, en man(7).
int synopsisDuManuel() {
    std::string m;
    for (const DefinitionDeCommande& c : tableDesCommandes()) {
        std::string s = synopsis(c), echappe;
        // In man(7) a bare hyphen may be typeset as a typographic one; the escaped form stays a
        // minus that can be copied into a shell.
        for (char x : s) echappe += x == '-' ? std::string("\\-") : std::string(1, x);
        m += ".B " + echappe.substr(0, echappe.find(' ')) + "\n" + echappe.substr(echappe.find(' ') + 1) + "\n.br\n";
        if (c.nom.empty()) m += ".B candidatures\n\\-\\-help | \\-h | \\-\\-version\n.br\n";
    }
    return montrer(m + ".B candidatures\nCOMMANDE \\-\\-help\n");
}

}  // namespace

const std::string* derniereValeur(const LigneDeCommande& l, const std::string& option) {
    // An option without a value has an entry with an empty list, where back() would be undefined,
    // hence the second test. The pointer looks into l and lasts only as long as that list is
    // unchanged.
    const auto v = l.valeurs.find(option);
    return v == l.valeurs.end() || v->second.empty() ? nullptr : &v->second.back();
}

std::vector<std::string> valeursDe(const LigneDeCommande& l, const std::string& option) {
    const auto v = l.valeurs.find(option);
    return v == l.valeurs.end() ? std::vector<std::string>{} : v->second;
}

bool donnee(const LigneDeCommande& l, const std::string& option) { return l.valeurs.count(option) != 0; }

namespace {

// Les options et les arguments d'une commande, après son nom.
LigneDeCommande analyser(const DefinitionDeCommande& c, int debut, int argc, char** argv) {
    LigneDeCommande l;
    l.faire = c.faire;
    bool options = true;
    for (int i = debut; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (options && a == "--") {
            options = false;
            continue;
        }
        // Help wins over whatever follows it, but an error met earlier on the line has already
        // returned.
        if (options && (a == "--help" || a == "-h")) return l.statut = montrer(aideDe(c)), l;
        if (!options || a.empty() || a[0] != '-') {
            if (c.parametres.empty()) return l.statut = inconnu(a), l;
            l.arguments.emplace_back(a);
            continue;
        }
        const OptionDeCommande* o = optionDuMot(c, a);
        if (!o || (o->valeur.empty() && valeurDansLeMot(a))) return l.statut = inconnu(a), l;
        const std::string_view nom = o->nom;
        if (o->valeur.empty()) {
            l.simple = l.simple || nom == "--simple";
            // The bare lookup creates an empty entry, which is what donnee later finds.
            l.valeurs[std::string(nom)];
            continue;
        }
        std::string valeur;
        if (valeurDansLeMot(a)) {
            valeur = std::string(valeurDuMot(a));
        } else if (i + 1 < argc) {
            // The next word is taken whatever it looks like: after an option that expects a value,
            // « --help » or « -- » is that value.
            valeur = argv[++i];
        } else {
            return signaler(message::valeurManquante(std::string(nom))), l.statut = 2, l;
        }
        bool permise = o->permises.empty();
        for (std::string_view p : o->permises) permise = permise || p == valeur;
        if (!permise) return l.statut = inconnu(valeur), l;
        // An empty file name would reach fichierVoulu exactly as if the option had not been given,
        // so it is refused here. Other options without a list of permitted values accept an empty
        // one.
        if (valeur.empty() && o == &optionFichier())
            return signaler(message::valeurManquante(std::string(nom))), l.statut = 2, l;
        l.valeurs[std::string(nom)].push_back(valeur);
    }
    // Checked only after the loop, since arguments may come before, between or after the options.
    if (!c.parametres.empty() && l.arguments.empty()) {
        signaler(message::argumentManquant(std::string(c.nom), std::string(c.parametres)));
        l.statut = 2;
    }
    return l;
}

}  // namespace

namespace {

// Le fichier donné avant la commande va après son nom, où chaque commande
// le prend comme ses autres options : « -f a.don chercher x » se lit
// « chercher -f a.don x ».
std::vector<char*> commandeEnTete(int argc, char** argv) {
    std::vector<char*> a(argv, argv + argc);
    std::size_t i = 1;
    while (i < a.size() && optionDuMot(tableDesCommandes().front(), a[i]) == &optionFichier())
        i += valeurDansLeMot(a[i]) ? 1 : 2;
    // With « -f » as the last word, i jumps past the end; the line is then left as it is, and the
    // analysis reports the missing value.
    if (i == 1 || i >= a.size()) return a;
    for (const DefinitionDeCommande& c : tableDesCommandes())
        if (!c.nom.empty() && c.nom == a[i]) {
            // Only the command name changes places: with i = 3, words 1 to 3 turn by one, so the
            // options keep their order and the words after the command don't move.
            std::rotate(a.begin() + 1, a.begin() + static_cast<std::ptrdiff_t>(i),
                        a.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return a;
        }
    return a;
}

// L'option, sinon la variable, sinon part2.don du dossier courant.
void nommerLeFichier(const LigneDeCommande& l) {
    const std::string* f = derniereValeur(l, std::string(optionFichier().nom));
    nommerLeFichierDeDonnees(fichierVoulu(f ? *f : ""));
}

LigneDeCommande traiterLesArguments(int argc, char** argv) {
    const std::string_view premier = argc > 1 ? argv[1] : "";
    if (premier == "--help" || premier == "-h" || premier == "--version") {
        LigneDeCommande l;
        if (argc > 2) return l.statut = inconnu(argv[2]), l;
        l.statut = montrer(premier == "--version" ? message::version(CANDIDATURES_VERSION, CANDIDATURES_CONTACT)
                                                  : aideDe(tableDesCommandes().front()));
        return l;
    }
    // Pour la complétion du shell et le manuel, qui les tirent de la table.
    LigneDeCommande fait;
    if (premier == "--mots")
        return fait.statut = motsDuShell(std::vector<std::string_view>(argv + 2, argv + argc)), fait;
    if (premier == "--synopsis-du-manuel") return fait.statut = synopsisDuManuel(), fait;
    for (const DefinitionDeCommande& c : tableDesCommandes())
        if (!c.nom.empty() && c.nom == premier) return analyser(c, 2, argc, argv);
    // No command name was consumed, so parsing starts at word 1 instead of 2.
    return analyser(tableDesCommandes().front(), 1, argc, argv);
}

}  // namespace

LigneDeCommande traiterArguments(int argc, char** argv) {
    std::vector<char*> a = commandeEnTete(argc, argv);
    LigneDeCommande l = traiterLesArguments(static_cast<int>(a.size()), a.data());
    // The parsed line owns copies of its words, so it can outlive the vector a.
    if (l.statut < 0) nommerLeFichier(l);
    return l;
}
