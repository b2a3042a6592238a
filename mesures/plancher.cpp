// SPDX-License-Identifier: GPL-3.0-or-later
// Le plancher d'une exécution sur un fichier : ce qu'aucune exécution du
// programme ne peut éviter, sans lire ni écrire un seul candidat. Lancé dans
// le dossier de part2.don, il partage le fichier entre autant de fils que le
// programme (la même équipe), chacun en lit sa part par pread, par blocs de la
// même taille, et touche autant de mémoire neuve que ses maillons en
// prendraient, une fois par page, en grandes pages comme eux ; puis il finit.
// Avec « ecrire », il écrit ensuite autant d'octets que le fichier en a dans
// un nouveau fichier du même dossier, par blocs, d'un seul fil comme la
// sauvegarde, le synchronise et le renomme par-dessus part2.don : le
// plancher d'une exécution qui réécrit le fichier.
//     plancher OCTETS_DE_MAILLONS_PAR_OCTET_DE_FICHIER [ecrire]
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "lignes/lignes.h"
#include "vitesse/fils.h"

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
    if (!lu) return 1;
    if (argc <= 2 || std::strcmp(argv[2], "ecrire") != 0) return 0;
    const int nouveau = open("part2.don.plancher", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (nouveau < 0) return 1;
    const auto bloc = std::make_unique<char[]>(TAILLE_LECTURE);
    for (off_t ecrit = 0; ecrit < st.st_size;) {
        const auto n = static_cast<std::size_t>(std::min<off_t>(st.st_size - ecrit, TAILLE_LECTURE));
        if (write(nouveau, bloc.get(), n) != static_cast<ssize_t>(n)) return 1;
        ecrit += static_cast<off_t>(n);
    }
    return fsync(nouveau) == 0 && close(nouveau) == 0 && std::rename("part2.don.plancher", "part2.don") == 0 ? 0 : 1;
}
