// SPDX-License-Identifier: GPL-3.0-or-later
#include "lignes/tampon.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

// Moves blocks of bytes between memory and a file descriptor, either comparing them with the
// file's content or writing them. Both loops advance by the count each call returns, so short
// transfers resume where they stopped.
bool comparerOctets(Comparaison& c, const char* octets, std::size_t taille) {
    if (c.fd < 0) {
        c.position += static_cast<off_t>(taille);
        return true;
    }
    char lu[1 << 16];
    while (c.egal && taille > 0) {
        const std::size_t bloc = taille < sizeof lu ? taille : sizeof lu;
        const ssize_t n = pread(c.fd, lu, bloc, c.position);
        if (n < 0 && errno == EINTR) continue;
        // End of file gives n = 0, so a file shorter than the output counts as different.
        c.egal = n > 0 && std::memcmp(lu, octets, static_cast<std::size_t>(n)) == 0;
        c.position += n > 0 ? n : 0;
        octets += n > 0 ? n : 0;
        taille -= n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    return c.egal;
}

int ecrireDansDescripteur(int fd, const char* octets, std::size_t taille) {
    while (taille > 0) {
        const ssize_t n = write(fd, octets, taille);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes sets no errno; returning ENOSPC keeps the loop from spinning.
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        octets += n;
        taille -= static_cast<std::size_t>(n);
    }
    return 0;
}
