// Le parcours d'une longue chaîne de candidats.
#pragma once

#include "part2.h"

// Après le tri, les maillons d'une chaîne de candidats sont éparpillés en
// mémoire, et chacun coûte des défauts de cache à qui la parcourt. Le
// chargement alloue chaque candidat juste avant ses choix : on demande le
// maillon d'après le suivant (le suivant, demandé au tour précédent, est déjà
// là) et ce qui suit le suivant en mémoire, où sont d'ordinaire ses choix ;
// tout arrive pendant que celui-ci est mis en forme. Une demande ne fait que
// précharger : ailleurs, elle ne coûte rien de plus.
inline void prechargerSuivants(const MaillonCandidat* m) {
    if (const MaillonCandidat* s = m->suivant) {
        __builtin_prefetch(s->suivant);
        const char* zone = reinterpret_cast<const char*>(s);
        for (int ligne = 1; ligne < 8; ++ligne) __builtin_prefetch(zone + 64 * ligne);
    }
}
