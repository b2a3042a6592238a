// SPDX-License-Identifier: GPL-3.0-or-later
// Un texte plié : sans casse ni accents (« Éluard », « eluard » et « ÉLUARD »
// se plient de même), par utf8proc, pour comparer ce que tape une personne
// aux noms, villes et départements du fichier.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

std::string plier(std::string_view texte);

// Combien de colonnes le texte prend à l'écran (un « é » une, un caractère
// combinant aucune), pour aligner des colonnes.
std::size_t largeurAffichee(std::string_view texte);
// Celles d'un seul caractère (un point de code Unicode) : 0, 1 ou 2.
int largeurDuCaractere(char32_t point);
