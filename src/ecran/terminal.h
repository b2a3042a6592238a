// SPDX-License-Identifier: GPL-3.0-or-later
// Le mode terminal : quand une personne répond au terminal, ses réponses se
// tapent avec l'édition de ligne de GNU readline (flèches, Ctrl-A/E/W/U,
// ~/.inputrc), un texte entre guillemets est une seule réponse, blancs
// compris. Les questions et les messages restent ceux du dialogue, octet pour
// octet. Ailleurs (tubes, fichiers, --simple, TERM=dumb), rien de tout cela :
// ni readline, ni locale, ni séquence d'échappement.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "part2.h"
#include "vitesse/parties.h"

// L'entrée et la sortie standard sont des terminaux, et TERM n'est pas dumb.
bool auTerminal();
// Passe les réponses par readline ; false si le flux n'a pu être fait (le
// dialogue reste alors celui des scripts).
bool passerAuTerminal();

// De quoi compléter les réponses (Tab) : les noms, villes et départements de
// la population (ses parties connues partagent le travail entre les fils) ; candidat,
// s'il n'est pas nul, donne ses propres départements à la question du
// département à modifier ou à supprimer.
void completerAvec(ListeCandidat population, Parties connues, const Candidat* candidat);

// À la question du nom, un début de ligne en minuscules qui commence l'un de
// ces mots (les commandes d'une invite) se complète par eux, suivis d'un
// blanc, plutôt que par les noms, qui prennent une majuscule.
void completerAussiLesCommandes(const std::vector<std::string>& noms);

// La prochaine ligne tapée commence par texte, à corriger plutôt qu'à
// retaper (la valeur actuelle d'un champ qu'on change).
void proposerALaProchaineLigne(std::string texte);

// Fait avant de compléter quoi que ce soit (une fois par Tab) : qui charge
// la population pendant que la première ligne se tape l'attend là, et donne
// alors de quoi compléter (completerAvec).
void avantDeCompleter(std::function<void()> f);

// Fait les tables de la complétion sur l'équipe de fils pendant que
// premiereQuestion() attend la réponse (une question sans complétion, le
// menu) : le premier Tab n'a plus à les attendre.
void indexerPendant(const std::function<void()>& premiereQuestion);

// Jusqu'à dix noms de la population proches de tape : les mêmes sans casse ni
// accents, puis ceux qui commencent par tape ainsi plié.
std::vector<std::string> nomsProches(const std::string& tape);

// Ctrl-C abandonne la ligne en train de se taper, non l'exécution : l'invite
// revient. Hors d'une ligne, il est retenu : ctrlCRecu() le dit (une fois).
void abandonnerLaLigneSurCtrlC();
bool ctrlCRecu();

// Ce qui a été tapé au clavier et pas encore lu (pendant une attente) est
// oublié : ce ne sont pas des réponses aux questions qui viennent. true s'il
// y avait quelque chose.
bool oublierCeQuiAEteTape();
