// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandes/arguments.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "commandes/commandes.h"
#include "commandes/valeurs_du_fichier.h"
#include "commun/fichier_nomme.h"
#include "commun/messages.h"
#include "commun/messages_du_bureau.h"
#include "disque/fichier.h"

namespace {

// Une option d'une commande : son nom, le nom de sa valeur (vide si elle n'en
// prend pas), les valeurs permises (vide : toutes), ce qu'elle fait.
struct Option {
    std::string_view nom;
    std::string_view valeur;
    std::vector<std::string_view> permises;
    std::string_view aide;
};

struct DefinitionDeCommande {
    std::string_view nom;         // vide pour le dialogue
    std::string_view parametres;  // « TEXTE... », vide si elle n'en prend pas
    std::vector<Option> options;
    const char* aide;       // ce qu'elle fait, après le synopsis
    const char* codes;      // ses codes de sortie, après les options
    FaireLaCommande faire;  // nullptr pour le dialogue
};

const std::vector<DefinitionDeCommande>& commandes() {
    static const std::vector<DefinitionDeCommande> table = {
        {"",
         "",
         {{"--simple", "", {}, "le dialogue des scripts, même au terminal"}},
         message::AIDE,
         message::CODES,
         nullptr},
        {"bureau",
         "",
         {{"--attente", "SECONDES", {}, "combien attendre le fichier qu'une autre exécution tient (30 s)"}},
         message::bureau::AIDE,
         message::bureau::CODES,
         bureau},
        {"chercher",
         "TEXTE...",
         {{"--ville", "VILLE", {}, "les seuls étudiants qui ont un choix de cette ville (répétée : de l'une d'elles)"},
          {"--departement", "DEPARTEMENT", {}, "de même pour le département"}},
         message::AIDE_CHERCHER,
         message::CODES_DES_COMMANDES,
         chercher},
        {"exporter",
         "",
         {{"--ville", "VILLE", {}, "les étudiants qui ont un choix de cette ville (répétée : de l'une d'elles)"},
          {"--departement", "DEPARTEMENT", {}, "de même pour le département"},
          {"--seulement", "", {}, "les seules lignes des choix filtrés, non tous ceux de l'étudiant"},
          {"--rang", "K", {}, "les étudiants dont le choix K (dans l'ordre du fichier) passe les filtres"},
          {"--sans-choix", "", {}, "les seuls étudiants sans choix"},
          {"--trier", "NOTE", {"maths", "francais", "anglais", "specialite", "moyenne"}, "la meilleure d'abord"},
          {"--moyenne", "", {}, "une colonne de plus : la moyenne des quatre notes"},
          {"--format", "FORMAT", {"tableur", "csv", "xlsx"}, "tableur (par défaut), csv, ou xlsx (un classeur)"},
          {"--sortie", "FICHIER", {}, "le classeur à écrire (--format xlsx)"}},
         message::AIDE_EXPORTER,
         message::CODES_DES_COMMANDES,
         exporter},
        {"statistiques",
         "",
         {{"--ville", "VILLE", {}, "les seuls choix de cette ville (répétée : de l'une d'elles)"},
          {"--departement", "DEPARTEMENT", {}, "de même pour le département"},
          {"--table", "TABLE", {"choix", "nombres", "notes", "croise"}, "une seule table (en CSV : choix par défaut)"},
          {"--format",
           "FORMAT",
           {"tableur", "csv", "xlsx"},
           "une table en CSV, comme exporter ; xlsx : toutes, en classeur"},
          {"--sortie", "FICHIER", {}, "le classeur à écrire (--format xlsx)"}},
         message::AIDE_STATISTIQUES,
         message::CODES_DES_COMMANDES,
         statistiques},
    };
    return table;
}

// Le fichier de données, une option de chaque commande et du dialogue, qui
// se donne aussi avant la commande (« candidatures -f a.don chercher … »).
const Option& optionFichier() {
    static const Option o{
        "--fichier", "FICHIER", {}, "le fichier de données (sinon CANDIDATURES_FICHIER, sinon part2.don)"};
    return o;
}
constexpr std::string_view FICHIER_COURT = "-f";

// Ses options, celle du fichier en dernier.
std::vector<const Option*> optionsDe(const DefinitionDeCommande& c) {
    std::vector<const Option*> o;
    for (const Option& x : c.options) o.push_back(&x);
    o.push_back(&optionFichier());
    return o;
}

int inconnu(std::string_view a) {
    signaler(message::argumentInconnu(std::string(a)));
    return 2;
}

// « candidatures exporter [--ville VILLE] [--format tableur|csv] »
std::string synopsis(const DefinitionDeCommande& c) {
    std::string s = "candidatures";
    if (!c.nom.empty()) s += " " + std::string(c.nom);
    for (const Option* o : optionsDe(c)) {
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
    ligne(synopsis(commandes().front()));
    ligne("candidatures --help | -h | --version");
    for (const DefinitionDeCommande& c : commandes())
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
    for (const Option* o : optionsDe(c)) {
        std::string tete = "  " + std::string(o == &optionFichier() ? "-f, " : "") + std::string(o->nom) +
                           (o->valeur.empty() ? "" : " " + std::string(o->valeur));
        tete.resize(std::max<std::size_t>(tete.size() + 2, 22), ' ');
        a += tete + std::string(o->aide) + "\n";
    }
    a += "\n" + std::string(c.codes) + "\nLe manuel : man candidatures\n";
    if (c.nom.empty()) a += "Un fichier d'exemple, à copier dans son dossier : " + exempleInstalle() + "\n";
    return a;
}

// L'aide, la version, les mots de la complétion : une sortie qui ne s'écrit
// pas se dit, avec sa cause.
int montrer(const std::string& texte) {
    dire(texte);
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    signaler(message::sortieIncomplete(cause(errno ? errno : EIO)));
    return 1;
}

// Une option de filtre se donne plusieurs fois (l'une des valeurs).
bool repetable(const Option& o) { return o.nom == "--ville" || o.nom == "--departement"; }

// Les mots que le shell propose, une ligne chacun, d'après ceux déjà tapés
// (mots, sans le mot en cours) : après « -- », rien (des textes) ; après une
// option qui prend une valeur, ses valeurs permises, les villes ou les
// départements du fichier nommé (--ville, --departement), et rien d'autre
// (un nombre, un nom de fichier : le shell complète les fichiers lui-même) ;
// sinon, les commandes tant qu'aucune n'est donnée (sauf après --simple),
// puis les options de la commande qui ne le sont pas déjà, chacune une fois.
// « --option=valeur » arrive en un mot (d'un script) ou en trois (de bash).
int mots(const std::vector<std::string_view>& tapes) {
    const DefinitionDeCommande* commande = &commandes().front();
    std::vector<const Option*> donnees;
    const Option* enAttente = nullptr;  // l'option dont la valeur est le mot en cours
    std::string fichier;
    bool simple = false;
    for (std::string_view t : tapes) {
        // bash coupe « --option=valeur » en trois mots (= est de ses
        // COMP_WORDBREAKS) : le « = » seul attend encore la valeur.
        if (enAttente && t == "=") continue;
        if (enAttente) {
            if (enAttente == &optionFichier()) fichier = t;
            enAttente = nullptr;
            continue;
        }
        if (t == "--") return montrer("");
        const std::string_view nom = t == FICHIER_COURT ? optionFichier().nom : t.substr(0, t.find('='));
        const Option* o = nullptr;
        for (const Option* x : optionsDe(*commande))
            if (x->nom == nom) o = x;
        if (o) {
            donnees.push_back(o);
            simple = simple || o->nom == "--simple";
            if (o->valeur.empty()) continue;
            if (nom != t && t != FICHIER_COURT)
                fichier = o == &optionFichier() ? std::string(t.substr(nom.size() + 1)) : fichier;
            else
                enAttente = o;
            continue;
        }
        if (commande == &commandes().front() && !simple)
            for (const DefinitionDeCommande& c : commandes())
                if (!c.nom.empty() && c.nom == t) commande = &c;
    }
    std::string m;
    if (enAttente) {
        for (std::string_view p : enAttente->permises) m += std::string(p) + "\n";
        if (enAttente->nom == "--ville" || enAttente->nom == "--departement") {
            // Le fichier que la commande lirait : l'option, la variable, part2.don.
            const char* variable = std::getenv(VARIABLE_DU_FICHIER);
            nommerLeFichierDeDonnees(!fichier.empty() ? fichier : variable && *variable ? variable : NOM_PAR_DEFAUT);
            for (const std::string& v : valeursDuFichier(enAttente->nom == "--ville" ? Lieu::Ville : Lieu::Departement))
                m += v + "\n";
        }
        return montrer(m);
    }
    const bool dialogue = commande == &commandes().front();
    if (dialogue && !simple)
        for (const DefinitionDeCommande& c : commandes())
            if (!c.nom.empty()) m += std::string(c.nom) + "\n";
    for (const Option* o : optionsDe(*commande))
        if (repetable(*o) || std::find(donnees.begin(), donnees.end(), o) == donnees.end())
            m += std::string(o->nom) + "\n";
    if (!simple) m += "--help\n";
    if (tapes.empty()) m += "--version\n";
    return montrer(m);
}

// Le synopsis du manuel, en man(7).
int synopsisDuManuel() {
    std::string m;
    for (const DefinitionDeCommande& c : commandes()) {
        std::string s = synopsis(c), echappe;
        for (char x : s) echappe += x == '-' ? std::string("\\-") : std::string(1, x);
        m += ".B " + echappe.substr(0, echappe.find(' ')) + "\n" + echappe.substr(echappe.find(' ') + 1) + "\n.br\n";
        if (c.nom.empty()) m += ".B candidatures\n\\-\\-help | \\-h | \\-\\-version\n.br\n";
    }
    return montrer(m + ".B candidatures\nCOMMANDE \\-\\-help\n");
}

}  // namespace

const std::string* derniereValeur(const LigneDeCommande& l, const std::string& option) {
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
        if (options && (a == "--help" || a == "-h")) return l.statut = montrer(aideDe(c)), l;
        if (!options || a.empty() || a[0] != '-') {
            if (c.parametres.empty()) return l.statut = inconnu(a), l;
            l.arguments.emplace_back(a);
            continue;
        }
        const std::string_view nom = a == FICHIER_COURT ? optionFichier().nom : a.substr(0, a.find('='));
        const Option* o = nullptr;
        for (const Option* x : optionsDe(c))
            if (x->nom == nom) o = x;
        if (!o || (o->valeur.empty() && nom != a)) return l.statut = inconnu(a), l;
        if (o->valeur.empty()) {
            l.simple = l.simple || nom == "--simple";
            l.valeurs[std::string(nom)];
            continue;
        }
        std::string valeur;
        if (nom != a && a != FICHIER_COURT) {
            valeur = std::string(a.substr(nom.size() + 1));
        } else if (i + 1 < argc) {
            valeur = argv[++i];
        } else {
            return signaler(message::valeurManquante(std::string(nom))), l.statut = 2, l;
        }
        bool permise = o->permises.empty();
        for (std::string_view p : o->permises) permise = permise || p == valeur;
        if (!permise) return l.statut = inconnu(valeur), l;
        if (valeur.empty() && o == &optionFichier())
            return signaler(message::valeurManquante(std::string(nom))), l.statut = 2, l;
        l.valeurs[std::string(nom)].push_back(valeur);
    }
    if (!c.parametres.empty() && l.arguments.empty()) {
        signaler(message::argumentManquant(std::string(c.nom), std::string(c.parametres)));
        l.statut = 2;
    }
    return l;
}

}  // namespace

namespace {

bool estOptionFichier(std::string_view a) {
    return a == FICHIER_COURT || a == optionFichier().nom || a.starts_with(std::string(optionFichier().nom) + "=");
}

// Le fichier donné avant la commande va après son nom, où chaque commande
// le prend comme ses autres options : « -f a.don chercher x » se lit
// « chercher -f a.don x ».
std::vector<char*> commandeEnTete(int argc, char** argv) {
    std::vector<char*> a(argv, argv + argc);
    std::size_t i = 1;
    while (i < a.size() && estOptionFichier(a[i]))
        i += std::string_view(a[i]).find('=') == std::string_view::npos ? 2 : 1;
    if (i == 1 || i >= a.size()) return a;
    for (const DefinitionDeCommande& c : commandes())
        if (!c.nom.empty() && c.nom == a[i]) {
            std::rotate(a.begin() + 1, a.begin() + static_cast<std::ptrdiff_t>(i),
                        a.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return a;
        }
    return a;
}

// L'option, sinon la variable, sinon part2.don du dossier courant.
void nommerLeFichier(const LigneDeCommande& l) {
    if (const std::string* f = derniereValeur(l, std::string(optionFichier().nom))) return nommerLeFichierDeDonnees(*f);
    const char* variable = std::getenv(VARIABLE_DU_FICHIER);
    nommerLeFichierDeDonnees(variable && *variable ? variable : NOM_PAR_DEFAUT);
}

LigneDeCommande traiterLesArguments(int argc, char** argv) {
    const std::string_view premier = argc > 1 ? argv[1] : "";
    if (premier == "--help" || premier == "-h" || premier == "--version") {
        LigneDeCommande l;
        if (argc > 2) return l.statut = inconnu(argv[2]), l;
        l.statut = montrer(premier == "--version" ? message::version(CANDIDATURES_VERSION, CANDIDATURES_CONTACT)
                                                  : aideDe(commandes().front()));
        return l;
    }
    // Pour la complétion du shell et le manuel, qui les tirent de la table.
    LigneDeCommande fait;
    if (premier == "--mots") return fait.statut = mots(std::vector<std::string_view>(argv + 2, argv + argc)), fait;
    if (premier == "--synopsis-du-manuel") return fait.statut = synopsisDuManuel(), fait;
    for (const DefinitionDeCommande& c : commandes())
        if (!c.nom.empty() && c.nom == premier) return analyser(c, 2, argc, argv);
    return analyser(commandes().front(), 1, argc, argv);
}

}  // namespace

LigneDeCommande traiterArguments(int argc, char** argv) {
    std::vector<char*> a = commandeEnTete(argc, argv);
    LigneDeCommande l = traiterLesArguments(static_cast<int>(a.size()), a.data());
    if (l.statut < 0) nommerLeFichier(l);
    return l;
}
