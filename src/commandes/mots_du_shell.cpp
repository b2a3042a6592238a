// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandes/mots_du_shell.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "commandes/table_des_commandes.h"
#include "commandes/valeurs_du_fichier.h"
#include "commun/fichier_nomme.h"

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
        const std::string_view nom = t == FICHIER_COURT ? optionFichier().nom : t.substr(0, t.find('='));
        const OptionDeCommande* o = nullptr;
        for (const OptionDeCommande* x : optionsDe(*commande))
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
        if (commande == &tableDesCommandes().front() && !simple)
            for (const DefinitionDeCommande& c : tableDesCommandes())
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
    const bool dialogue = commande == &tableDesCommandes().front();
    if (dialogue && !simple)
        for (const DefinitionDeCommande& c : tableDesCommandes())
            if (!c.nom.empty()) m += std::string(c.nom) + "\n";
    for (const OptionDeCommande* o : optionsDe(*commande))
        if (repetable(*o) || std::find(donnees.begin(), donnees.end(), o) == donnees.end())
            m += std::string(o->nom) + "\n";
    if (!simple) m += "--help\n";
    if (tapes.empty()) m += "--version\n";
    return montrer(m);
}
