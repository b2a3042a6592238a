// SPDX-License-Identifier: GPL-3.0-or-later
// generer N [GRAINE] : écrit sur la sortie standard un fichier de données de
// N candidats, le même pour la même graine.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "generation.h"

namespace {

// Reads its options by hand, then N and an optional seed, and hands stdout to one of two
// generators. Options must come before N: each is shifted out of argv, up to the first word that
// is not one. The exit status is 2 for a refused command line, 1 when output fails and 0
// otherwise.
constexpr const char* USAGE =
    "usage : generer [--national] [--bureau] N [GRAINE]\n"
    "Écrit sur la sortie standard un fichier de données de N candidats (0 à 2147483647),\n"
    "toujours le même pour la même GRAINE (un entier positif, 1 par défaut) : de 0 à 6\n"
    "choix par candidat, de 10 à 14 avec --national. Avec --bureau, des noms aux\n"
    "fréquences d'une vraie population, sous la forme exacte que le programme écrit.\n"
    "Exemple : generer 100000 > part2.don\n";

// Un entier écrit en entier, sans rien autour.
template <class Entier>
bool lireEntier(std::string_view texte, Entier& v) {
    // from_chars stops at the first character it can't use, so fin must reach the end: « 12x »
    // yields 12 but is refused. A value out of range sets erreur, as 2147483648 does for N, and a
    // minus sign fails for the unsigned seed.
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), v);
    return erreur == std::errc() && fin == texte.data() + texte.size() && !texte.empty();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE, stdout);
        return std::fclose(stdout) == 0 ? 0 : 1;
    }
    NombreDeChoix choix = CHOIX_ORDINAIRES;
    bool bureau = false;
    for (bool encore = true; encore && argc >= 2;) {
        encore = false;
        if (std::strcmp(argv[1], "--national") == 0) choix = CHOIX_NATIONAUX, encore = true;
        if (std::strcmp(argv[1], "--bureau") == 0) bureau = encore = true;
        if (encore) --argc, ++argv;
    }
    if (argc < 2 || argc > 3) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    std::int32_t n = 0;
    if (!lireEntier(argv[1], n) || n < 0) {
        std::fprintf(stderr, "generer : « %s » n'est pas un nombre de candidats (entier de 0 à 2147483647)\n", argv[1]);
        return 2;
    }
    std::uint64_t graine = 1;
    if (argc == 3 && !lireEntier(argv[2], graine)) {
        std::fprintf(stderr, "generer : « %s » n'est pas une graine (entier positif)\n", argv[2]);
        return 2;
    }
    const bool ecrit =
        bureau ? genererFichierDuBureau(stdout, n, graine, choix) : genererFichier(stdout, n, graine, choix);
    // fclose writes out what stdio still buffers, so a full disk may show only here; its result
    // counts as much as the generator's.
    if (!ecrit || std::fclose(stdout) != 0) {
        std::fputs("generer : écriture impossible\n", stderr);
        return 1;
    }
    return 0;
}
