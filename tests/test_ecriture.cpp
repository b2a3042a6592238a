// La réécriture du fichier de données : jamais l'ancien perdu, jamais un
// fichier temporaire laissé, jamais un succès annoncé après un échec.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "execution.h"
#include "generation.h"

namespace {

const fs::path exemple = fs::path(SCENARIOS) / "exemple_quitter";
const std::string menu = "Menu :\n(1) Gestion Candidature\n(2) Affichage Candidature\n";

// Limites de taille de fichier, en octets : l'écriture échoue dès le premier
// octet, au milieu, ou au tout dernier octet du nouveau fichier (une limite
// négative se compte depuis sa fin).
class TailleLimitee : public testing::TestWithParam<long> {};

TEST_P(TailleLimitee, EchecAnnonceEtAncienFichierIntact) {
    const std::string ancien = lire(exemple / "part2.don");
    const std::string nouveau = lire(exemple / "attendu.don");
    const rlim_t limite = static_cast<rlim_t>(GetParam() < 0 ? static_cast<long>(nouveau.size()) + GetParam() : GetParam());
    const fs::path d = dossierNeuf();
    ecrire(d / "part2.don", ancien);

    const Resultat r = executer(d, "3\n", limite);

    EXPECT_EQ(r.sortie, menu + "3pb ouv fichier part2.don\n");
    EXPECT_EQ(r.statut, 255);
    EXPECT_EQ(lire(d / "part2.don"), ancien);
    EXPECT_EQ(contenuDuDossier(d), "part2.don\n");
}

INSTANTIATE_TEST_SUITE_P(Ecriture, TailleLimitee, testing::Values(0L, 1L, 100L, 500L, -1L));

TEST(Ecriture, TailleJusteSuffisante) {
    const std::string nouveau = lire(exemple / "attendu.don");
    const fs::path d = dossierNeuf();
    fs::copy_file(exemple / "part2.don", d / "part2.don");

    const Resultat r = executer(d, "3\n", nouveau.size());

    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(lire(d / "part2.don"), nouveau);
}

TEST(Ecriture, LeNouveauFichierGardeLesDroitsDeLAncien) {
    const fs::path d = dossierNeuf();
    fs::copy_file(exemple / "part2.don", d / "part2.don");
    fs::permissions(d / "part2.don", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    ASSERT_EQ(executer(d, "3\n").statut, 0);

    EXPECT_EQ(fs::status(d / "part2.don").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(Ecriture, UnLienSymboliqueResteUnLienVersLeFichierReecrit) {
    const fs::path d = dossierNeuf();
    fs::create_directory(d / "donnees");
    fs::copy_file(exemple / "part2.don", d / "donnees" / "candidats.don");
    fs::create_symlink("donnees/candidats.don", d / "part2.don");

    ASSERT_EQ(executer(d, "3\n").statut, 0);

    EXPECT_TRUE(fs::is_symlink(d / "part2.don"));
    EXPECT_EQ(lire(d / "donnees" / "candidats.don"), lire(exemple / "attendu.don"));
    EXPECT_EQ(contenuDuDossier(d / "donnees"), "candidats.don\n");
}

// Plus de mémoire pour les maillons : « pb malloc », statut 255, et rien
// d'écrit. (Sous AddressSanitizer, qui réserve d'emblée un espace d'adresses
// immense, une limite de mémoire n'a pas de sens.)
TEST(Memoire, AllocationImpossibleAuChargement) {
#ifdef CANDIDATURES_SANITIZERS
    GTEST_SKIP() << "limite de mémoire incompatible avec AddressSanitizer";
#endif
    const fs::path d = dossierNeuf();
    std::FILE* f = std::fopen((d / "part2.don").c_str(), "w");
    ASSERT_TRUE(genererFichier(f, 300'000, 4));
    ASSERT_EQ(std::fclose(f), 0);
    const std::string avant = lire(d / "part2.don");

    const Resultat r = executerAvecMemoire(d, "3\n", 64u << 20);

    EXPECT_EQ(r.sortie, "pb malloc");
    EXPECT_EQ(r.statut, 255);
    EXPECT_TRUE(lire(d / "part2.don") == avant);
    EXPECT_EQ(contenuDuDossier(d), "part2.don\n");
}

}  // namespace
