// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandes/mots_du_shell.h"

#include <algorithm>
#include <string>

#include "commandes/table_des_commandes.h"
#include "commandes/valeurs_du_fichier.h"
#include "commun/fichier_nomme.h"

// Replays the words already typed, from left to right, to find the command, the options given and
// an option still waiting for its value, then prints the words that can follow. The table's first
// entry stands for no command chosen yet. A waiting option takes precedence over everything else:
// after "exporter --format =" it is still pending and its permitted values are listed, while one
// more word "csv" is consumed as the value and the remaining options are offered.
int motsDuShell(const std::vector<std::string_view>& tapes) {
    const DefinitionDeCommande* commande = &tableDesCommandes().front();
    std::vector<const OptionDeCommande*> donnees;
    const OptionDeCommande* enAttente = nullptr;  // l'option dont la valeur est le mot en cours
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
        // Après « -- », des textes ; après --help, l'aide, et rien d'autre.
        if (t == "--" || t == "--help" || t == "-h") return montrer("");
        // Looked up in the command known so far, so an option typed before the command name is
        // matched against the first entry's options.
        if (const OptionDeCommande* o = optionDuMot(*commande, t)) {
            donnees.push_back(o);
            simple = simple || o->nom == "--simple";
            if (o->valeur.empty()) continue;
            if (!valeurDansLeMot(t))
                enAttente = o;
            else if (o == &optionFichier())
                fichier = valeurDuMot(t);
            continue;
        }
        // Only the first matching name sets the command; later plain words change nothing.
        if (commande == &tableDesCommandes().front() && !simple)
            for (const DefinitionDeCommande& c : tableDesCommandes())
                if (!c.nom.empty() && c.nom == t) commande = &c;
    }
    std::string m;
    if (enAttente) {
        for (std::string_view p : enAttente->permises) m += std::string(p) + "\n";
        if (enAttente->nom == "--ville" || enAttente->nom == "--departement") {
            // Le fichier que la commande lirait.
            nommerLeFichierDeDonnees(fichierVoulu(fichier));
            // The file is not passed here, so it has to be named just before.
            for (const std::string& v : valeursDuFichier(enAttente->nom == "--ville" ? Lieu::Ville : Lieu::Departement))
                m += v + "\n";
        }
        // Returns even when the list is empty, so that options are not offered in place of a
        // value.
        return montrer(m);
    }
    const bool dialogue = commande == &tableDesCommandes().front();
    if (dialogue && !simple)
        for (const DefinitionDeCommande& c : tableDesCommandes())
            if (!c.nom.empty()) m += std::string(c.nom) + "\n";
    // Given options are recognised by address, not by name; a repeatable one stays on offer.
    for (const OptionDeCommande* o : optionsDe(*commande))
        if (repetable(*o) || std::find(donnees.begin(), donnees.end(), o) == donnees.end())
            m += std::string(o->nom) + "\n";
    if (!simple) m += "--help\n";
    if (tapes.empty()) m += "--version\n";
    return montrer(m);
}
