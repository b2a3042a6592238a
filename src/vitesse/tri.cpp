// SPDX-License-Identifier: GPL-3.0-or-later
// Le tri stable des chaînes : celui du chargement, d'un coup, au lieu d'une
// insertion ordonnée par maillon. Sur une longue chaîne (les candidats d'un
// gros fichier qui n'était pas dans l'ordre), les clés sont prises, triées et
// reliées par l'équipe de fils ; le résultat est le même quel que soit leur
// nombre.
#include "vitesse/tri.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "vitesse/decoupe.h"
#include "vitesse/fils.h"

namespace {

// Les seize premiers octets d'un texte en deux mots gros-boutistes complétés
// de zéros, et son maillon : comparer deux clés revient à comparer les textes
// comme strcmp. Seuls deux textes de plus de quinze octets aux seize premiers
// pareils (rares : les noms sont presque tous plus courts) font lire la fin
// des textes dans leurs maillons, éparpillés en mémoire ; 24 octets par clé
// plutôt que 32 pour tenir le texte entier, la mémoire du premier tri d'un
// gros fichier en dépend.
// Mesuré : docs/journal-des-mesures.md, « Clés du tri de 24 octets ».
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

// La chaîne des maillons des clés, dans l'ordre des clés, d'un seul fil : un
// tableau trié en un seul tronçon (les choix d'un candidat, une chaîne courte
// ou un seul cœur) ; plusieurs tronçons se relient en fusionnant
// (fusionnerEnReliant).
template <class Maillon>
Maillon* relier(const Cle<Maillon>* cles, std::size_t n) {
    if (n == 0) return nullptr;
    for (std::size_t i = 0; i + 1 < n; ++i) cles[i].maillon->suivant = cles[i + 1].maillon;
    cles[n - 1].maillon->suivant = nullptr;
    return cles[0].maillon;
}

// Un long tableau de clés (les candidats d'un gros fichier qui n'était pas
// dans l'ordre) est trié par tronçons, chacun dans son fil ; bornes reçoit
// leurs limites (un seul tronçon : tout le tableau, trié d'un fil).
template <class Maillon>
void trierParTroncons(Cle<Maillon>* cles, std::size_t n, std::vector<std::size_t>& bornes) {
    const std::size_t troncons = std::max<std::size_t>(1, std::min<std::size_t>(filsDisponibles(), n / CLES_PAR_FIL));
    bornes.resize(troncons + 1);
    for (std::size_t i = 0; i <= troncons; ++i) bornes[i] = n / troncons * i + std::min(i, n % troncons);
    if (troncons == 1) return std::stable_sort(cles, cles + n, avant<Maillon>);
    enParallele(troncons,
                [&](std::size_t i) { std::stable_sort(cles + bornes[i], cles + bornes[i + 1], avant<Maillon>); });
}

// L'ordre du tri stable de tout le tableau : les clés, puis leur place (le
// tronçon, puis la place dans le tronçon, étant celle du tableau).
template <class Maillon>
bool avantDansLeTableau(const Cle<Maillon>* cles, std::size_t i, std::size_t j) {
    if (avant(cles[i], cles[j])) return true;
    return !avant(cles[j], cles[i]) && i < j;
}

// Où couper les tronçons triés (bornes) en tranches de la fusion de tout le
// tableau : coupures[t * tronçons + r] est où la tranche t commence dans le
// tronçon r (la dernière ligne, leurs fins). Les tranches sont coupées à des
// clés prises à intervalles réguliers dans chaque tronçon (triées, puis une
// sur tant), et chaque coupure se trouve dans chaque tronçon par une
// recherche dichotomique, dans l'ordre du tri stable de tout le tableau.
template <class Maillon>
std::vector<std::size_t> coupuresDesTranches(const Cle<Maillon>* cles, const std::vector<std::size_t>& bornes,
                                             std::size_t tranches) {
    const std::size_t troncons = bornes.size() - 1;
    constexpr std::size_t ECHANTILLONS_PAR_TRANCHE = 8;
    std::vector<std::size_t> echantillon;
    for (std::size_t r = 0; r < troncons; ++r) {
        const std::size_t pas =
            std::max<std::size_t>(1, (bornes[r + 1] - bornes[r]) / (tranches * ECHANTILLONS_PAR_TRANCHE));
        for (std::size_t i = bornes[r]; i < bornes[r + 1]; i += pas) echantillon.push_back(i);
    }
    std::sort(echantillon.begin(), echantillon.end(),
              [&](std::size_t i, std::size_t j) { return avantDansLeTableau(cles, i, j); });
    std::vector<std::size_t> coupures((tranches + 1) * troncons);
    for (std::size_t r = 0; r < troncons; ++r) {
        coupures[r] = bornes[r];
        coupures[tranches * troncons + r] = bornes[r + 1];
    }
    enParallele(tranches - 1, [&](std::size_t t) {
        const std::size_t s = echantillon[echantillon.size() * (t + 1) / tranches];
        for (std::size_t r = 0; r < troncons; ++r) {
            const Cle<Maillon>*debut = cles + bornes[r], *fin = cles + bornes[r + 1];
            std::size_t& c = coupures[(t + 1) * troncons + r];
            if (s >= bornes[r] && s < bornes[r + 1])
                c = s;
            else if (bornes[r + 1] <= s)  // un tronçon d'avant : ses égaux à s passent avant
                c = static_cast<std::size_t>(std::upper_bound(debut, fin, cles[s], avant<Maillon>) - cles);
            else
                c = static_cast<std::size_t>(std::lower_bound(debut, fin, cles[s], avant<Maillon>) - cles);
        }
    });
    return coupures;
}

// Une tranche de la fusion, du tronçon r de tetes[r] (exclu : fins[r]) ; à
// chaque pas la plus petite des têtes, la plus à gauche à égalité. Rend le
// premier et le dernier maillon reliés (nuls pour une tranche vide) ; debuts
// reçoit ceux des rangs multiples de CANDIDATS_PAR_PARTIE, à partir de rang.
template <class Maillon>
std::pair<Maillon*, Maillon*> relierUneTranche(const Cle<Maillon>* cles, std::vector<std::size_t> tetes,
                                               const std::size_t* fins, std::size_t rang,
                                               std::vector<Maillon*>* debuts) {
    const std::size_t troncons = tetes.size();
    Maillon* premier = nullptr;
    Maillon* precedent = nullptr;
    for (;; ++rang) {
        std::size_t plusPetit = troncons;
        for (std::size_t r = 0; r < troncons; ++r)
            if (tetes[r] < fins[r] && (plusPetit == troncons || avant(cles[tetes[r]], cles[tetes[plusPetit]])))
                plusPetit = r;
        if (plusPetit == troncons) break;
        Maillon* m = cles[tetes[plusPetit]++].maillon;
        (precedent ? precedent->suivant : premier) = m;
        precedent = m;
        if (debuts && rang % CANDIDATS_PAR_PARTIE == 0) (*debuts)[rang / CANDIDATS_PAR_PARTIE] = m;
    }
    return {premier, precedent};
}

// La fusion stable des tronçons triés, faite en reliant leurs maillons dans
// l'ordre, sans déplacer une clé ni prendre de mémoire pour fusionner :
// chaque fil relie une tranche de la chaîne fusionnée, puis les tranches
// sont reliées entre elles. debuts, s'il n'est pas nul, reçoit un maillon
// sur CANDIDATS_PAR_PARTIE de la chaîne, en commençant par le premier. Le
// résultat est celui de std::stable_sort sur tout le tableau, quel que soit
// le nombre de fils.
// Mesuré : docs/journal-des-mesures.md, « Les morceaux du tri fusionnés en reliant ».
template <class Maillon>
Maillon* fusionnerEnReliant(const Cle<Maillon>* cles, const std::vector<std::size_t>& bornes,
                            std::vector<Maillon*>* debuts) {
    const std::size_t troncons = bornes.size() - 1, n = bornes.back();
    // Autant de tranches par fil, pour que tous finissent ensemble : une de
    // plus que de fils en laissait un seul relier la dernière pendant que
    // les autres attendaient.
    // Mesuré : docs/journal-des-mesures.md, « Les tranches de la fusion, autant par fil ».
    const std::size_t fils = filsDisponibles();
    const std::size_t tranches = fils * std::clamp<std::size_t>(n / (CLES_PAR_FIL * fils), 1, 4);
    const std::vector<std::size_t> coupures = coupuresDesTranches(cles, bornes, tranches);
    std::vector<std::pair<Maillon*, Maillon*>> bouts(tranches);
    if (debuts) debuts->assign((n + CANDIDATS_PAR_PARTIE - 1) / CANDIDATS_PAR_PARTIE, nullptr);
    enParallele(tranches, [&](std::size_t t) {
        const auto debut = coupures.begin() + static_cast<std::ptrdiff_t>(t * troncons);
        std::size_t rang = 0;
        for (std::size_t r = 0; r < troncons; ++r) rang += debut[static_cast<std::ptrdiff_t>(r)] - bornes[r];
        bouts[t] =
            relierUneTranche(cles, std::vector<std::size_t>(debut, debut + static_cast<std::ptrdiff_t>(troncons)),
                             coupures.data() + (t + 1) * troncons, rang, debuts);
    });
    Maillon* tete = nullptr;
    Maillon* queue = nullptr;
    for (const auto& [premier, dernier] : bouts) {
        if (!premier) continue;
        (queue ? queue->suivant : tete) = premier;
        queue = dernier;
    }
    if (queue) queue->suivant = nullptr;
    return tete;
}

// Les clés de la chaîne l, dans son ordre ; n, sa longueur que l'appelant
// connaît, reçoit le nombre de clés prises. Quand debuts la coupe en parties
// (le premier étant l), chaque fil prend les clés de quelques parties : il
// les range à partir du rang de chaque partie (rangs, s'il les donne tous ;
// sinon il les compte d'abord).
// Mesuré : docs/journal-des-mesures.md, « Clés du tri prises par plusieurs fils », « Les rangs des parties notés au
// chargement ».
template <class Maillon>
std::unique_ptr<Cle<Maillon>[]> prendreCles(Maillon* l, std::size_t& n, const std::vector<Maillon*>& debuts,
                                            const std::vector<std::size_t>& rangs) {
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
    if (rangs.size() == parties) {
        std::copy(rangs.begin(), rangs.end(), places.begin());
        places.back() = n;
    } else {
        enParallele(nbFils, [&](std::size_t f) {
            for (std::size_t p = f; p < parties; p += nbFils)
                for (Maillon* m = debuts[p]; m != fin(p); m = m->suivant) ++places[p + 1];
        });
        for (std::size_t p = 0; p < parties; ++p) places[p + 1] += places[p];
        n = places.back();
    }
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
// (ou rien) et rangs leurs rangs (ou rien), puis reçoit ceux de la chaîne
// triée : un maillon sur CANDIDATS_PAR_PARTIE, en commençant par le premier,
// que le tableau trié donne sans parcourir la chaîne.
template <class Maillon>
Maillon* trierLongue(Maillon* l, std::size_t n, std::vector<Maillon*>* debuts = nullptr,
                     const std::vector<std::size_t>& rangs = {}) {
    const std::unique_ptr<Cle<Maillon>[]> cles = prendreCles(l, n, debuts ? *debuts : std::vector<Maillon*>{}, rangs);
    std::vector<std::size_t> bornes;
    trierParTroncons(cles.get(), n, bornes);
    if (bornes.size() > 2) return fusionnerEnReliant(cles.get(), bornes, debuts);
    if (debuts) {
        debuts->clear();
        for (std::size_t i = 0; i < n; i += CANDIDATS_PAR_PARTIE) debuts->push_back(cles[i].maillon);
    }
    return relier(cles.get(), n);
}

// Une chaîne courte (les choix d'un candidat) se trie par insertions dans
// un petit tableau de clés, sans allocation.
constexpr std::size_t LONGUEUR_COURTE = 32;

// Mesuré : docs/journal-des-mesures.md, « Clés de tri qui tiennent le nom entier ».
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
// Mesuré : docs/journal-des-mesures.md, « Une chaîne déjà dans l'ordre n'est pas triée ».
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

ListeCandidat trierCandidats(ListeCandidat l, std::size_t n, Decoupe& decoupe) {
    if (n > LONGUEUR_COURTE) {
        l = trierLongue(l, n, &decoupe.debuts, decoupe.rangs);
    } else {
        l = trierCourte(l, n);
        decoupe.debuts.assign(l ? 1 : 0, l);
    }
    decoupe.positions.clear();
    decoupe.debutsDesPetitesParties.clear();
    decoupe.rangs.clear();
    decoupe.commeEcrite = false;
    return l;
}
