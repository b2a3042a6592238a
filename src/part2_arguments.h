// SPDX-License-Identifier: GPL-3.0-or-later
// La ligne de commande, d'une seule table : elle fait l'analyse et l'aide.
//   candidatures [--simple]
//   candidatures --help | -h | --version
// « -- » termine les options ; tout autre argument est une erreur (une ligne
// sur la sortie d'erreur, statut 2). Dans aucun cas le fichier n'est ouvert
// avant le dialogue.
#pragma once

struct LigneDeCommande {
    int statut = -1;      // le statut de sortie, ou -1 : le dialogue commence
    bool simple = false;  // --simple : le dialogue des scripts, même au terminal
};

LigneDeCommande traiterArguments(int argc, char** argv);
