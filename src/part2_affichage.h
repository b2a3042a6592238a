// Ce qui s'affiche des fiches, octet pour octet : un candidat, ses choix,
// toute une population, les candidats d'une ville et d'un département.
#pragma once

#include <cstdio>

#include "part2.h"
#include "part2_decoupe.h"

void AffC(Candidat c, std::FILE* sortie = stdout);
void affnomcand(Candidat c, std::FILE* sortie = stdout);
void AffCh(Choix c, std::FILE* sortie = stdout);
void AffListChoix(ListeChoix l, std::FILE* sortie = stdout);
void AffListeCandidat(MaillonCandidat* m, std::FILE* sortie = stdout);
void AffCandid(MaillonCandidat* m, const char* ville, const char* departement, std::FILE* sortie = stdout);
// La fiche d'un candidat telle que AffListeCandidat l'affiche : AffC, le
// repère d'un candidat sans choix, puis ses choix.
void AffCandidatEtChoix(const Candidat& c, std::FILE* sortie = stdout);

// AffListeCandidat, decoupe étant celle de la chaîne qui commence en m (ou
// d'une autre chaîne : elle ne sert alors à rien).
void AffListeCandidat(MaillonCandidat* m, const Decoupe& decoupe, std::FILE* sortie = stdout);
