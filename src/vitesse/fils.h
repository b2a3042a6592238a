// SPDX-License-Identifier: GPL-3.0-or-later
// Le travail sur un gros fichier partagé entre plusieurs fils. Le résultat
// ne dépend jamais du nombre de fils : chacun fait une part fixée d'avance.
#pragma once

#include <sched.h>
#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <thread>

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

// Le nombre de parts qui rend service pour un fichier de cette taille. Un
// petit fichier se lit plus vite d'un seul fil que le temps de réveiller les
// autres ; au-delà, une part par demi-mégaoctet.
// Mesuré : docs/journal-des-mesures.md, « Fils lancés tous avant de travailler ».
inline unsigned filsPourTaille(off_t taille) {
    constexpr off_t SEUL_EN_DESSOUS = off_t{4} << 20;
    constexpr off_t PAR_FIL = off_t{512} << 10;
    if (taille < SEUL_EN_DESSOUS) return 1;
    return static_cast<unsigned>(std::clamp<off_t>(taille / PAR_FIL, 1, filsDisponibles()));
}

// Une tâche numérotée, sans allocation : l'objet appelable reste chez qui
// l'a donné, qui attend qu'elle soit faite.
struct Travail {
    void (*faire)(void* objet, std::size_t i);
    void* objet;
};

// faire(0) … faire(n - 1), chacun une fois, partagés entre l'équipe de fils
// du processus et celui qui appelle ; pendant, s'il n'est pas nul, est fait
// d'abord par celui qui appelle, les autres fils déjà au travail. Rend quand
// tout est fait ; une exception levée par une part l'est ensuite ici (la
// première), les autres parts faites quand même.
void partager(std::size_t n, Travail travail, Travail pendant = {nullptr, nullptr});

// Tant qu'il vit, les travaux que ce fil partage passent après ceux des
// autres fils : l'équipe ne prend leurs parts que quand aucune autre
// n'attend (ce fil, lui, fait les siennes). Un travail qui peut attendre
// (l'affichage) occupe ainsi les fils qu'un autre (l'enregistrement) laisse
// libres, sans le ralentir.
class EnArrierePlan {
   public:
    EnArrierePlan();
    ~EnArrierePlan();
    EnArrierePlan(const EnArrierePlan&) = delete;
    EnArrierePlan& operator=(const EnArrierePlan&) = delete;

   private:
    bool avant;
};

// f(0) … f(n - 1), dans n'importe quel ordre et n'importe quels fils.
template <class F>
void enParallele(std::size_t n, F f) {
    if (n == 0) return;
    if (n == 1) return f(0);
    partager(n, Travail{[](void* o, std::size_t i) { (*static_cast<F*>(o))(i); }, &f});
}

// f(0) … f(n - 1) par l'équipe pendant que celui qui appelle fait
// pendant() ; puis il aide à finir. Rend ce que pendant() a rendu.
template <class F, class Pendant>
auto enParallelePendant(std::size_t n, F f, Pendant pendant) {
    decltype(pendant()) rendu{};
    auto faireLeReste = [&](std::size_t) { rendu = pendant(); };
    partager(n, Travail{[](void* o, std::size_t i) { (*static_cast<F*>(o))(i); }, &f},
             Travail{[](void* o, std::size_t i) { (*static_cast<decltype(faireLeReste)*>(o))(i); }, &faireLeReste});
    return rendu;
}
