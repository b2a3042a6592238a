/*
 * Hands out the lines that the header's inline path cannot find whole in the buffer. Unread bytes
 * lie between debut and fin: they are searched for a newline, remplir adds a block when there is
 * none, and the search resumes. A refill may move or reallocate the buffer, so a returned line is
 * valid only until the next read.
 */
#include "part2_lignes.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t TAILLE_BLOC = 1 << 17;

// Garde la ligne commencée en tête du tampon et lit le bloc suivant derrière ;
// une ligne plus longue que le tampon le fait grandir.
void remplir(LecteurLignes& r) {
    if (r.debut > 0) {
        std::memmove(r.tampon.data(), r.tampon.data() + r.debut, r.fin - r.debut);
        r.fin -= r.debut;
        r.debut = 0;
    }
    // Still full after the move: one unfinished line fills the buffer, which doubles (131072 to
    // 262144 bytes at first). Without this, fread would be asked for zero bytes and its zero taken
    // for the end.
    if (r.fin == r.tampon.size()) r.tampon.resize(r.tampon.size() * 2);
    std::size_t lus = fread_unlocked(r.tampon.data() + r.fin, 1, r.tampon.size() - r.fin, r.flux);
    r.fin += lus;
    if (lus == 0) {
        r.finFlux = true;
        if (ferror_unlocked(r.flux)) r.erreur = errno ? errno : EIO;
    }
}

}  // namespace

LecteurLignes lecteurSur(std::FILE* flux) {
    LecteurLignes r;
    r.flux = flux;
    r.tampon.resize(TAILLE_BLOC);
    return r;
}

bool lireLigneAuBordDuTampon(LecteurLignes& r, std::string_view& ligne) {
    // Counted from r.debut, not from the start of the buffer, so it stays right when remplir moves
    // the line.
    std::size_t dejaCherche = 0;
    for (;;) {
        const char* debut = r.tampon.data() + r.debut;
        const std::size_t taille = r.fin - r.debut;
        if (const void* nl = std::memchr(debut + dejaCherche, '\n', taille - dejaCherche)) {
            const std::size_t longueur = static_cast<const char*>(nl) - debut;
            ligne = sansRetourChariot(std::string_view(debut, longueur));
            r.debut += longueur + 1;
            ++r.numero;
            return true;
        }
        // Tested before finFlux, which remplir also sets on an error.
        if (r.erreur) return false;
        if (r.finFlux) {
            if (taille == 0) return false;
            ligne = sansRetourChariot(std::string_view(debut, taille));
            r.debut = r.fin;
            ++r.numero;
            return true;
        }
        dejaCherche = taille;
        remplir(r);
    }
}
