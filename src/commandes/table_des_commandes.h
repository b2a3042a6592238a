// SPDX-License-Identifier: GPL-3.0-or-later
// La table de la ligne de commande : une commande y est une ligne, avec ses
// options, son aide et la fonction qui la fait. L'analyse et l'aide
// (arguments.cpp), le synopsis du manuel et les mots de la complétion du
// shell (mots_du_shell.cpp) en viennent.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commandes/arguments.h"

// Une option d'une commande : son nom, le nom de sa valeur (vide si elle n'en
// prend pas), les valeurs permises (vide : toutes), ce qu'elle fait.
struct OptionDeCommande {
    std::string_view nom;
    std::string_view valeur;
    std::vector<std::string_view> permises;
    std::string_view aide;
};

struct DefinitionDeCommande {
    std::string_view nom;         // vide pour le dialogue
    std::string_view parametres;  // « TEXTE... », vide si elle n'en prend pas
    std::vector<OptionDeCommande> options;
    const char* aide;       // ce qu'elle fait, après le synopsis
    const char* codes;      // ses codes de sortie, après les options
    FaireLaCommande faire;  // nullptr pour le dialogue
};

// Les commandes, le dialogue d'abord (son nom est vide).
const std::vector<DefinitionDeCommande>& tableDesCommandes();

// Le fichier de données, une option de chaque commande et du dialogue, qui
// se donne aussi avant la commande (« candidatures -f a.don chercher … »).
const OptionDeCommande& optionFichier();
constexpr std::string_view FICHIER_COURT = "-f";

// Les options d'une commande, celle du fichier en dernier.
std::vector<const OptionDeCommande*> optionsDe(const DefinitionDeCommande& c);

// L'option de c que désigne un mot tapé (« --ville », « --ville=Lyon »,
// « -f »), ou nullptr.
const OptionDeCommande* optionDuMot(const DefinitionDeCommande& c, std::string_view mot);
// Le mot porte-t-il sa valeur (« --ville=Lyon ») ? Sa valeur, après le « = ».
bool valeurDansLeMot(std::string_view mot);
std::string_view valeurDuMot(std::string_view mot);

// Une option de filtre se donne plusieurs fois (l'une des valeurs).
bool repetable(const OptionDeCommande& o);

// L'aide, la version, les mots de la complétion : une sortie qui ne s'écrit
// pas se dit, avec sa cause.
int montrer(const std::string& texte);
