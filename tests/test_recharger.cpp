// SPDX-License-Identifier: GPL-3.0-or-later
// Une population détruite rend ses maillons au chargement suivant : un
// processus qui charge, lâche et recharge le fichier garde la mémoire d'une
// seule population.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "execution.h"
#include "generation.h"
#include "part2.h"
#include "population/population.h"

namespace {

// Ce que /proc/self/status dit d'une mémoire (VmRSS, VmHWM), en Kio.
long memoireKio(const std::string& quoi) {
    std::ifstream status("/proc/self/status");
    for (std::string ligne; std::getline(status, ligne);)
        if (ligne.rfind(quoi + ":", 0) == 0) return std::stol(ligne.substr(quoi.size() + 1));
    return -1;
}

// Les octets des maillons d'une population, arrondis comme la réserve les
// taille (au pointeur près).
std::size_t octetsDesMaillons(const Population& p) {
    const auto arrondi = [](std::size_t t) { return (t + alignof(void*) - 1) / alignof(void*) * alignof(void*); };
    std::size_t n = 0;
    for (ListeCandidat m = p.candidats; m; m = m->suivant)
        n += arrondi(sizeof(MaillonCandidat)) +
             arrondi(sizeof(MaillonChoix)) * static_cast<std::size_t>(m->candidat.nbChoix);
    return n;
}

struct DansLeDossier {
    std::string avant;
    explicit DansLeDossier(const fs::path& d) : avant(fs::current_path()) { fs::current_path(d); }
    ~DansLeDossier() { fs::current_path(avant); }
};

TEST(Recharger, VingtFoisUnFichierNationalDansLaMemoireDUnSeul) {
#ifdef CANDIDATURES_SANITIZERS
    GTEST_SKIP() << "sous les sanitizers, chaque maillon est une allocation à part, mise en quarantaine une fois "
                    "rendue : la mémoire du processus ne dit rien de la réserve des maillons";
#endif
    const fs::path d = dossierNeuf();
    std::FILE* f = std::fopen((d / "part2.don").c_str(), "w");
    ASSERT_TRUE(genererFichier(f, 1'000'000, 2026, CHOIX_NATIONAUX));
    ASSERT_EQ(std::fclose(f), 0);
    const DansLeDossier ici(d);
    const long avant = memoireKio("VmRSS");
    std::size_t maillons = 0;
    for (int fois = 0; fois < 20; ++fois) {
        Population p;
        const Issue issue = chargerPopulation(p);
        ASSERT_TRUE(issue.pret()) << issue.raison;
        ASSERT_EQ(p.nbCandidats, 1'000'000);
        if (fois == 0) maillons = octetsDesMaillons(p);
    }
    const long pic = memoireKio("VmHWM") - avant;
    std::printf("maillons d'une population : %zu Mio ; pic en plus du processus : %ld Mio\n", maillons >> 20,
                pic >> 10);
    EXPECT_LE(static_cast<double>(pic) * 1024, 1.2 * static_cast<double>(maillons));
}

}  // namespace
