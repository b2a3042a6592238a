// SPDX-License-Identifier: GPL-3.0-or-later
// Les parties d'une chaîne de candidats, que plusieurs fils mettent en forme
// ou parcourent chacun la sienne : les débuts, dans l'ordre de la chaîne, le
// premier étant sa tête (voir decoupe.h). Vide : la chaîne n'est pas
// découpée, et qui en a besoin la parcourt.
#pragma once

#include <span>

#include "part2.h"

using Parties = std::span<const ListeCandidat>;
