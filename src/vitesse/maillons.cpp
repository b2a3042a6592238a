// SPDX-License-Identifier: GPL-3.0-or-later
#include "vitesse/maillons.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <new>
#include <vector>

#include "part2.h"

// Sous AddressSanitizer, chaque maillon reste une allocation à part, pour que
// tout accès hors d'un maillon ou après sa libération soit vu.
#if defined(__SANITIZE_ADDRESS__)
#define MAILLONS_UN_PAR_UN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MAILLONS_UN_PAR_UN 1
#endif
#endif

#ifdef MAILLONS_UN_PAR_UN

void* allouerMaillon(std::size_t taille) { return ::operator new(taille); }
void preparerMaillons(std::size_t) {}
void rendreMaillon(void* maillon, std::size_t) noexcept { ::operator delete(maillon); }

#else

namespace {

// De grands blocs alignés sur 2 Mio, que le noyau peut servir en grandes
// pages : une chaîne d'un million de candidats parcourue dans l'ordre des
// noms saute d'un bout à l'autre de ses blocs, et avec des pages de 4 Kio
// presque chaque maillon coûterait aussi un défaut de TLB.
constexpr std::size_t GRANDE_PAGE = std::size_t{2} << 20;
constexpr std::size_t TAILLE_BLOC_DE_MAILLONS = std::size_t{32} << 20;

// Un bloc pris au système, aligné : on en demande une grande page de plus, et
// on rend ce qui dépasse de part et d'autre.
char* nouveauBloc() {
    const std::size_t demande = TAILLE_BLOC_DE_MAILLONS + GRANDE_PAGE;
    void* p = mmap(nullptr, demande, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    const std::uintptr_t debut = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligne = (debut + GRANDE_PAGE - 1) & ~(GRANDE_PAGE - 1);
    if (aligne > debut) munmap(p, aligne - debut);
    if (debut + demande > aligne + TAILLE_BLOC_DE_MAILLONS)
        munmap(reinterpret_cast<void*>(aligne + TAILLE_BLOC_DE_MAILLONS),
               debut + demande - (aligne + TAILLE_BLOC_DE_MAILLONS));
    char* bloc = reinterpret_cast<char*>(aligne);
#ifdef MADV_HUGEPAGE
    // Un simple souhait : sans grandes pages, le bloc marche tout autant.
    madvise(bloc, TAILLE_BLOC_DE_MAILLONS, MADV_HUGEPAGE);
#endif
    return bloc;
}

// Un maillon ne demande pas plus que l'alignement d'un pointeur.
constexpr std::size_t GRAIN = alignof(void*);
static_assert(alignof(MaillonChoix) <= GRAIN && alignof(MaillonCandidat) <= GRAIN);
constexpr std::size_t TAILLES = 32;  // jusqu'à 256 octets

struct Libre {
    Libre* suivant;
};

// Les maillons rendus, par taille (arrondie au grain), et le bloc en cours,
// commun à toutes les tailles : un candidat et ses choix, alloués l'un après
// l'autre au chargement, restent voisins en mémoire, et qui les parcourt les
// trouve ensemble. Chaque fil a les siens (le chargement d'un gros fichier en
// lance plusieurs) : aucun verrou, et un maillon rendu par un autre fil que
// celui qui l'a pris sert d'abord à celui qui le rend. Les blocs vivent
// jusqu'à la fin du processus ; les maillons rendus en nombre passent par
// fournées dans une réserve commune (voir plus bas).
// Les blocs pris d'avance, que les fils se partagent.
std::mutex verrouDesPrepares;
std::vector<char*> prepares;

char* blocPrepareOuNouveau() {
    {
        std::lock_guard garde(verrouDesPrepares);
        if (!prepares.empty()) {
            char* bloc = prepares.back();
            prepares.pop_back();
            return bloc;
        }
    }
    return nouveauBloc();
}

thread_local Libre* rendus[TAILLES + 1];
thread_local std::size_t nbRendus[TAILLES + 1];
thread_local char* suite = nullptr;
thread_local std::size_t reste = 0;

// La réserve commune : les maillons qu'un fil rend au-delà de ce qu'il garde
// pour lui, par fournées de MAILLONS_PAR_FOURNEE chaînés, que prend un fil qui n'a
// plus de maillons rendus avant de tailler dans un bloc. Une population
// détruite par un fil et rechargée par l'équipe de fils est ainsi rechargée
// dans ses propres maillons. Le verrou n'est pris qu'une fois par fournée, et
// aucune fois par qui ne rend rien (une exécution qui charge une population
// et la garde).
constexpr std::size_t MAILLONS_PAR_FOURNEE = 4096;
std::mutex verrouDesFournees;
std::vector<Libre*> fournees[TAILLES + 1];
std::atomic<std::size_t> nbFournees[TAILLES + 1];

bool prendreUneFournee(std::size_t grains) {
    if (nbFournees[grains].load(std::memory_order_relaxed) == 0) return false;
    std::lock_guard garde(verrouDesFournees);
    if (fournees[grains].empty()) return false;
    rendus[grains] = fournees[grains].back();
    fournees[grains].pop_back();
    nbFournees[grains].store(fournees[grains].size(), std::memory_order_relaxed);
    nbRendus[grains] = MAILLONS_PAR_FOURNEE;
    return true;
}

// Les MAILLONS_PAR_FOURNEE derniers rendus (encore dans le cache) partent en une
// fournée dans la réserve commune.
void donnerUneFournee(std::size_t grains) noexcept {
    Libre* fournee = rendus[grains];
    Libre* dernier = fournee;
    for (std::size_t i = 1; i < MAILLONS_PAR_FOURNEE; ++i) dernier = dernier->suivant;
    rendus[grains] = dernier->suivant;
    dernier->suivant = nullptr;
    nbRendus[grains] -= MAILLONS_PAR_FOURNEE;
    try {
        std::lock_guard garde(verrouDesFournees);
        fournees[grains].push_back(fournee);
        nbFournees[grains].store(fournees[grains].size(), std::memory_order_relaxed);
    } catch (...) {
        // Sans place pour la fournée, ses maillons restent à ce fil.
        dernier->suivant = rendus[grains];
        rendus[grains] = fournee;
        nbRendus[grains] += MAILLONS_PAR_FOURNEE;
    }
}

}  // namespace

void* allouerMaillon(std::size_t taille) {
    const std::size_t grains = (taille + GRAIN - 1) / GRAIN;
    if (grains > TAILLES) return ::operator new(taille);
    if (rendus[grains] || prendreUneFournee(grains)) {
        Libre* l = rendus[grains];
        rendus[grains] = l->suivant;
        --nbRendus[grains];
        return l;
    }
    const std::size_t arrondie = grains * GRAIN;
    if (reste < arrondie) {
        suite = blocPrepareOuNouveau();
        reste = TAILLE_BLOC_DE_MAILLONS;
    }
    void* maillon = suite;
    suite += arrondie;
    reste -= arrondie;
    return maillon;
}

void preparerMaillons(std::size_t nbFils) {
    std::lock_guard garde(verrouDesPrepares);
    prepares.reserve(nbFils);
    while (prepares.size() < nbFils) prepares.push_back(nouveauBloc());
}

void rendreMaillon(void* maillon, std::size_t taille) noexcept {
    const std::size_t grains = (taille + GRAIN - 1) / GRAIN;
    if (grains > TAILLES) return ::operator delete(maillon);
    rendus[grains] = new (maillon) Libre{rendus[grains]};
    if (++nbRendus[grains] >= 2 * MAILLONS_PAR_FOURNEE) donnerUneFournee(grains);
}

#endif
