// SPDX-License-Identifier: GPL-3.0-or-later
// Les graines du fuzzing et les entrées qu'il a trouvées fautives, rejouées
// à chaque construction ordinaire.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cible.h"

namespace fs = std::filesystem;

TEST(RejeuDuFuzzing, GrainesEtRegressions) {
    std::size_t rejoues = 0;
    for (const char* dossier : {"corpus", "regressions"}) {
        for (const auto& e : fs::directory_iterator(fs::path(FUZZ) / dossier)) {
            if (!e.is_regular_file() || e.path().filename().string().front() == '.') continue;
            std::ifstream f(e.path(), std::ios::binary);
            std::ostringstream s;
            s << f.rdbuf();
            const std::string octets = s.str();
            EXPECT_EQ(verifierChargement(reinterpret_cast<const std::uint8_t*>(octets.data()), octets.size()), "")
                << e.path();
            ++rejoues;
        }
    }
    EXPECT_GT(rejoues, 0u);
}
