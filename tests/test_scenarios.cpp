// SPDX-License-Identifier: GPL-3.0-or-later
// Les dialogues de bout en bout : chaque dossier de scenarios/ est un cas.
//   part2.don    le fichier de départ (absent : le programme n'en trouve pas) ;
//   entree       ce que l'utilisateur tape ;
//   sortie       ce que le programme doit afficher, octet pour octet ;
//   attendu.don  le fichier qu'il doit laisser (absent : part2.don inchangé) ;
//   statut       le code de sortie attendu (absent : 0).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "execution.h"

namespace {

std::vector<std::string> scenarios() {
    std::vector<std::string> noms;
    for (const auto& e : fs::directory_iterator(SCENARIOS))
        if (e.is_directory()) noms.push_back(e.path().filename().string());
    std::sort(noms.begin(), noms.end());
    return noms;
}

class Scenario : public testing::TestWithParam<std::string> {};

TEST_P(Scenario, AlOctetPres) {
    const fs::path source = fs::path(SCENARIOS) / GetParam();
    const fs::path d = dossierNeuf();
    const bool avecFichier = fs::exists(source / "part2.don");
    if (avecFichier) fs::copy_file(source / "part2.don", d / "part2.don");

    const Resultat r = executer(d, lire(source / "entree"));

    EXPECT_EQ(r.sortie, lire(source / "sortie"));
    const int statut = fs::exists(source / "statut") ? std::stoi(lire(source / "statut")) : 0;
    EXPECT_EQ(r.statut, statut);
    if (avecFichier) {
        const fs::path attendu = fs::exists(source / "attendu.don") ? source / "attendu.don" : source / "part2.don";
        EXPECT_EQ(lire(d / "part2.don"), lire(attendu));
    }
    // Rien d'autre ne reste dans le dossier : pas de fichier temporaire.
    EXPECT_EQ(contenuDuDossier(d), avecFichier ? "part2.don\n" : "");
}

INSTANTIATE_TEST_SUITE_P(Dialogues, Scenario, testing::ValuesIn(scenarios()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
