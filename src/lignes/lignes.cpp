// SPDX-License-Identifier: GPL-3.0-or-later
#include "lignes/lignes.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Garde la ligne commencée en tête du tampon et lit le bloc suivant derrière.
// Une ligne trop longue est refusée avant de remplir le tampon : il ne
// grandit jamais.
void remplir(LecteurLignes& r) {
    // Must precede the memmove: bytes in [hache, debut) have been consumed but not yet hashed, and
    // the move overwrites them.
    empreinteJusquIci(r);
    if (r.debut > 0) {
        std::memmove(r.tampon.get(), r.tampon.get() + r.debut, r.fin - r.debut);
        r.fin -= r.debut;
        r.debut = 0;
        r.hache = 0;
    }
    std::size_t lus = 0;
    if (r.flux) {
        lus = fread_unlocked(r.tampon.get() + r.fin, 1, r.capacite - r.fin, r.flux);
        // An error after a partial read still delivers the bytes obtained. EIO stands in for a
        // zero errno because erreur == 0 means no failure.
        if (lus == 0 && ferror_unlocked(r.flux)) r.erreur = errno ? errno : EIO;
    } else {
        ssize_t n;
        while ((n = pread(r.fd, r.tampon.get() + r.fin, r.capacite - r.fin, r.lu)) < 0 && errno == EINTR) {
        }
        if (n < 0) r.erreur = errno;
        lus = n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    r.fin += lus;
    r.lu += static_cast<off_t>(lus);
    // A failed read also lands here, so finFlux alone does not prove a clean end; callers must
    // test erreur first.
    if (lus == 0) r.finFlux = true;
}

}  // namespace

void empreinteJusquIci(LecteurLignes& r) {
    // Hashing only what lies beyond hache makes repeated calls harmless: no byte is added twice.
    if (!r.empreinte || r.debut <= r.hache) return;
    ajouterAEmpreinte(*r.empreinte, r.tampon.get() + r.hache, r.debut - r.hache);
    r.hache = r.debut;
}

LecteurLignes lecteurSur(std::FILE* flux) {
    LecteurLignes r;
    r.flux = flux;
    r.capacite = TAILLE_LECTURE;
    r.tampon = std::make_unique_for_overwrite<char[]>(r.capacite);
    return r;
}

LecteurLignes lecteurSurPlage(int fd, off_t depuis, std::size_t blocs) {
    const std::size_t capacite = std::max(blocs, TAILLE_LECTURE_COURTE);
    return lecteurDansLeTampon(fd, depuis, std::make_unique_for_overwrite<char[]>(capacite), capacite);
}

LecteurLignes lecteurDansLeTampon(int fd, off_t depuis, std::unique_ptr<char[]> tampon, std::size_t capacite) {
    LecteurLignes r;
    r.fd = fd;
    r.lu = depuis;
    r.capacite = capacite;
    r.tampon = std::move(tampon);
    return r;
}

void sauterMarqueDOrdre(LecteurLignes& r) {
    while (r.fin - r.debut < 3 && !r.finFlux) remplir(r);
    // The three skipped bytes count as consumed, so they still enter the hash, while numero stays
    // unchanged.
    if (r.fin - r.debut >= 3 && std::memcmp(r.tampon.get() + r.debut, "\xEF\xBB\xBF", 3) == 0) r.debut += 3;
}

bool lireLigneAuBordDuTampon(LecteurLignes& r, std::string_view& ligne) {
    // Counted from the start of the line, not of the buffer, so it stays valid when remplir moves
    // the line to the front. Each refill then searches only the new bytes.
    std::size_t dejaCherche = 0;
    for (;;) {
        const char* debut = r.tampon.get() + r.debut;
        const std::size_t taille = r.fin - r.debut;
        const void* nl = std::memchr(debut + dejaCherche, '\n', taille - dejaCherche);
        const std::size_t longueur = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - debut) : taille;
        // Without a newline, longueur is all that is pending: 4096 bytes may still wait for their
        // \n, 4097 are refused. The buffer must therefore hold more than 4096 bytes, or remplir
        // would ask for zero bytes and take the result for the end of the file.
        if (longueur > LONGUEUR_MAX_LIGNE) {
            r.tropLongue = true;
            ++r.numero;
            return false;
        }
        if (nl) {
            ligne = sansRetourChariot(std::string_view(debut, longueur));
            // A removed \r makes the view shorter than longueur, which marks the ending as \r\n.
            r.finDeLigneSimple = ligne.size() == longueur;
            r.debut += longueur + 1;
            ++r.numero;
            return true;
        }
        // Tested before finFlux, which a failed read sets too; otherwise the truncated start of a
        // line would be returned as the last line.
        if (r.erreur) return false;
        if (r.finFlux) {
            if (taille == 0) return false;
            ligne = sansRetourChariot(std::string_view(debut, taille));
            r.finDeLigneSimple = false;
            r.debut = r.fin;
            ++r.numero;
            return true;
        }
        dejaCherche = taille;
        remplir(r);
    }
}
