#include "part2_maillons.h"

#include <new>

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
void rendreMaillon(void* maillon, std::size_t) noexcept { ::operator delete(maillon); }

#else

namespace {

constexpr std::size_t TAILLE_BLOC = 1 << 20;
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
// trouve ensemble. Les blocs vivent jusqu'à la fin du processus, comme les
// maillons.
Libre* rendus[TAILLES + 1];
char* suite = nullptr;
std::size_t reste = 0;

}  // namespace

void* allouerMaillon(std::size_t taille) {
    const std::size_t grains = (taille + GRAIN - 1) / GRAIN;
    if (grains > TAILLES) return ::operator new(taille);
    if (Libre* l = rendus[grains]) {
        rendus[grains] = l->suivant;
        return l;
    }
    const std::size_t arrondie = grains * GRAIN;
    if (reste < arrondie) {
        suite = static_cast<char*>(::operator new(TAILLE_BLOC));
        reste = TAILLE_BLOC;
    }
    void* maillon = suite;
    suite += arrondie;
    reste -= arrondie;
    return maillon;
}

void rendreMaillon(void* maillon, std::size_t taille) noexcept {
    const std::size_t grains = (taille + GRAIN - 1) / GRAIN;
    if (grains > TAILLES) return ::operator delete(maillon);
    rendus[grains] = new (maillon) Libre{rendus[grains]};
}

#endif
