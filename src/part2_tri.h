// SPDX-License-Identifier: GPL-3.0-or-later
// Le tri stable des chaînes : l'ordre exact que donneraient des insertions
// ordonnées successives (InsertC, Insert) dans une chaîne vide.
#pragma once

#include <cstddef>
#include <vector>

#include "part2.h"

ListeChoix trierChoix(ListeChoix l);
ListeCandidat trierCandidats(ListeCandidat l);
// Les mêmes, quand l'appelant connaît déjà la longueur n de la chaîne : un
// parcours de moins sur une chaîne éparpillée en mémoire.
ListeChoix trierChoix(ListeChoix l, std::size_t n);
ListeCandidat trierCandidats(ListeCandidat l, std::size_t n);
// trierCandidats(l, n) pour un appelant qui sait déjà que la chaîne n'est
// pas dans l'ordre (le chargement le voit en lisant) : elle est triée sans
// le vérifier. debuts, qui donne les débuts des parties de la chaîne l (voir
// Decoupe) ou rien, reçoit ceux de la chaîne rendue.
ListeCandidat trierCandidats(ListeCandidat l, std::size_t n, std::vector<ListeCandidat>& debuts);
