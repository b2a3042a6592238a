// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandes/table_des_commandes.h"

#include <cerrno>
#include <cstdio>

#include "bureau/bureau.h"
#include "bureau/messages.h"
#include "commandes/commandes.h"
#include "commun/messages.h"
#include "disque/fichier.h"

// The table is built on the first call and then lives until the program ends, which matters
// because optionsDe and optionDuMot hand out pointers to the options inside it. Its help and code
// texts are bare pointers, so whatever they point to must live as long.
const std::vector<DefinitionDeCommande>& tableDesCommandes() {
    // Rows are filled by position, in the field order of DefinitionDeCommande. An option that may
    // be given several times must also be named in repetable.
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
         aideDuBureau().c_str(),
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
const OptionDeCommande& optionFichier() {
    static const OptionDeCommande o{
        "--fichier", "FICHIER", {}, "le fichier de données (sinon CANDIDATURES_FICHIER, sinon part2.don)"};
    return o;
}

// Ses options, celle du fichier en dernier.
std::vector<const OptionDeCommande*> optionsDe(const DefinitionDeCommande& c) {
    // These point into c.options rather than to copies, so c must outlive the result and its
    // options must stay unchanged meanwhile.
    std::vector<const OptionDeCommande*> o;
    for (const OptionDeCommande& x : c.options) o.push_back(&x);
    // Added here, the file option is accepted by every command without appearing in any row.
    o.push_back(&optionFichier());
    return o;
}

const OptionDeCommande* optionDuMot(const DefinitionDeCommande& c, std::string_view mot) {
    // For "--ville=Lyon", find gives 7 and the name is "--ville"; without "=", npos keeps the
    // whole word. Only the exact word "-f" stands for the file option: "-f=a.don" is cut to "-f",
    // which matches no name.
    const std::string_view nom = mot == FICHIER_COURT ? optionFichier().nom : mot.substr(0, mot.find('='));
    // Names must match in full, so "--vil" finds nothing. The pointer returned outlives this
    // temporary list, since it designates the option itself.
    for (const OptionDeCommande* o : optionsDe(c))
        if (o->nom == nom) return o;
    return nullptr;
}

// The leading "--" is required, so a search text such as "a=b" is not taken for an option.
bool valeurDansLeMot(std::string_view mot) { return mot.starts_with("--") && mot.find('=') != std::string_view::npos; }

// Cuts at the first "=": "--sortie=a=b" gives "a=b", and "--ville=" an empty value. Without "=",
// npos + 1 wraps to 0 and the whole word comes back, hence the need to ask valeurDansLeMot first.
std::string_view valeurDuMot(std::string_view mot) { return mot.substr(mot.find('=') + 1); }

// Une option de filtre se donne plusieurs fois (l'une des valeurs).
bool repetable(const OptionDeCommande& o) { return o.nom == "--ville" || o.nom == "--departement"; }

// L'aide, la version, les mots de la complétion : une sortie qui ne s'écrit
// pas se dit, avec sa cause.
int montrer(const std::string& texte) {
    dire(texte);
    // Cleared so that an old error is not reported as the cause of this one.
    errno = 0;
    // The flush brings out errors still hidden by buffering; ferror also catches an earlier failed
    // write, which a successful flush would not show.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    // When only ferror reports the failure, errno may still be 0, and EIO serves as the cause.
    signaler(message::sortieIncomplete(cause(errno ? errno : EIO)));
    return 1;
}
