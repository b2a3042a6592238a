// generer N [GRAINE] : écrit sur la sortie standard un fichier de données de
// N candidats, le même pour la même graine.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "generation.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fputs("usage : generer N [GRAINE]\n", stderr);
        return 2;
    }
    const long n = std::strtol(argv[1], nullptr, 10);
    const unsigned long long graine = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 1;
    if (n < 0 || n > 2147483647L) {
        std::fputs("generer : N doit être un entier de 0 à 2147483647\n", stderr);
        return 2;
    }
    if (!genererFichier(stdout, static_cast<std::int32_t>(n), graine) || std::fclose(stdout) != 0) {
        std::fputs("generer : écriture impossible\n", stderr);
        return 1;
    }
    return 0;
}
