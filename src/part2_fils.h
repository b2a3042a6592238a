// Le travail sur un gros fichier partagé entre plusieurs fils. Le résultat
// ne dépend jamais du nombre de fils : chacun fait une part fixée d'avance.
#pragma once

#include <sched.h>
#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <latch>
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

// Le nombre de fils qui rend service pour un fichier de cette taille. Un
// petit fichier se lit plus vite d'un seul fil que le temps de lancer les
// autres ; au-delà, un fil par demi-mégaoctet (mesuré : un fichier de 13 Mo
// se lit en 31 ms avec quinze fils, 51 ms avec trois).
inline unsigned filsPourTaille(off_t taille) {
    constexpr off_t SEUL_EN_DESSOUS = off_t{4} << 20;
    constexpr off_t PAR_FIL = off_t{512} << 10;
    if (taille < SEUL_EN_DESSOUS) return 1;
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
        // Les fils attendent d'être tous lancés : lancer un fil change la carte
        // de la mémoire du processus, et attend pour cela la fin des défauts
        // de page des fils qui travaillent déjà.
        std::latch depart(1);
        std::vector<std::jthread> fils;
        fils.reserve(n);
        try {
            for (std::size_t i = 1; i < n; ++i) {
                try {
                    fils.emplace_back([&depart, &f, i] {
                        depart.wait();
                        f(i);
                    });
                } catch (const std::system_error&) {
                    refusees.push_back(i);
                }
            }
        } catch (...) {
            depart.count_down();
            throw;
        }
        depart.count_down();
        if (n > 0) f(0);
    }
    for (std::size_t i : refusees) f(i);
}
