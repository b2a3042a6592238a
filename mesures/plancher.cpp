// SPDX-License-Identifier: GPL-3.0-or-later
// Le plancher d'une exécution sur un fichier : ce qu'aucune exécution du
// programme ne peut éviter, sans lire ni écrire un seul candidat. Lancé dans
// le dossier de part2.don, il partage le fichier entre autant de fils que le
// programme (la même équipe), chacun en lit sa part par pread, par blocs de la
// même taille, et touche autant de mémoire neuve que ses maillons en
// prendraient, une fois par page, en grandes pages comme eux ; puis il finit.
//     plancher OCTETS_DE_MAILLONS_PAR_OCTET_DE_FICHIER
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>

#include "part2_fils.h"
#include "part2_lignes.h"

int main(int argc, char** argv) {
    const double maillonsParOctet = argc > 1 ? std::strtod(argv[1], nullptr) : 0;
    const int fd = open("part2.don", O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return 1;
    const unsigned parts = filsPourTaille(st.st_size);
    const off_t parPart = st.st_size / parts;
    std::atomic<bool> lu = true;
    enParallele(parts, [&](std::size_t i) {
        const off_t debut = parPart * static_cast<off_t>(i);
        const off_t fin = i + 1 == parts ? st.st_size : debut + parPart;
        const auto bloc = std::make_unique_for_overwrite<char[]>(TAILLE_LECTURE);
        const std::size_t octets = static_cast<std::size_t>(static_cast<double>(fin - debut) * maillonsParOctet) + 1;
        void* memoire = mmap(nullptr, octets, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memoire == MAP_FAILED) {
            lu = false;
            return;
        }
#ifdef MADV_HUGEPAGE
        madvise(memoire, octets, MADV_HUGEPAGE);
#endif
        char* const pages = static_cast<char*>(memoire);
        std::size_t touche = 0;
        for (off_t p = debut; p < fin;) {
            const ssize_t n = pread(fd, bloc.get(), TAILLE_LECTURE, p);
            if (n <= 0) {
                lu = false;
                return;
            }
            p += n;
            // La mémoire des maillons se prend à mesure que le fichier se lit.
            const auto jusqua = static_cast<std::size_t>(static_cast<double>(p - debut) * maillonsParOctet);
            for (; touche < jusqua && touche < octets; touche += 4096) pages[touche] = 1;
        }
    });
    return lu ? 0 : 1;
}
