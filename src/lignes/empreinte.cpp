// SPDX-License-Identifier: GPL-3.0-or-later
#include "lignes/empreinte.h"

#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <new>

#include "vitesse/fils.h"

namespace {

// L'empreinte de la plage telle que le fichier la tient maintenant, dans
// relue ; 0, ou l'errno de la lecture ratée. Une plage plus courte que prévu
// (le fichier a raccourci) est une plage différente (courte).
int empreinteDePlage(int fd, const PlageEmpreinte& p, PlageEmpreinte& relue, bool& courte) {
    // Running out of memory becomes ENOMEM, so the caller handles it like a failed read.
    try {
        EmpreinteEnCours e = commencerEmpreinte(p.debut);
        constexpr std::size_t BLOC = 1 << 20;
        const auto tampon = std::make_unique_for_overwrite<char[]>(BLOC);
        courte = false;
        for (off_t position = p.debut; position < p.fin;) {
            const std::size_t voulu = static_cast<std::size_t>(std::min<off_t>(p.fin - position, BLOC));
            // pread takes its own offset and leaves the descriptor's position alone, so several
            // ranges can be read through the same fd at once.
            const ssize_t n = pread(fd, tampon.get(), voulu, position);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno;
            // The comma sets courte, then returns 0: relue is left unfilled, so the caller must
            // test courte before comparing hashes.
            if (n == 0) return courte = true, 0;
            ajouterAEmpreinte(e, tampon.get(), static_cast<std::size_t>(n));
            // Advancing by n rather than voulu lets a partial read resume where it stopped.
            position += n;
        }
        relue = finirEmpreinte(e, p.fin);
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    return 0;
}

}  // namespace

Contenu comparerEmpreinte(int fd, off_t taille, const Empreinte& e, int& erreur) {
    // A changed size is settled here without reading anything. The empty test must come first,
    // because front and back need at least one range.
    if (e.plages.empty() || e.plages.front().debut != 0 || e.plages.back().fin != taille) return Contenu::Different;
    std::atomic<bool> different = false;
    std::atomic<int> rate = 0;
    enParallele(e.plages.size(), [&](std::size_t i) {
        // Once a difference or an error is known, ranges not yet started are skipped. Relaxed
        // order is enough, since a late view of the flags only costs extra reading.
        if (different.load(std::memory_order_relaxed) || rate.load(std::memory_order_relaxed)) return;
        const PlageEmpreinte& p = e.plages[i];
        PlageEmpreinte relue;
        bool courte = false;
        if (const int err = empreinteDePlage(fd, p, relue, courte)) {
            // The exchange succeeds only while rate is 0, so the first error recorded is kept.
            int aucune = 0;
            (void)rate.compare_exchange_strong(aucune, err);
            return;
        }
        if (courte || relue.haut != p.haut || relue.bas != p.bas) different.store(true, std::memory_order_relaxed);
    });
    // An error wins over a difference found in another range.
    if (rate.load()) {
        erreur = rate.load();
        return Contenu::Illisible;
    }
    return different.load() ? Contenu::Different : Contenu::Pareil;
}

EmpreinteEnCours commencerEmpreinte(off_t debut) {
    EmpreinteEnCours e;
    e.debut = debut;
    e.etat = {XXH3_createState(), [](XXH3_state_s* s) { (void)XXH3_freeState(s); }};
    // If the reset fails, the throw destroys e, whose deleter frees the state.
    if (!e.etat || XXH3_128bits_reset(e.etat.get()) != XXH_OK) throw std::bad_alloc();
    return e;
}

void ajouterAEmpreinte(EmpreinteEnCours& e, const char* octets, std::size_t n) {
    if (n > 0) (void)XXH3_128bits_update(e.etat.get(), octets, n);
}

PlageEmpreinte finirEmpreinte(EmpreinteEnCours& e, off_t fin) {
    // The digest leaves the state unchanged; fin is recorded as given, not checked against the
    // bytes added.
    const XXH128_hash_t h = XXH3_128bits_digest(e.etat.get());
    return PlageEmpreinte{e.debut, fin, h.high64, h.low64};
}
