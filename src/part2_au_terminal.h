// SPDX-License-Identifier: GPL-3.0-or-later
// Ce que le dialogue ajoute quand une personne répond au terminal : choisir
// parmi des homonymes, voir les choix d'un étudiant avant de les changer.
// Jamais en mode simple : les scripts gardent chaque octet.
#pragma once

#include <string>
#include <vector>

#include "part2.h"

// Le terminal est en mode terminal (part2_terminal.h a pu passer les
// réponses par readline).
bool enModeTerminal();
void retenirLeModeTerminal(bool terminal);

// premier et les candidats de même nom qui le suivent dans la chaîne : s'il
// y en a plusieurs, ils sont listés (numéro, prénom, notes, premier choix) et
// l'utilisateur tape le numéro de celui qu'il veut, ou sa position quand deux
// ont le même numéro. nullptr à la fin de l'entrée.
MaillonCandidat* choisirParmiLesHomonymes(MaillonCandidat* premier);

// Les noms proches d'un nom inconnu, s'il y en a.
void montrerLesNomsProches(const std::vector<std::string>& noms);

// Les choix du candidat, montrés avant qu'on les change.
void montrerLesChoix(const Candidat& c);
