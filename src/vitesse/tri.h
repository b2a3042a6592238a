// SPDX-License-Identifier: GPL-3.0-or-later
// Le tri stable des chaînes : l'ordre exact que donneraient des insertions
// ordonnées successives (InsertC, Insert) dans une chaîne vide.
#pragma once

#include <cstddef>
#include <vector>

#include "part2.h"
#include "vitesse/decoupe.h"

ListeChoix trierChoix(ListeChoix l);
ListeCandidat trierCandidats(ListeCandidat l);
// Les mêmes, quand l'appelant connaît déjà la longueur n de la chaîne : un
// parcours de moins sur une chaîne éparpillée en mémoire.
ListeChoix trierChoix(ListeChoix l, std::size_t n);
ListeCandidat trierCandidats(ListeCandidat l, std::size_t n);
// trierCandidats(l, n) pour un appelant qui sait déjà que la chaîne n'est
// pas dans l'ordre (le chargement le voit en lisant) : elle est triée sans
// le vérifier. decoupe, celle de la chaîne l (ses débuts et leurs rangs, ou
// rien), reçoit celle de la chaîne rendue : ses débuts seuls.
ListeCandidat trierCandidats(ListeCandidat l, std::size_t n, Decoupe& decoupe);
