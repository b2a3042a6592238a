// SPDX-License-Identifier: GPL-3.0-or-later
// Les changements d'une population que fait le bureau, en plus de ceux des
// choix (population.h) : le nom, les notes d'un candidat, les codes d'un de
// ses choix ; un candidat de plus, un de moins. Un candidat qui change de nom
// change de place dans la chaîne, triée par nom ; un candidat ajouté ou
// retiré aussi : la découpe notée au chargement ne vaut plus, et
// l'enregistrement remet tout le fichier en forme.
#pragma once

#include <cstddef>
#include <cstdint>

#include "part2.h"
#include "population/population.h"

// Un choix de plus, à sa place parmi ceux du candidat (dans l'ordre des
// départements, après ceux du même) : le fichier écrit reste dans l'ordre
// où le chargement le range. Son maillon.
MaillonChoix& ajouterChoixALaPlace(Population& p, MaillonCandidat& m, const Choix& c);

void changerNotes(Population& p, MaillonCandidat& m, const float (&notes)[4]);
void changerCodes(Population& p, MaillonCandidat& m, MaillonChoix& choix, std::int32_t code1, std::int32_t code2);
// Parmi les candidats d'un même nom : après tous (ce que fait Insert), ou
// après les rang premiers (pour remettre un candidat là où il était).
constexpr std::size_t APRES_TOUS = static_cast<std::size_t>(-1);

// Le candidat m prend ce nom et ce prénom, et sa place parmi les autres.
void changerNom(Population& p, MaillonCandidat& m, const char (&nom)[TAILLE_TEXTE], const char (&prenom)[TAILLE_TEXTE],
                std::size_t rang = APRES_TOUS);
// Un candidat de plus, à sa place ; son maillon.
MaillonCandidat& nouveauCandidat(Population& p, const Candidat& c, std::size_t rang = APRES_TOUS);
// Retire m de la chaîne et rend ses maillons.
void retirerCandidat(Population& p, MaillonCandidat& m);
