// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandes/valeurs_du_fichier.h"

#include <algorithm>
#include <array>
#include <functional>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>

#include "population/lecture_seule.h"

namespace {

// Le chargement appelle le choix de plusieurs fils à la fois : chacun range
// ce qu'il voit dans la case de son fil, qu'aucun autre ne partage d'ordinaire.
constexpr std::size_t CASES = 64;
struct Case {
    std::mutex garde;
    std::set<std::string, std::less<>> vus;
};

}  // namespace

std::vector<std::string> valeursDuFichier(Lieu lieu) {
    std::array<Case, CASES> cases;
    // Aucun candidat n'est gardé : la mémoire est celle des noms vus.
    const Selection rien{[&](const Candidat& c) {
                             Case& ici = cases[std::hash<std::thread::id>{}(std::this_thread::get_id()) % CASES];
                             const std::lock_guard<std::mutex> tenu(ici.garde);
                             for (const MaillonChoix* m = c.choix; m; m = m->suivant) {
                                 const std::string_view v = lieu == Lieu::Ville ? m->choix.ville : m->choix.departement;
                                 if (ici.vus.find(v) == ici.vus.end()) ici.vus.emplace(v);
                             }
                             return false;
                         },
                         false};
    ChaineChargee l;
    if (!lireSansReserver(l, &rien).pret()) return {};
    std::set<std::string, std::less<>> tous;
    for (Case& c : cases) tous.merge(c.vus);
    return {tous.begin(), tous.end()};
}
