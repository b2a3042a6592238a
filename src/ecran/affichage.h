// SPDX-License-Identifier: GPL-3.0-or-later
// Ce qui s'affiche des fiches, octet pour octet : un candidat, ses choix,
// toute une population, les candidats d'une ville et d'un département.
#pragma once

#include <cstdio>
#include <string>

#include "part2.h"
#include "vitesse/parties.h"

void AffC(Candidat c, std::FILE* sortie = stdout);
void affnomcand(Candidat c, std::FILE* sortie = stdout);
void AffCh(Choix c, std::FILE* sortie = stdout);
void AffListChoix(ListeChoix l, std::FILE* sortie = stdout);
void AffListeCandidat(MaillonCandidat* m, std::FILE* sortie = stdout);
void AffCandid(MaillonCandidat* m, const char* ville, const char* departement, std::FILE* sortie = stdout);
// La fiche d'un candidat telle que AffListeCandidat l'affiche : AffC, le
// repère d'un candidat sans choix, puis ses choix.
void AffCandidatEtChoix(const Candidat& c, std::FILE* sortie = stdout);

// AffListeCandidat, connues étant les parties de la chaîne qui commence en m
// (ou d'une autre chaîne : elles ne servent alors à rien).
void AffListeCandidat(MaillonCandidat* m, Parties connues, std::FILE* sortie = stdout);

// Ce qu'une opération laisse à afficher, une fois faite : rien, la nouvelle
// liste des choix d'un candidat (sa fiche), les candidats d'une ville et d'un
// département (cherchés à partir de candidat : sur toute une chaîne découpée,
// par les fils de l'équipe), ou toute la population depuis un candidat.
struct AAfficher {
    enum class Quoi { Rien, NouvelleListe, Candidats, Population };
    Quoi quoi = Quoi::Rien;
    MaillonCandidat* candidat = nullptr;
    std::string ville, departement;
};
struct Affiche {
    // false : la mémoire a manqué pour afficher la population (l'affichage
    // est alors incomplet ; ailleurs, std::bad_alloc est levée).
    bool entier = true;
    bool pagine = false;  // l'affichage est passé par le pager
};
// L'affichage a, connues étant les parties de la chaîne ; auPager (au
// terminal), il passe par le pager s'il dépasse l'écran, les textes du
// fichier rendus affichables, et un candidat sans choix dit « (aucun
// choix) » en clair.
Affiche afficher(const AAfficher& a, Parties connues, bool auPager);
