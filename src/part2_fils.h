// Le travail sur un gros fichier partagé entre plusieurs fils. Le résultat
// ne dépend jamais du nombre de fils : chacun fait une part fixée d'avance.
#pragma once

#include <sched.h>
#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

// Les cœurs permis à ce processus (taskset, conteneur), non ceux de la
// machine ; seize au plus, au-delà rien ne se gagne.
inline unsigned filsDisponibles() {
    cpu_set_t permis;
    CPU_ZERO(&permis);
    const unsigned coeurs = sched_getaffinity(0, sizeof permis, &permis) == 0
                                ? static_cast<unsigned>(std::max(1, CPU_COUNT(&permis)))
                                : std::max(1u, std::thread::hardware_concurrency());
    return std::min(coeurs, 16u);
}

// Le nombre de fils qui rend service pour un fichier de cette taille : en
// dessous de quelques mégaoctets par fil, lancer un fil coûte plus qu'il ne
// rapporte.
inline unsigned filsPourTaille(off_t taille) {
    constexpr off_t PAR_FIL = off_t{4} << 20;
    return static_cast<unsigned>(std::clamp<off_t>(taille / PAR_FIL, 1, filsDisponibles()));
}

// f(0) … f(n - 1), chacun dans son fil, f(0) dans celui qui appelle. Un fil
// que le système refuse (mémoire, nombre de fils) : sa part est faite ici,
// après les autres.
template <class F>
void enParallele(std::size_t n, F f) {
    std::vector<std::size_t> refusees;
    refusees.reserve(n);
    {
        std::vector<std::jthread> fils;
        fils.reserve(n);
        for (std::size_t i = 1; i < n; ++i) {
            try {
                fils.emplace_back(f, i);
            } catch (const std::system_error&) {
                refusees.push_back(i);
            }
        }
        if (n > 0) f(0);
    }
    for (std::size_t i : refusees) f(i);
}
