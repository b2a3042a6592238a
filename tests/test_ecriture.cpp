// SPDX-License-Identifier: GPL-3.0-or-later
// La réécriture du fichier de données : jamais l'ancien perdu, jamais un
// fichier temporaire laissé, jamais un succès annoncé après un échec.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "chargement_par_fils.h"
#include "execution.h"
#include "fiches.h"
#include "fiches/chaines.h"
#include "generation.h"
#include "part2.h"
#include "population/chargement.h"
#include "sauver.h"
#include "vitesse/fils.h"

namespace {

const fs::path exemple = fs::path(SCENARIOS) / "exemple_quitter";

// Limites de taille de fichier, en octets : l'écriture échoue dès le premier
// octet, au milieu, ou au tout dernier octet du nouveau fichier (une limite
// négative se compte depuis sa fin).
class TailleLimitee : public testing::TestWithParam<long> {};

TEST_P(TailleLimitee, EchecAnnonceEtAncienFichierIntact) {
    const std::string ancien = lire(exemple / "part2.don");
    const std::string nouveau = lire(exemple / "attendu.don");
    const rlim_t limite =
        std::max(PLUS_PETITE_LIMITE,
                 static_cast<rlim_t>(GetParam() < 0 ? static_cast<long>(nouveau.size()) + GetParam() : GetParam()));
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

namespace {

// Un fichier déjà sous la forme que le programme écrirait n'est pas réécrit :
// même inœud, même date. Le moindre octet différent le fait réécrire.
struct CasReecriture {
    const char* nom;
    std::function<std::string(std::string)> changer;  // appliqué au fichier déjà en forme
    bool reecrit;
};

void PrintTo(const CasReecriture& c, std::ostream* os) { *os << c.nom; }

class Reecriture : public testing::TestWithParam<CasReecriture> {};

TEST_P(Reecriture, SiUnOctetChange) {
    const std::string enForme = lire(exemple / "attendu.don");
    const std::string fichier = GetParam().changer(enForme);
    for (const char* entree : {"3\n", "2\nLyon\nInformatique\n", "1\n3\nDubois\nAbsent\n"}) {
        const fs::path d = dossierNeuf();
        ecrire(d / "part2.don", fichier);
        struct stat avant, apres;
        ASSERT_EQ(stat((d / "part2.don").c_str(), &avant), 0);

        ASSERT_EQ(executer(d, entree).statut, 0) << entree;

        ASSERT_EQ(stat((d / "part2.don").c_str(), &apres), 0);
        EXPECT_EQ(lire(d / "part2.don"), enForme) << entree;
        const bool memeFichier = apres.st_ino == avant.st_ino && apres.st_mtim.tv_sec == avant.st_mtim.tv_sec &&
                                 apres.st_mtim.tv_nsec == avant.st_mtim.tv_nsec;
        EXPECT_EQ(memeFichier, !GetParam().reecrit) << entree;
        EXPECT_EQ(contenuDuDossier(d), "part2.don\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ecriture, Reecriture,
    testing::Values(
        CasReecriture{"DejaEnForme", [](std::string s) { return s; }, false},
        CasReecriture{"CandidatsDansLeDesordre",
                      [](std::string s) {
                          // Le premier candidat (Bernard et ses deux choix, 13 lignes) passe en dernier.
                          std::size_t fin = 3;
                          for (int i = 0; i < 13; ++i) fin = s.find('\n', fin) + 1;
                          return s.substr(0, 3) + s.substr(fin) + s.substr(3, fin - 3);
                      },
                      true},
        CasReecriture{"NoteAUneDecimale",
                      [](std::string s) { return remplacerUne(s, "16.25\t 15.00\t", "16.25\t 15.0\t"); }, true},
        CasReecriture{"FinDeLigneWindows", [](std::string s) { return remplacerUne(s, "\n", "\r\n"); }, true},
        CasReecriture{"MarqueDOrdre", [](std::string s) { return "\xEF\xBB\xBF" + s; }, true},
        CasReecriture{"LigneVideAlaFin", [](std::string s) { return s + "\n"; }, true},
        CasReecriture{"SansDerniereFinDeLigne", [](std::string s) { return s.substr(0, s.size() - 1); }, true},
        CasReecriture{"BlancApresUnNombre", [](std::string s) { return remplacerUne(s, "10\n1\n", "10\n1 \n"); }, true},
        // Mêmes valeurs, écrites autrement : relues, elles ne se réécriraient
        // pas octet pour octet.
        CasReecriture{"ZeroEnTeteDUnCode",
                      [](std::string s) { return remplacerUne(s, "Chimie\n2\n1\n", "Chimie\n02\n1\n"); }, true},
        CasReecriture{"MoinsZeroChoix", [](std::string s) { return remplacerUne(s, "15.00\n0\n", "15.00\n-0\n"); },
                      true},
        CasReecriture{"ZeroEnTeteDUneNote",
                      [](std::string s) { return remplacerUne(s, "16.25\t 15.00", "016.25\t 15.00"); }, true},
        CasReecriture{"NoteATroisDecimales",
                      [](std::string s) { return remplacerUne(s, "16.25\t 15.00", "16.250\t 15.00"); }, true},
        CasReecriture{"BlancPuisTabulationEntreDeuxNotes",
                      [](std::string s) { return remplacerUne(s, "16.25\t 15.00", "16.25 \t15.00"); }, true},
        CasReecriture{"BlancApresLaDerniereNote",
                      [](std::string s) { return remplacerUne(s, "17.50\t 18.00\n", "17.50\t 18.00 \n"); }, true},
        CasReecriture{"VilleWindows", [](std::string s) { return remplacerUne(s, "Bordeaux\n", "Bordeaux\r\n"); },
                      true},
        CasReecriture{"PrenomWindows", [](std::string s) { return remplacerUne(s, "Élodie\n", "Élodie\r\n"); }, true},
        CasReecriture{"ZeroEnTete", [](std::string s) { return "0" + s; }, true},
        CasReecriture{"DeuxChoixDansLeDesordre",
                      [](std::string s) {
                          return remplacerUne(s, "Bordeaux\nChimie\n2\n1\nToulouse\nPhysique\n1\n3\n",
                                              "Toulouse\nPhysique\n1\n3\nBordeaux\nChimie\n2\n1\n");
                      },
                      true}),
    [](const testing::TestParamInfo<CasReecriture>& i) { return std::string(i.param.nom); });

// Un changement qui laisse les octets du candidat tels quels (le choix
// modifié prend la même ville, le même département et les codes 0 qu'il
// avait) ne fait rien réécrire ; le même changement sur un choix aux autres
// codes, si.
TEST(Reecriture, ChangementQuiLaisseLesOctetsTelsQuels) {
    const std::string enForme = lire(exemple / "attendu.don");
    const std::string codesZero = remplacerUne(enForme, "Bordeaux\nChimie\n2\n1\n", "Bordeaux\nChimie\n0\n0\n");
    const struct {
        const std::string* fichier;
        bool reecrit;
    } cas[] = {{&codesZero, false}, {&enForme, true}};
    for (const auto& c : cas) {
        const fs::path d = dossierNeuf();
        ecrire(d / "part2.don", *c.fichier);
        struct stat avant, apres;
        ASSERT_EQ(stat((d / "part2.don").c_str(), &avant), 0);

        ASSERT_EQ(executer(d, "1\n2\nBernard\nChimie\nBordeaux\nChimie\n").statut, 0);

        ASSERT_EQ(stat((d / "part2.don").c_str(), &apres), 0);
        EXPECT_EQ(lire(d / "part2.don"), codesZero);
        const bool memeFichier = apres.st_ino == avant.st_ino && apres.st_mtim.tv_nsec == avant.st_mtim.tv_nsec;
        EXPECT_EQ(memeFichier, !c.reecrit) << c.reecrit;
    }
}

// Un fichier sans candidat : « 0 » seul, déjà en forme, n'est pas réécrit ;
// ce qui suit l'en-tête ou lui manque le fait réécrire en « 0 » seul.
TEST(Reecriture, SansCandidat) {
    const struct {
        const char* fichier;
        bool reecrit;
    } cas[] = {{"0\n", false}, {"0\n\n", true}, {"0", true}, {"00\n", true}};
    for (const auto& c : cas) {
        const fs::path d = dossierNeuf();
        ecrire(d / "part2.don", c.fichier);
        struct stat avant, apres;
        ASSERT_EQ(stat((d / "part2.don").c_str(), &avant), 0);

        ASSERT_EQ(executer(d, "3\n").statut, 0) << c.fichier;

        ASSERT_EQ(stat((d / "part2.don").c_str(), &apres), 0);
        EXPECT_EQ(lire(d / "part2.don"), "0\n") << c.fichier;
        const bool memeFichier = apres.st_ino == avant.st_ino && apres.st_mtim.tv_nsec == avant.st_mtim.tv_nsec;
        EXPECT_EQ(memeFichier, !c.reecrit) << c.fichier;
    }
}

}  // namespace

namespace {

// Un fichier assez gros pour être comparé par parties, chacune à sa place
// dans le fichier, toutes à la fois : les débuts des parties sont là où le
// chargement les note (voir Decoupe), et chaque cas change le fichier en
// forme juste là, où la comparaison d'une partie finit et celle de la
// suivante commence.
struct GrosFichier {
    std::string enForme;
    std::vector<off_t> debutsDesParties;
};

const GrosFichier& grosFichier() {
    static const GrosFichier g = [] {
        GrosFichier f;
        const fs::path d = dossierNeuf();
        std::FILE* flux = std::fopen((d / "part2.don").c_str(), "w");
        EXPECT_TRUE(genererFichier(flux, 60'000, 7));
        EXPECT_EQ(std::fclose(flux), 0);
        int nb = 0;
        std::string refus;
        ListeCandidat l = chargerAvecFils(std::fopen((d / "part2.don").c_str(), "r"), nullptr, nb, refus, 1);
        EXPECT_EQ(refus, "");
        f.enForme = capture([&](std::FILE* m) {
            std::fprintf(m, "%d\n", nb);
            saveC(l, m);
        });
        libererCandidats(l);
        ecrire(d / "part2.don", f.enForme);
        Decoupe decoupe;
        l = Chargementlistecandidat(std::fopen((d / "part2.don").c_str(), "r"), nullptr, nb, refus, &decoupe);
        libererCandidats(l);
        f.debutsDesParties = decoupe.positions;
        return f;
    }();
    return g;
}

struct CasGrosFichier {
    const char* nom;
    // Le fichier en forme, changé à partir des débuts de ses parties.
    std::function<std::string(std::string, const std::vector<off_t>&)> changer;
    bool reecrit;
};

void PrintTo(const CasGrosFichier& c, std::ostream* os) { *os << c.nom; }

// Insère texte à la position de chaque début de partie (sauf la première),
// décalée de decalage ; de la fin vers le début, pour que les positions
// restent justes.
std::string avantChaquePartie(std::string s, const std::vector<off_t>& debuts, off_t decalage,
                              const std::string& texte) {
    for (std::size_t k = debuts.size(); k-- > 1;) s.insert(static_cast<std::size_t>(debuts[k] + decalage), texte);
    return s;
}

class ReecritureParParties : public testing::TestWithParam<CasGrosFichier> {};

TEST_P(ReecritureParParties, SiUnOctetChange) {
    const GrosFichier& g = grosFichier();
    if (filsPourTaille(static_cast<off_t>(g.enForme.size())) < 2 || g.debutsDesParties.size() < 3)
        GTEST_SKIP() << "un seul cœur permis : le fichier est comparé d'un bout à l'autre, par un seul fil";
    const fs::path d = dossierNeuf();
    ecrire(d / "part2.don", GetParam().changer(g.enForme, g.debutsDesParties));
    struct stat avant, apres;
    ASSERT_EQ(stat((d / "part2.don").c_str(), &avant), 0);

    ASSERT_EQ(executer(d, "3\n").statut, 0);

    ASSERT_EQ(stat((d / "part2.don").c_str(), &apres), 0);
    EXPECT_TRUE(lire(d / "part2.don") == g.enForme);
    const bool memeFichier = apres.st_ino == avant.st_ino && apres.st_mtim.tv_sec == avant.st_mtim.tv_sec &&
                             apres.st_mtim.tv_nsec == avant.st_mtim.tv_nsec;
    EXPECT_EQ(memeFichier, !GetParam().reecrit);
    EXPECT_EQ(contenuDuDossier(d), "part2.don\n");
}

INSTANTIATE_TEST_SUITE_P(
    Ecriture, ReecritureParParties,
    testing::Values(
        CasGrosFichier{"DejaEnForme", [](std::string s, const std::vector<off_t>&) { return s; }, false},
        // La dernière ligne d'un candidat est un nombre : un blanc de plus
        // juste avant sa fin de ligne, la partie d'après commence un octet
        // plus loin.
        CasGrosFichier{"BlancJusteAvantChaquePartie",
                       [](std::string s, const std::vector<off_t>& p) { return avantChaquePartie(s, p, -1, " "); },
                       true},
        CasGrosFichier{"ZeroEnTeteDesNumerosDePartie",
                       [](std::string s, const std::vector<off_t>& p) { return avantChaquePartie(s, p, 0, "0"); },
                       true},
        // Même longueur, mêmes valeurs : seuls les octets diffèrent.
        CasGrosFichier{"DeuxBlancsEnDernierePartie",
                       [](std::string s, const std::vector<off_t>& p) {
                           const std::size_t i = s.find("\t ", static_cast<std::size_t>(p.back()));
                           EXPECT_NE(i, std::string::npos);
                           return s.replace(i, 2, "  ");
                       },
                       true},
        CasGrosFichier{"ZeroDansLEnTete", [](std::string s, const std::vector<off_t>&) { return "0" + s; }, true},
        CasGrosFichier{"MarqueDOrdre", [](std::string s, const std::vector<off_t>&) { return "\xEF\xBB\xBF" + s; },
                       true},
        CasGrosFichier{"LigneVideALaFin", [](std::string s, const std::vector<off_t>&) { return s + "\n"; }, true},
        CasGrosFichier{"SansDerniereFinDeLigne",
                       [](std::string s, const std::vector<off_t>&) { return s.substr(0, s.size() - 1); }, true},
        CasGrosFichier{"DerniereLigneWindows",
                       [](std::string s, const std::vector<off_t>&) { return s.insert(s.size() - 1, "\r"); }, true}),
    [](const testing::TestParamInfo<CasGrosFichier>& i) { return std::string(i.param.nom); });

}  // namespace

namespace {

// Un fichier en forme, lu par parties : un choix ajouté au premier candidat
// d'une partie du milieu ou de la dernière (ou, s'il a des homonymes juste
// avant, au premier d'entre eux, dans la partie d'avant) est écrit, et le fichier est celui qu'écrit la même exécution
// sur le même fichier précédé d'une marque d'ordre des octets (qui fait tout comparer et réécrire, sans rien savoir de
// ce qui a changé).
TEST(ReecritureParParties, UnChoixAjouteEstEcritQuelleQueSoitSaPartie) {
    const GrosFichier& g = grosFichier();
    if (filsPourTaille(static_cast<off_t>(g.enForme.size())) < 2 || g.debutsDesParties.size() < 3)
        GTEST_SKIP() << "un seul cœur permis : le fichier est comparé d'un bout à l'autre, par un seul fil";
    // Le nom d'un candidat : la deuxième ligne de sa fiche.
    const auto nomA = [&](std::size_t debut) {
        const std::size_t nom = g.enForme.find('\n', debut) + 1;
        return g.enForme.substr(nom, g.enForme.find('\n', nom) - nom);
    };
    const std::string noms[] = {nomA(static_cast<std::size_t>(g.debutsDesParties[g.debutsDesParties.size() / 2])),
                                nomA(static_cast<std::size_t>(g.debutsDesParties.back()))};
    for (const std::string& nom : noms) {
        const std::string entree = "1\n1\n" + nom + "\nVilleAjoutee\nA\n";
        const fs::path essai = dossierNeuf(), d = essai / "ajout", temoin = essai / "temoin";
        fs::create_directories(d);
        fs::create_directories(temoin);
        ecrire(d / "part2.don", g.enForme);
        ecrire(temoin / "part2.don", "\xEF\xBB\xBF" + g.enForme);

        ASSERT_EQ(executer(d, entree).statut, 0) << nom;
        ASSERT_EQ(executer(temoin, entree).statut, 0) << nom;

        const std::string ecrit = lire(d / "part2.don");
        EXPECT_TRUE(ecrit != g.enForme) << nom;
        EXPECT_TRUE(ecrit.find("\nVilleAjoutee\nA\n") != std::string::npos) << nom;
        EXPECT_TRUE(ecrit == lire(temoin / "part2.don")) << nom;
    }
}

}  // namespace
