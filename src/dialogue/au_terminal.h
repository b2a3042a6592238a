// SPDX-License-Identifier: GPL-3.0-or-later
// Ce que le dialogue ajoute quand une personne répond au terminal : choisir
// parmi des homonymes, voir les choix d'un candidat avant de les changer.
// Jamais en mode simple : les scripts gardent chaque octet.
#pragma once

#include <string>
#include <vector>

#include "part2.h"

// Le terminal est en mode terminal (ecran/terminal.h a pu passer les
// réponses par readline).
bool enModeTerminal();
void retenirLeModeTerminal(bool terminal);

// premier et les candidats de même nom qui le suivent dans la chaîne : s'il
// y en a plusieurs, ils sont listés (numéro, prénom, notes, premier choix) et
// l'utilisateur tape le numéro de celui qu'il veut, ou sa position quand deux
// ont le même numéro ; un numéro qui n'est pas dans la liste est dit avant
// d'être redemandé. nullptr à la fin de l'entrée.
MaillonCandidat* choisirParmiLesHomonymes(MaillonCandidat* premier);

// Une réponse faite de chiffres seuls, à la question du nom : le candidat de
// ce numéro. Aucun : false, après l'avoir dit ; plusieurs : listés comme des
// homonymes, et choisi (nullptr à la fin de l'entrée).
bool choisirParNumero(ListeCandidat population, const std::string& chiffres, MaillonCandidat*& choisi);

// Le choix de c désigné par sa place dans la liste numérotée (montrerLesChoix)
// ou par son département quand un seul choix le porte ; nullptr si la
// réponse n'en désigne aucun (la raison est dite).
MaillonChoix* choixDesigne(const Candidat& c, const std::string& reponse);
// « (o/N) » : oui seulement pour o, O, oui ; false à la fin de l'entrée.
bool confirme(const std::string& question);

// Un candidat tel qu'il était avant un changement, pour le remontrer si
// l'enregistrement n'a pas eu lieu.
struct CandidatTelQuIlEtait {
    Candidat candidat{};
    std::vector<Choix> choix;
};
CandidatTelQuIlEtait telQuIlEst(const Candidat& c);
void montrer(const CandidatTelQuIlEtait& e);

// Les noms proches d'un nom inconnu, s'il y en a.
void montrerLesNomsProches(const std::vector<std::string>& noms);

// Les choix du candidat, numérotés 1, 2… dans l'ordre du fichier, montrés
// avant qu'on les change.
void montrerLesChoix(const Candidat& c);
