// SPDX-License-Identifier: GPL-3.0-or-later
// L'entrée qui se termine au milieu d'un dialogue : l'opération commencée est
// abandonnée tout entière, et l'exécution se termine comme toutes les autres,
// fichier réécrit, statut 0.
#include <gtest/gtest.h>

#include "execution.h"

namespace {

const fs::path fixture = fs::path(SCENARIOS) / "ajout_en_tete_codes_zero" / "part2.don";

class FinDEntree : public testing::TestWithParam<std::string> {};

TEST_P(FinDEntree, ChaqueDebutDuDialogueLaisseLeFichierCommeIlEtait) {
    const std::string dialogue = GetParam();
    const fs::path d = dossierNeuf();
    fs::copy_file(fixture, d / "part2.don");
    ASSERT_EQ(executer(d, "3\n").statut, 0);
    const std::string trie = lire(d / "part2.don");

    // Jusqu'au début du dernier mot : au-delà, le mot tronqué est une réponse
    // complète, et l'opération va à son terme.
    const std::size_t dernierMot = dialogue.find_last_of(" \n", dialogue.size() - 2) + 1;
    for (std::size_t n = 0; n <= dernierMot; ++n) {
        const Resultat r = executer(d, dialogue.substr(0, n));
        ASSERT_EQ(r.statut, 0) << n;
        ASSERT_TRUE(lire(d / "part2.don") == trie) << "après " << n << " octets : " << dialogue.substr(0, n);
        ASSERT_EQ(contenuDuDossier(d), "part2.don\n");
    }
    const Resultat complet = executer(d, dialogue);
    EXPECT_EQ(complet.statut, 0);
}

INSTANTIATE_TEST_SUITE_P(Dialogues, FinDEntree,
                         testing::Values("1\n1\nDubois\nRennes\nArt\n", "1\n2\nMartin\nInfo\nToulon\nArt\n",
                                         "1\n3\nPetit\nDroit\n", "2\nLyon\nInfo\n",
                                         "5\nabc\n1\n2\nDupont\nDubois\nInfo\nChimie\nVannes\nMusique\n"));

}  // namespace
