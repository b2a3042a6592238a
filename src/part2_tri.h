// Le tri des candidats au chargement, qui note au passage la découpe de la
// chaîne triée.
#pragma once

#include <cstddef>
#include <vector>

#include "part2.h"

// trierCandidats(l, n), et debuts reçoit les débuts des parties de la
// chaîne rendue (voir Decoupe) ; une chaîne déjà dans l'ordre est rendue
// telle quelle, et debuts aussi.
ListeCandidat trierCandidats(ListeCandidat l, std::size_t n, std::vector<ListeCandidat>& debuts);
