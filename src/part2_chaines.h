// Ce que le chargement fait des chaînes, en plus des opérations du module :
// les trier d'un coup, y ranger d'autres candidats, les rendre.
#pragma once

#include <cstddef>
#include <vector>

#include "part2.h"

// Tri stable : l'ordre exact que donneraient des insertions ordonnées
// successives (InsertC, Insert) dans une chaîne vide.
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

// Range dans la chaîne triée l les candidats de la chaîne triée nouveaux,
// chacun après ses égaux déjà présents, comme le ferait Insert.
ListeCandidat fusionnerCandidats(ListeCandidat l, ListeCandidat nouveaux);

// Rend la mémoire de toute une chaîne (et des choix de chaque candidat).
void libererChoix(ListeChoix l);
void libererCandidats(ListeCandidat l);
