// SPDX-License-Identifier: GPL-3.0-or-later
// La session du bureau (bureau_session.cpp), que le bureau sans terminal
// (bureau.cpp) et au terminal (bureau_terminal.cpp) mènent.
#pragma once

#include <string>
#include <vector>

#include "commandes/bureau_changements.h"

// Les statuts de sortie du bureau : une ligne refusée, un changement
// enregistré sans que son dossier soit synchronisé, le fichier qui ne peut
// être lu ou écrit.
constexpr int STATUT_LIGNE_REFUSEE = 1;
constexpr int STATUT_DOSSIER_NON_SYNCHRONISE = 4;
constexpr int STATUT_FICHIER_REFUSE_PAR_LE_BUREAU = 255;

// La vue de la session lue (l'ancienne rendue d'abord), sans rien réserver :
// 0, ou le statut de sortie.
int lireLaVue(Session& s);

// La vue de la session suit le fichier : changé par un autre, il est relu
// (s.relu le dit). 0, ou le statut de sortie.
int suivreLeFichier(Session& s);

// Une ligne, ses mots lus : 0 faite, ou le statut de sortie (faute dit
// pourquoi une ligne est refusée). Sans terminal, le fichier est d'abord
// suivi (la ligne a été écrite sans rien voir) ; au terminal, la ligne se lit
// sur la vue que la personne avait sous les yeux en la tapant (suivie avant
// l'invite) : « supprimer 1 » est le choix 1 qu'elle a vu et confirmé, même
// si un collègue a changé le fichier depuis.
int faireLaLigne(Session& s, const std::vector<std::string>& mots, std::string& faute, bool suivreDAbord = true);

// La session au terminal (qui lit sa vue) : son statut de sortie.
int bureauAuTerminal(Session& s);
