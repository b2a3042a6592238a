// SPDX-License-Identifier: GPL-3.0-or-later
// Ce que le chargement fait des chaînes, en plus des opérations du module :
// y ranger d'autres candidats, les rendre (le tri : vitesse/tri.h).
#pragma once

#include <cstdint>

#include "part2.h"

// Range dans la chaîne triée l les candidats de la chaîne triée nouveaux,
// chacun après ses égaux déjà présents, comme le ferait Insert.
ListeCandidat fusionnerCandidats(ListeCandidat l, ListeCandidat nouveaux);

// Le choix de cette place dans la chaîne l (à partir de 1), ou nullptr.
ListeChoix choixALaPlace(ListeChoix l, std::int32_t place);

// Rend la mémoire de toute une chaîne (et des choix de chaque candidat).
void libererChoix(ListeChoix l);
void libererCandidats(ListeCandidat l);
