// Sortie mise en forme par blocs : l'écriture du fichier et l'affichage d'un
// million de candidats passent par ici, un appel à fwrite par bloc de 64 Kio
// plutôt qu'un printf par valeur.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "part2.h"
#include "part2_nombres.h"

struct Tampon {
    std::FILE* flux;
    std::size_t n;
    char octets[1 << 16];
};

// Après le tri, les maillons d'une chaîne de candidats sont éparpillés en
// mémoire, et chacun coûte un défaut de cache à qui la parcourt : on demande
// le maillon d'après le suivant (le suivant, demandé au tour précédent, est
// déjà là) et le premier choix du suivant, qui arrivent pendant que celui-ci
// est mis en forme.
inline void prechargerSuivants(const MaillonCandidat* m) {
    if (const MaillonCandidat* s = m->suivant) {
        __builtin_prefetch(s->suivant);
        __builtin_prefetch(s->candidat.choix);
    }
}

// Les erreurs d'écriture restent dans le flux (ferror) : c'est à celui qui
// ferme le flux de les constater.
inline void vider(Tampon& t) {
    if (t.n > 0) {
        fwrite_unlocked(t.octets, 1, t.n, t.flux);
        t.n = 0;
    }
}


inline void reserver(Tampon& t, std::size_t taille) {
    if (sizeof t.octets - t.n < taille) vider(t);
}

inline void ajouter(Tampon& t, std::string_view s) {
    if (sizeof t.octets - t.n < s.size()) {
        vider(t);
        if (s.size() > sizeof t.octets) {
            fwrite_unlocked(s.data(), 1, s.size(), t.flux);
            return;
        }
    }
    std::memcpy(t.octets + t.n, s.data(), s.size());
    t.n += s.size();
}

inline void ajouter(Tampon& t, char c) {
    if (t.n == sizeof t.octets) vider(t);
    t.octets[t.n++] = c;
}

// Un champ de texte : les octets jusqu'au zéro final.
inline void ajouterTexte(Tampon& t, const char* texte) {
    ajouter(t, std::string_view(texte, strnlen(texte, TAILLE_TEXTE)));
}

inline void ajouterEntier(Tampon& t, std::int32_t v) {
    reserver(t, PLACE_VALEUR);
    t.n = static_cast<std::size_t>(
        std::to_chars(t.octets + t.n, t.octets + sizeof t.octets, v).ptr - t.octets);
}

// Deux décimales de la valeur exacte du float, point décimal quelle que soit
// la langue : ce que donnerait printf("%.2f") dans la locale C.
inline void ajouterNote(Tampon& t, float v) {
    reserver(t, PLACE_VALEUR);
    t.n = static_cast<std::size_t>(ecrireNote(t.octets + t.n, t.octets + sizeof t.octets, v) - t.octets);
}
