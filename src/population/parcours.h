// SPDX-License-Identifier: GPL-3.0-or-later
// Parcourir une chaîne chargée pour y trouver des candidats : partie par
// partie sur l'équipe de fils quand la chaîne a ses parties. Une chaîne
// triée par nom est éparpillée en mémoire, un défaut de cache par maillon :
// à l'échelle nationale, un fil seul met une centaine de millisecondes à la
// parcourir.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "part2.h"
#include "population/chargement.h"

// Les candidats de c que garde prend, dans l'ordre de la chaîne (garde est
// appelé par plusieurs fils à la fois).
std::vector<MaillonCandidat*> candidatsQui(const ChaineChargee& c, const std::function<bool(const Candidat&)>& garde);

// Un candidat de c que garde prend, y en a-t-il un ?
bool unCandidatQui(const ChaineChargee& c, const std::function<bool(const Candidat&)>& garde);

// Le plus grand numéro des candidats de c (0 s'il n'y en a pas).
std::int32_t plusGrandNumero(const ChaineChargee& c);

// Les débuts des parties de c notés à nouveau, après qu'un candidat a été
// ajouté, retiré ou déplacé (un parcours de la chaîne) ; la découpe ne dit
// rien de plus (ni où chacune est dans le fichier, ni qu'il les tient).
void redecouper(ChaineChargee& c);

// Le nom ou le prénom de c contient-il chacun des mots, pliés (commun/pliage.h)
// comme ils le sont ? Chaque fil garde le pli des derniers noms vus.
bool contientChacun(const Candidat& c, const std::vector<std::string>& motsPlies);

// Les candidats de la chaîne rangés par une note, la meilleure d'abord, à
// égalité dans l'ordre de la chaîne (celui des noms), la chaîne découpée à
// nouveau pour que les fils l'écrivent comme sans tri.
void rangerParUneNote(ChaineChargee& c, float (*note)(const Candidat&));
