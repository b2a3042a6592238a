// SPDX-License-Identifier: GPL-3.0-or-later
// Le tri stable des chaînes : celui du chargement, d'un coup, au lieu d'une
// insertion ordonnée par maillon. Sur une longue chaîne (les candidats d'un
// gros fichier qui n'était pas dans l'ordre), les clés sont prises, triées et
// reliées par l'équipe de fils ; le résultat est le même quel que soit leur
// nombre.
#include "part2_tri.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "part2_decoupe.h"
#include "part2_fils.h"

namespace {

// Les seize premiers octets d'un texte en deux mots gros-boutistes complétés
// de zéros, et son maillon : comparer deux clés revient à comparer les textes
// comme strcmp. Seuls deux textes de plus de quinze octets aux seize premiers
// pareils (rares : les noms sont presque tous plus courts) font lire la fin
// des textes dans leurs maillons, éparpillés en mémoire ; 24 octets par clé
// plutôt que 32 pour tenir le texte entier, la mémoire du premier tri d'un
// gros fichier en dépend.
// Mesuré : docs/mesures.md, « Clés du tri de 24 octets ».
template <class Maillon>
struct Cle {
    std::uint64_t debut;
    std::uint64_t suite;
    Maillon* maillon;
};

const char* cleDe(const MaillonChoix* m) { return m->choix.departement; }
const char* cleDe(const MaillonCandidat* m) { return m->candidat.nom; }

// Huit octets du texte en gros-boutiste, sans rien de ce qui suit son zéro
// final ; fini dit si ce zéro est parmi eux.
std::uint64_t huitOctets(const char* texte, bool& fini) {
    std::uint64_t cle = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        fini = fini || !texte[i];
        cle = (cle << 8) | (fini ? 0 : static_cast<unsigned char>(texte[i]));
    }
    return cle;
}

template <class Maillon>
Cle<Maillon> cle(Maillon* m) {
    const char* texte = cleDe(m);
    bool fini = false;
    const std::uint64_t debut = huitOctets(texte, fini);
    return {debut, fini ? 0 : huitOctets(texte + 8, fini), m};
}

template <class Maillon>
bool avant(const Cle<Maillon>& a, const Cle<Maillon>& b) {
    if (a.debut != b.debut) return a.debut < b.debut;
    if (a.suite != b.suite) return a.suite < b.suite;
    // Le seizième octet nul : les deux textes finissent avant, égaux.
    if ((a.suite & 0xFF) == 0) return false;
    return std::strcmp(cleDe(a.maillon) + 16, cleDe(b.maillon) + 16) < 0;
}

std::size_t longueur(const auto* l) {
    std::size_t n = 0;
    for (; l; l = l->suivant) ++n;
    return n;
}

// Assez de clés par fil pour qu'il en vaille la peine.
constexpr std::size_t CLES_PAR_FIL = 65536;

// La chaîne des maillons des clés, dans l'ordre des clés ; sur un long
// tableau, chaque fil en relie une part (des écritures éparpillées en
// mémoire, qui gagnent à se faire à plusieurs).
template <class Maillon>
Maillon* relier(const Cle<Maillon>* cles, std::size_t n) {
    if (n == 0) return nullptr;
    // Les choix d'un candidat passent ici un par un : ne pas demander les
    // cœurs au système pour si peu.
    const std::size_t nbFils = n < 2 * CLES_PAR_FIL ? 1 : std::min<std::size_t>(filsDisponibles(), n / CLES_PAR_FIL);
    const auto relierPart = [&](std::size_t debut, std::size_t fin) {
        for (std::size_t i = debut; i < fin; ++i) cles[i].maillon->suivant = cles[i + 1].maillon;
    };
    if (nbFils < 2) {
        relierPart(0, n - 1);
    } else {
        enParallele(nbFils, [&](std::size_t f) {
            relierPart((n - 1) / nbFils * f, f + 1 == nbFils ? n - 1 : (n - 1) / nbFils * (f + 1));
        });
    }
    cles[n - 1].maillon->suivant = nullptr;
    return cles[0].maillon;
}

// Un long tableau de clés (les candidats d'un gros fichier qui n'était pas
// dans l'ordre) est trié par morceaux, chacun dans son fil, puis les
// morceaux sont fusionnés deux à deux, les fusions d'un même niveau à la
// fois. Une fusion garde d'abord les égaux du morceau de gauche : le résultat
// est celui de std::stable_sort sur tout le tableau, quel que soit le nombre
// de fils, et la mémoire en plus la même (la moitié du tableau au plus).
// Mesuré : docs/mesures.md, « Tri stable des noms par morceaux ».
template <class Maillon>
void trierCles(Cle<Maillon>* cles, std::size_t n) {
    const std::size_t morceaux = std::min<std::size_t>(filsDisponibles(), n / CLES_PAR_FIL);
    if (morceaux < 2) {
        std::stable_sort(cles, cles + n, avant<Maillon>);
        return;
    }
    std::vector<std::size_t> bornes(morceaux + 1);
    for (std::size_t i = 0; i <= morceaux; ++i) bornes[i] = n / morceaux * i + std::min(i, n % morceaux);
    const auto a = [&](std::size_t i) { return cles + bornes[i]; };
    enParallele(morceaux, [&](std::size_t i) { std::stable_sort(a(i), a(i + 1), avant<Maillon>); });
    for (std::size_t largeur = 1; largeur < morceaux; largeur *= 2) {
        const std::size_t paires = (morceaux + 2 * largeur - 1) / (2 * largeur);
        enParallele(paires, [&](std::size_t p) {
            const std::size_t gauche = 2 * largeur * p, milieu = std::min(gauche + largeur, morceaux),
                              droite = std::min(gauche + 2 * largeur, morceaux);
            if (milieu < droite) std::inplace_merge(a(gauche), a(milieu), a(droite), avant<Maillon>);
        });
    }
}

// Les clés de la chaîne l, dans son ordre ; n, sa longueur que l'appelant
// connaît, reçoit le nombre de clés prises. Quand debuts la coupe en parties
// (le premier étant l), chaque fil prend les clés de quelques parties : il
// les compte d'abord, pour savoir où les ranger.
// Mesuré : docs/mesures.md, « Clés du tri prises par plusieurs fils ».
template <class Maillon>
std::unique_ptr<Cle<Maillon>[]> prendreCles(Maillon* l, std::size_t& n, const std::vector<Maillon*>& debuts) {
    const std::size_t parties = debuts.size();
    const std::size_t nbFils = std::min<std::size_t>(filsDisponibles(), parties);
    if (nbFils < 2 || debuts.front() != l) {
        auto cles = std::make_unique_for_overwrite<Cle<Maillon>[]>(n);
        std::size_t i = 0;
        for (Maillon* m = l; m && i < n; m = m->suivant) cles[i++] = cle(m);
        n = i;
        return cles;
    }
    const auto fin = [&](std::size_t p) { return p + 1 < parties ? debuts[p + 1] : nullptr; };
    std::vector<std::size_t> places(parties + 1, 0);
    enParallele(nbFils, [&](std::size_t f) {
        for (std::size_t p = f; p < parties; p += nbFils)
            for (Maillon* m = debuts[p]; m != fin(p); m = m->suivant) ++places[p + 1];
    });
    for (std::size_t p = 0; p < parties; ++p) places[p + 1] += places[p];
    n = places.back();
    auto cles = std::make_unique_for_overwrite<Cle<Maillon>[]>(n);
    enParallele(nbFils, [&](std::size_t f) {
        for (std::size_t p = f; p < parties; p += nbFils) {
            std::size_t i = places[p];
            for (Maillon* m = debuts[p]; m != fin(p); m = m->suivant) cles[i++] = cle(m);
        }
    });
    return cles;
}

// debuts, s'il n'est pas nul, donne les débuts des parties de la chaîne l
// (ou rien), puis reçoit ceux de la chaîne triée : un maillon sur
// CANDIDATS_PAR_PARTIE, en commençant par le premier, que le tableau trié
// donne sans parcourir la chaîne.
template <class Maillon>
Maillon* trierLongue(Maillon* l, std::size_t n, std::vector<Maillon*>* debuts = nullptr) {
    const std::unique_ptr<Cle<Maillon>[]> cles = prendreCles(l, n, debuts ? *debuts : std::vector<Maillon*>{});
    trierCles(cles.get(), n);
    if (debuts) {
        debuts->clear();
        for (std::size_t i = 0; i < n; i += CANDIDATS_PAR_PARTIE) debuts->push_back(cles[i].maillon);
    }
    return relier(cles.get(), n);
}

// Une chaîne courte (les choix d'un candidat) se trie par insertions dans
// un petit tableau de clés, sans allocation.
constexpr std::size_t LONGUEUR_COURTE = 32;

// Mesuré : docs/mesures.md, « Clés de tri qui tiennent le nom entier ».
template <class Maillon>
Maillon* trierCourte(Maillon* l, std::size_t n) {
    Cle<Maillon> cles[LONGUEUR_COURTE];
    for (std::size_t i = 0; i < n; ++i, l = l->suivant) {
        const Cle<Maillon> c = cle(l);
        std::size_t j = i;
        for (; j > 0 && avant(c, cles[j - 1]); --j) cles[j] = cles[j - 1];
        cles[j] = c;
    }
    return relier(cles, n);
}

// Deux maillons dans l'ordre de strcmp sur leurs clés.
template <class Maillon>
bool dansLOrdre(const Maillon* a, const Maillon* b) {
    return !avant(cle(const_cast<Maillon*>(b)), cle(const_cast<Maillon*>(a)));
}

// Une chaîne déjà dans l'ordre (un fichier que le programme a écrit) n'a pas
// à être triée : un passage suffit à le voir.
// Mesuré : docs/mesures.md, « Une chaîne déjà dans l'ordre n'est pas triée ».
template <class Maillon>
bool dejaTriee(const Maillon* l) {
    for (; l && l->suivant; l = l->suivant)
        if (!dansLOrdre(l, l->suivant)) return false;
    return true;
}

template <class Maillon>
Maillon* trierStable(Maillon* l, std::size_t n) {
    if (dejaTriee(l)) return l;
    return n <= LONGUEUR_COURTE ? trierCourte(l, n) : trierLongue(l, n);
}

}  // namespace

ListeChoix trierChoix(ListeChoix l, std::size_t n) { return trierStable(l, n); }
ListeChoix trierChoix(ListeChoix l) { return trierStable(l, longueur(l)); }

ListeCandidat trierCandidats(ListeCandidat l, std::size_t n) { return trierStable(l, n); }
ListeCandidat trierCandidats(ListeCandidat l) { return trierStable(l, longueur(l)); }

ListeCandidat trierCandidats(ListeCandidat l, std::size_t n, std::vector<ListeCandidat>& debuts) {
    if (n > LONGUEUR_COURTE) return trierLongue(l, n, &debuts);
    l = trierCourte(l, n);
    debuts.assign(l ? 1 : 0, l);
    return l;
}
