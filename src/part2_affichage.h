// L'affichage de toute une population, avec la découpe notée au chargement.
#pragma once

#include <cstdio>

#include "part2.h"
#include "part2_decoupe.h"

// AffListeCandidat, decoupe étant celle de la chaîne qui commence en m (ou
// d'une autre chaîne : elle ne sert alors à rien).
void AffListeCandidat(MaillonCandidat* m, const Decoupe& decoupe, std::FILE* sortie = stdout);
