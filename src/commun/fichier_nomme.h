// SPDX-License-Identifier: GPL-3.0-or-later
// Le fichier de données de l'exécution : part2.don du dossier courant, ou
// celui que nomment l'option -f (--fichier) ou la variable
// CANDIDATURES_FICHIER, l'option l'emportant. Il est nommé une fois, par la
// ligne de commande, avant que rien ne soit lu ; le verrou, le nouveau
// fichier et la réécriture sont dans son dossier à lui, et les messages le
// désignent tel qu'il a été donné.
#pragma once

#include <string>

constexpr const char* NOM_PAR_DEFAUT = "part2.don";
constexpr const char* VARIABLE_DU_FICHIER = "CANDIDATURES_FICHIER";

void nommerLeFichierDeDonnees(std::string chemin);
// Le fichier que l'exécution travaillera : celui que l'option nomme (vide :
// elle ne le nomme pas), sinon celui de CANDIDATURES_FICHIER (vide : comme
// absente), sinon part2.don.
std::string fichierVoulu(const std::string& parLOption);
// Le chemin tel que donné (part2.don sans option ni variable).
const std::string& fichierDeDonnees();
