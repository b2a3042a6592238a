// SPDX-License-Identifier: GPL-3.0-or-later
// Un texte plié : sans casse ni accents (« Éluard », « eluard » et « ÉLUARD »
// se plient de même), par utf8proc, pour comparer ce que tape une personne
// aux noms, villes et départements du fichier.
#pragma once

#include <string>
#include <string_view>

std::string plier(std::string_view texte);
