// SPDX-License-Identifier: GPL-3.0-or-later
// La ligne de commande, d'une seule table (table_des_commandes.h) : une
// commande y est une ligne, avec la fonction qui la fait ; l'analyse, l'aide
// de chaque commande, le synopsis du manuel et les mots de la complétion du
// shell en viennent.
//   candidatures [--simple] [-f FICHIER]
//   candidatures --help | -h | --version
//   candidatures [-f FICHIER] COMMANDE [OPTIONS] [--] ARGUMENTS   (COMMANDE --help : son aide)
// Une option longue prend sa valeur en « --nom valeur » ou « --nom=valeur » ;
// « -- » termine les options. Tout autre argument est une erreur (une ligne
// sur la sortie d'erreur, statut 2). Dans aucun cas le fichier n'est ouvert
// avant la commande ou le dialogue.
#pragma once

#include <map>
#include <string>
#include <vector>

struct LigneDeCommande;
// Ce qui fait une commande, une fois sa ligne analysée : son statut de sortie.
using FaireLaCommande = int (*)(const LigneDeCommande&);

struct LigneDeCommande {
    int statut = -1;                     // le statut de sortie, ou -1 : la commande commence
    bool simple = false;                 // --simple : le dialogue des scripts, même au terminal
    FaireLaCommande faire = nullptr;     // nullptr : le dialogue
    std::vector<std::string> arguments;  // après les options
    // Les options données, chacune avec ses valeurs dans l'ordre (« --ville »
    // → « Lyon », « Paris ») ; une option sans valeur, sans rien.
    std::map<std::string, std::vector<std::string>> valeurs;
};

// La dernière valeur donnée à l'option, ou nullptr si elle ne l'a pas été.
const std::string* derniereValeur(const LigneDeCommande& l, const std::string& option);
// Toutes les valeurs données à l'option, dans l'ordre (aucune : vide).
std::vector<std::string> valeursDe(const LigneDeCommande& l, const std::string& option);
// L'option (sans valeur) a-t-elle été donnée ?
bool donnee(const LigneDeCommande& l, const std::string& option);

LigneDeCommande traiterArguments(int argc, char** argv);
