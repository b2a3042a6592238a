// SPDX-License-Identifier: GPL-3.0-or-later
#include "disque/sur_place.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace {

// taille octets écrits à partir de l'octet depuis ; ecrits dit combien l'ont
// été, même en cas d'échec.
bool ecrireTout(int fd, const char* octets, std::size_t taille, off_t depuis, std::size_t& ecrits) {
    for (ecrits = 0; ecrits < taille;) {
        const ssize_t n = pwrite(fd, octets + ecrits, taille - ecrits, depuis + static_cast<off_t>(ecrits));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        ecrits += static_cast<std::size_t>(n);
    }
    return true;
}

// Là où réécrire un bloc en prend un neuf (copie sur écriture), réserver la
// croissance ne suffit pas : tout le nouveau contenu doit tenir dans la place
// libre.
bool copieSurEcriture(int fd) {
    struct statfs sf;
    if (fstatfs(fd, &sf) != 0) return false;
    constexpr long ZFS_SUPER_MAGIC = 0x2fc12fc1;
    constexpr long BCACHEFS_SUPER_MAGIC = 0xca451a4e;
    return sf.f_type == BTRFS_SUPER_MAGIC || sf.f_type == ZFS_SUPER_MAGIC || sf.f_type == BCACHEFS_SUPER_MAGIC;
}

// La place que le nouveau contenu demande, là avant que le premier octet de
// l'ancien ne soit écrit : réservée (fallocate), ou, sans fallocate, la
// croissance écrite au-delà de l'ancienne fin et synchronisée. 0, ou l'errno
// de l'échec ; entame si l'ancien contenu n'a pu être rendu tel quel.
int reserverLaPlace(int fd, off_t ancienne, const char* octets, std::size_t taille, bool& entame) {
    if (copieSurEcriture(fd)) {
        struct statvfs sv;
        if (fstatvfs(fd, &sv) != 0) return errno;
        if (static_cast<unsigned long long>(sv.f_bavail) * sv.f_frsize < taille) return ENOSPC;
    }
    if (static_cast<off_t>(taille) <= ancienne) return 0;
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(taille)) == 0) return 0;
    if (errno != EOPNOTSUPP) return errno;
    std::size_t ecrits = 0;
    if (ecrireTout(fd, octets + ancienne, taille - static_cast<std::size_t>(ancienne), ancienne, ecrits) &&
        fsync(fd) == 0)
        return 0;
    const int erreur = errno ? errno : EIO;
    entame = ftruncate(fd, ancienne) != 0;
    return erreur;
}

}  // namespace

int reecrireSurPlace(int fd, off_t ancienne, std::string_view contenu, bool& entame) {
    entame = false;
    if (const int e = reserverLaPlace(fd, ancienne, contenu.data(), contenu.size(), entame)) return e;
    std::size_t ecrits = 0;
    errno = 0;
    if (ecrireTout(fd, contenu.data(), contenu.size(), 0, ecrits) &&
        ftruncate(fd, static_cast<off_t>(contenu.size())) == 0 && fsync(fd) == 0)
        return 0;
    const int erreur = errno ? errno : EIO;
    // Rien de l'ancien contenu n'a été écrit : la croissance réservée retirée,
    // le fichier est tel qu'il était.
    entame = ecrits > 0 || ftruncate(fd, ancienne) != 0;
    return erreur;
}
