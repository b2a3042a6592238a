// SPDX-License-Identifier: GPL-3.0-or-later
// Une chaîne écrite comme le fichier de données la tient, sans en-tête : ce
// que les essais et la cible de fuzzing relisent pour comparer.
#pragma once

#include <cstdio>

#include "lignes/mise_en_forme.h"
#include "lignes/tampon.h"
#include "part2.h"

inline void saveC(ListeCandidat l, std::FILE* flux) {
    Tampon t(flux);
    ecrireChaine(t, l, 1, [](Tampon& tampon, const MaillonCandidat* m) { ajouterFicheDuFichier(tampon, m->candidat); });
    vider(t);
}
