// SPDX-License-Identifier: GPL-3.0-or-later
// Cible libFuzzer : des octets quelconques comme fichier de données.
#include <cstdio>
#include <cstdlib>

#include "cible.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
    const std::string manque = verifierChargement(octets, taille);
    if (!manque.empty()) {
        std::fprintf(stderr, "%s\n", manque.c_str());
        std::abort();
    }
    return 0;
}
