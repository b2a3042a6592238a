// SPDX-License-Identifier: GPL-3.0-or-later
// Le fichier de données partagé, vu par un administrateur soigneux et par un
// utilisateur malveillant d'un dossier commun : un seul verrou par fichier
// quel que soit le chemin, des modifications que les dates ne montrent pas,
// des systèmes de fichiers sans fallocate ni fichier sans nom, tous les
// arrêts demandés, les fichiers des autres à côté du nôtre, les liens, les
// fichiers qu'on ne peut lire, les mots sans fin. Chaque situation est montée
// pour de vrai ; celle que la machine ne permet pas est sautée en disant
// pourquoi.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "execution.h"
#include "montages.h"
#include "situations.h"

namespace {

using namespace situations;
using namespace montages;

const std::string occupe = "part2.don est utilisé par une autre exécution du programme, veuillez réessayer plus tard\n";

// --- Un seul verrou par fichier, tenu par qui peut l'écrire ---

// Le même fichier dans deux dossiers (liens physiques), une exécution dans
// chacun, en même temps, tour après tour : chaque ajout rendu par un statut 0
// est dans le fichier, qui se lit toujours.
TEST(Verrou, DeuxDossiersQuiTiennentLeMemeFichier) {
    const fs::path d = dossierNeuf();
    fs::create_directories(d / "a");
    fs::create_directories(d / "b");
    fs::copy_file(gestion / "part2.don", d / "a" / "part2.don");
    fs::create_hard_link(d / "a" / "part2.don", d / "b" / "part2.don");
    const fs::path chemins[2] = {d / "a", d / "b"};
    const char* suffixes[2] = {"a", "b"};
    const std::vector<std::string> ajoutes = deuxAjoutsParTour(chemins, 40, suffixes);
    const std::string fin = lire(d / "a" / "part2.don");
    for (const std::string& v : ajoutes) EXPECT_TRUE(contient(fin, "\n" + v + "\nArt\n")) << v;
    EXPECT_GE(ajoutes.size(), 40u);
    EXPECT_EQ(inoeud(d / "a" / "part2.don"), inoeud(d / "b" / "part2.don"));
    EXPECT_EQ(executer(d / "b", "3\n").statut, 0);
}

// Deux utilisateurs d'un même fichier, l'un qui peut lire le dossier,
// l'autre (un membre du groupe, dossier en 0730) qui ne le peut pas : le même
// verrou, celui du fichier.
TEST(Verrou, UnMembreDuGroupeQuiNePeutLireLeDossier) {
    if (!root()) GTEST_SKIP() << "il faut être root pour lancer le programme sous d'autres utilisateurs";
    const fs::path parent = dossierNeuf();
    if (!atteignablePar(UTILISATEUR, GROUPE, {PROGRAMME, parent}))
        GTEST_SKIP() << "les utilisateurs d'essai ne peuvent atteindre le programme ou " << parent;
    const fs::path d = parent / "bureau";
    fs::create_directory(d);
    fs::copy_file(gestion / "part2.don", d / "part2.don");
    ASSERT_EQ(chown((d / "part2.don").c_str(), UTILISATEUR, GROUPE_PARTAGE), 0);
    ASSERT_EQ(chmod((d / "part2.don").c_str(), 0660), 0);
    ASSERT_EQ(chown(d.c_str(), UTILISATEUR, GROUPE_PARTAGE), 0);
    ASSERT_EQ(chmod(d.c_str(), 0730), 0);
    Lancement proprietaire, membre;
    proprietaire.utilisateur = UTILISATEUR;
    proprietaire.groupe = GROUPE;
    membre.utilisateur = AUTRE;
    membre.groupe = AUTRE;
    membre.autresGroupes = {GROUPE_PARTAGE};

    Processus p = demarrer(d, proprietaire);
    ASSERT_TRUE(lireJusqua(p, menu));
    const Resultat refuse = executer(d, "1 1 Dubois Nice Droit\n", membre);
    const Resultat r = attendre(p, ajout);
    const Resultat ensuite = executer(d, "1 1 Dubois Nice Droit\n", membre);

    EXPECT_EQ(refuse.sortie, occupe);
    EXPECT_EQ(refuse.statut, 255);
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(ensuite.statut, 0) << ensuite.sortie << ensuite.erreurs;
    const std::string fin = lire(d / "part2.don");
    EXPECT_TRUE(contient(fin, "Brest\nArt\n") && contient(fin, "Nice\nDroit\n"));
}

// Qui ne peut que lire le fichier, assis au menu, ou le flock d'un autre
// programme sur le dossier ou sur le fichier, n'empêchent pas son
// propriétaire de travailler.
TEST(Verrou, PersonneNeBloqueSansPouvoirEcrire) {
    const fs::path d = dossierNeuf();
    fs::copy_file(gestion / "part2.don", d / "part2.don");
    const int dossier = open(d.c_str(), O_RDONLY | O_DIRECTORY);
    const int fichier = open((d / "part2.don").c_str(), O_RDONLY);
    ASSERT_EQ(flock(dossier, LOCK_EX), 0);
    ASSERT_EQ(flock(fichier, LOCK_EX), 0);
    std::optional<Processus> lecteur;
    if (root() && atteignablePar(AUTRE, AUTRE, {PROGRAMME, d})) {
        Lancement autre;
        autre.utilisateur = AUTRE;
        autre.groupe = AUTRE;
        lecteur = demarrer(d, autre);
        ASSERT_TRUE(lireJusqua(*lecteur, menu));
    } else {
        std::printf(
            "sans autre utilisateur (pas root, ou dossier d'essai fermé) : le lecteur au menu n'est pas essayé\n");
    }

    const Resultat r = executer(d, ajout);

    EXPECT_EQ(r.statut, 0) << r.sortie << r.erreurs;
    EXPECT_TRUE(contient(lire(d / "part2.don"), "Brest\nArt\n"));
    if (lecteur) {
        // Le lecteur, lui, ne peut rien écrire : son fichier a changé.
        const Resultat l = attendre(*lecteur, "3\n");
        EXPECT_EQ(l.statut, 255);
    }
    (void)close(fichier);
    (void)close(dossier);
}

// --- Ce que les dates ne montrent pas ---

struct CasDates {
    const char* nom;
    bool datesALaSeconde;  // ext4 aux inœuds de 128 octets, monté en boucle
    // Ce que l'autre programme fait pendant que l'exécution attend.
    enum { RienDuTout, ModifieEtRemetLaDate, ChangeLesDroits } autre;
    bool enregistre;
};

void PrintTo(const CasDates& c, std::ostream* os) { *os << c.nom; }

class Dates : public testing::TestWithParam<CasDates> {};

// Une modification sur place de même taille, date de modification remise
// (touch -r, rsync --inplace -t) ou dans la même seconde : vue, rien n'est
// écrit. Un simple chmod ne change rien au contenu : l'ajout passe.
TEST_P(Dates, LeContenuDitSIlAChange) {
    const CasDates& c = GetParam();
    const fs::path base = dossierNeuf();
    Monte m(base / "disque");
    fs::path d = base / "ordinaire";
    if (c.datesALaSeconde) {
        if (!root()) GTEST_SKIP() << "il faut être root pour monter un système de fichiers";
        monterImage(m, "mkfs.ext4 -q -F -I 128", 16);
        if (!m.pourquoi.empty()) GTEST_SKIP() << "montage impossible ici : " << m.pourquoi;
        d = m.point;
    }
    fs::create_directories(d);
    fs::copy_file(gestion / "part2.don", d / "part2.don");
    const fs::path f = d / "part2.don";
    // Au début d'une seconde : le chargement et la modification tombent dans
    // la même.
    while (std::chrono::system_clock::now().time_since_epoch() % std::chrono::seconds(1) >
           std::chrono::milliseconds(200))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Processus p = demarrer(d);
    ASSERT_TRUE(lireJusqua(p, menu));
    struct stat avant;
    ASSERT_EQ(stat(f.c_str(), &avant), 0);
    std::string modifie = lire(f);
    if (c.autre == CasDates::ModifieEtRemetLaDate) {
        // Même taille : un code 0 devient 7.
        const std::size_t code = modifie.find("\n0\n");
        ASSERT_NE(code, std::string::npos);
        modifie[code + 1] = '7';
        const int fd = open(f.c_str(), O_WRONLY);
        ASSERT_EQ(pwrite(fd, modifie.data(), modifie.size(), 0), static_cast<ssize_t>(modifie.size()));
        (void)close(fd);
        const timespec dates[2] = {avant.st_atim, avant.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), dates, 0), 0);
    }
    if (c.autre == CasDates::ChangeLesDroits) {
        ASSERT_EQ(chmod(f.c_str(), 0640), 0);
    }
    struct stat apres;
    ASSERT_EQ(stat(f.c_str(), &apres), 0);
    if (c.datesALaSeconde && apres.st_ctim.tv_sec != avant.st_ctim.tv_sec)
        std::printf(
            "la seconde a changé entre le chargement et la modification : la date de changement d'état "
            "la montre aussi\n");

    const Resultat r = attendre(p, ajout);

    if (c.enregistre) {
        EXPECT_EQ(r.statut, 0) << r.sortie << r.erreurs;
        EXPECT_TRUE(contient(lire(f), "Brest\nArt\n"));
    } else {
        EXPECT_EQ(r.statut, 255);
        EXPECT_TRUE(contient(r.sortie, modifieAilleurs)) << r.sortie;
        EXPECT_TRUE(lire(f) == modifie);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fichier, Dates,
    testing::Values(CasDates{"DateRemiseApresUneModification", false, CasDates::ModifieEtRemetLaDate, false},
                    CasDates{"DroitsChangesSeulement", false, CasDates::ChangeLesDroits, true},
                    CasDates{"ALaSecondeModifieDansLaSeconde", true, CasDates::ModifieEtRemetLaDate, false},
                    CasDates{"ALaSecondeRienNAChange", true, CasDates::RienDuTout, true},
                    CasDates{"ALaSecondeDroitsChanges", true, CasDates::ChangeLesDroits, true}),
    [](const testing::TestParamInfo<CasDates>& i) { return std::string(i.param.nom); });

// --- Sur place, sans fallocate ---

// ext2 ne sait pas réserver de place : la croissance est écrite au-delà de
// l'ancienne fin avant que rien de l'ancien contenu ne soit touché. Disque
// plein, la réécriture est refusée, le fichier intact et qui le dit ; avec
// de la place, elle se fait.
TEST(SurPlace, SansFallocateLaPlaceEstLaAvantLePremierOctet) {
    if (!root()) GTEST_SKIP() << "il faut être root pour monter un système de fichiers";
    for (const bool plein : {true, false}) {
        Monte m(dossierNeuf() / "ext2");
        monterImage(m, "mkfs.ext2 -q -F", 8);
        if (!m.pourquoi.empty()) GTEST_SKIP() << "montage impossible ici : " << m.pourquoi;
        const fs::path d = m.point;
        generer(d, 3'000, 11);
        // Les notes séparées d'un seul blanc : la réécriture remet « \t »
        // et grandit de trois octets par candidat.
        std::string serre = lire(d / "part2.don");
        for (std::size_t i = 0; (i = serre.find("\t ", i)) != std::string::npos;) serre.replace(i, 2, " ");
        ecrire(d / "part2.don", serre);
        // Un second lien : la réécriture se fait sur place.
        fs::create_hard_link(d / "part2.don", d / "copie.don");
        if (plein) remplirLeDisque(d / "remplissage");

        const Resultat r = executer(d, "3\n");

        const std::string apres = lire(d / "part2.don");
        if (plein) {
            EXPECT_EQ(r.statut, 255);
            EXPECT_TRUE(contient(r.sortie, "pb ouv fichier part2.don\n")) << r.sortie;
            EXPECT_TRUE(contient(r.erreurs, "disque plein")) << r.erreurs;
            EXPECT_TRUE(contient(r.erreurs, "le fichier est intact")) << r.erreurs;
            EXPECT_FALSE(contient(r.erreurs, "incomplet")) << r.erreurs;
            EXPECT_TRUE(apres == serre);
            fs::remove(d / "remplissage");
            EXPECT_EQ(executer(d, "3\n").statut, 0);
        } else {
            EXPECT_EQ(r.statut, 0) << r.erreurs;
            EXPECT_EQ(apres.size(), serre.size() + 3 * 3'000);
        }
        EXPECT_TRUE(lire(d / "copie.don") == lire(d / "part2.don"));
    }
}

// btrfs écrit chaque bloc réécrit ailleurs (copie sur écriture) : réécrire
// sur place demande la place de tout le nouveau contenu. La place libre ne
// le couvre pas : la réécriture est refusée avant le premier octet, le
// fichier intact et le message qui le dit.
TEST(SurPlace, CopieSurEcritureLaPlaceLibreDoitCouvrirToutLeContenu) {
    if (!root()) GTEST_SKIP() << "il faut être root pour monter un système de fichiers";
    Monte m(dossierNeuf() / "btrfs");
    monterImage(m, "mkfs.btrfs -q -f", 256);
    if (!m.pourquoi.empty()) GTEST_SKIP() << "montage impossible ici : " << m.pourquoi;
    const fs::path d = m.point;
    generer(d, 150'000, 12);
    const std::string avant = lire(d / "part2.don");
    fs::create_hard_link(d / "part2.don", d / "copie.don");
    sync();
    struct statvfs sv;
    ASSERT_EQ(statvfs(d.c_str(), &sv), 0);
    const off_t libre = static_cast<off_t>(sv.f_bavail * sv.f_frsize);
    const off_t laisse = static_cast<off_t>(avant.size() / 3);
    ASSERT_GT(libre, laisse);
    const int remplissage = open((d / "remplissage").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(fallocate(remplissage, 0, 0, libre - laisse), 0) << std::strerror(errno);
    (void)close(remplissage);
    sync();

    const Resultat r = executer(d, "3\n");

    EXPECT_EQ(r.statut, 255);
    EXPECT_TRUE(contient(r.sortie, "pb ouv fichier part2.don\n")) << r.sortie;
    EXPECT_TRUE(contient(r.erreurs, "disque plein")) << r.erreurs;
    EXPECT_TRUE(contient(r.erreurs, "le fichier est intact")) << r.erreurs;
    EXPECT_TRUE(lire(d / "part2.don") == avant);
}

// --- Les noms à côté du fichier ---

struct CasNomPlante {
    const char* nom;
    bool sansFichierSansNom;  // à travers bindfs (FUSE)
    std::function<void(const fs::path&)> planter;
};

void PrintTo(const CasNomPlante& c, std::ostream* os) { *os << c.nom; }

class NomPlante : public testing::TestWithParam<CasNomPlante> {};

// Un autre utilisateur a posé part2.don.nouveau (fichier, dossier, tube,
// lien) dans le dossier collant commun : la sauvegarde du propriétaire se
// fait quand même, en remplaçant le fichier (jamais sur place), et ce qu'il
// a posé reste tel quel.
TEST_P(NomPlante, ResteTelQuel) {
    if (!root()) GTEST_SKIP() << "il faut être root pour poser des fichiers au nom d'un autre utilisateur";
    const CasNomPlante& c = GetParam();
    const fs::path base = dossierNeuf();
    fs::path d = base / "commun";
    fs::create_directories(d);
    ASSERT_EQ(chmod(d.c_str(), 01777), 0);
    Monte m(base / "fuse");
    if (c.sansFichierSansNom) {
        monterBindfs(m, d);
        if (!m.pourquoi.empty()) GTEST_SKIP() << "FUSE impossible ici : " << m.pourquoi;
        d = m.point;
        const int essai = open(d.c_str(), O_TMPFILE | O_WRONLY, 0600);
        if (essai >= 0) {
            (void)close(essai);
            GTEST_SKIP() << "bindfs sait ici créer des fichiers sans nom : le cas n'est pas celui voulu";
        }
    }
    fs::copy_file(gestion / "part2.don", d / "part2.don");
    const fs::path plante = d / "part2.don.nouveau";
    c.planter(plante);
    ASSERT_EQ(lchown(plante.c_str(), AUTRE, AUTRE), 0);
    const auto genre = fs::symlink_status(plante).type();
    const ino_t ino = inoeud(d / "part2.don");

    const Resultat r = executer(d, ajout);

    EXPECT_EQ(r.statut, 0) << r.sortie << r.erreurs;
    EXPECT_TRUE(contient(lire(d / "part2.don"), "Brest\nArt\n"));
    EXPECT_NE(inoeud(d / "part2.don"), ino);
    EXPECT_EQ(fs::symlink_status(plante).type(), genre);
    if (genre == fs::file_type::regular) {
        EXPECT_EQ(lire(plante), "brouillon");
    }
    EXPECT_EQ(contenuDuDossier(d), "part2.don\npart2.don.nouveau\n");
}

const auto fichierPlante = [](const fs::path& p) { ecrire(p, "brouillon"); };
const auto dossierPlante = [](const fs::path& p) { fs::create_directory(p); };
const auto tubePlante = [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); };
const auto lienPlante = [](const fs::path& p) { fs::create_symlink("/etc/passwd", p); };

INSTANTIATE_TEST_SUITE_P(Partage, NomPlante,
                         testing::Values(CasNomPlante{"FichierSansFichierSansNom", true, fichierPlante},
                                         CasNomPlante{"DossierSansFichierSansNom", true, dossierPlante},
                                         CasNomPlante{"TubeSansFichierSansNom", true, tubePlante},
                                         CasNomPlante{"LienSansFichierSansNom", true, lienPlante},
                                         CasNomPlante{"DossierAvecFichierSansNom", false, dossierPlante},
                                         CasNomPlante{"LienAvecFichierSansNom", false, lienPlante}),
                         [](const testing::TestParamInfo<CasNomPlante>& i) { return std::string(i.param.nom); });

// Les fichiers à côté du fichier de données : seul un reste d'une exécution
// tuée (le nom d'un nouveau fichier, à soi, fichier ordinaire) est effacé, et
// seulement par une exécution qui écrit ; rien d'autre, même sous un nom
// voisin, même à travers un lien.
TEST(Restes, SeulUnResteDUneExecutionTueeEstEfface) {
    const fs::path d = dossierNeuf();
    fs::create_directories(d / "ailleurs");
    ecrire(d / "ailleurs" / "cible.don", lire(gestion / "part2.don"));
    fs::create_symlink("ailleurs/cible.don", d / "part2.don");
    ASSERT_EQ(executer(d, "3\n").statut, 0);  // sous la forme que le programme écrit
    const std::string reste = "cible.don.nouveau-a1b2c3d4e5";
    ecrire(d / "ailleurs" / "cible.don.nouveau", "mes notes pour le prochain semestre");
    ecrire(d / "ailleurs" / "cible.don.nouveau-court", "brouillon");
    ecrire(d / "ailleurs" / reste, "12\nà moitié écrit");
    ecrire(d / "part2.don.nouveau", "autres notes");
    const bool autreUtilisateur = root();
    const std::string resteDAutrui = "cible.don.nouveau-zzzzzzzzzz";
    if (autreUtilisateur) {
        ecrire(d / "ailleurs" / resteDAutrui, "le brouillon d'un autre");
        ASSERT_EQ(chown((d / "ailleurs" / resteDAutrui).c_str(), AUTRE, AUTRE), 0);
    }
    const std::string voisins = contenuDuDossier(d / "ailleurs");

    // Rien à écrire : rien n'est effacé.
    EXPECT_EQ(executer(d, "3\n").statut, 0);
    EXPECT_EQ(contenuDuDossier(d / "ailleurs"), voisins);

    EXPECT_EQ(executer(d, ajout).statut, 0);
    EXPECT_FALSE(fs::exists(d / "ailleurs" / reste));
    EXPECT_EQ(lire(d / "ailleurs" / "cible.don.nouveau"), "mes notes pour le prochain semestre");
    EXPECT_EQ(lire(d / "ailleurs" / "cible.don.nouveau-court"), "brouillon");
    EXPECT_EQ(lire(d / "part2.don.nouveau"), "autres notes");
    if (autreUtilisateur) {
        EXPECT_EQ(lire(d / "ailleurs" / resteDAutrui), "le brouillon d'un autre");
    } else {
        std::printf("pas root : le reste d'un autre utilisateur n'est pas essayé\n");
    }
}

// --- Ce qui ne peut être ouvert n'est pas absent ---

TEST(Ouverture, UnFichierIlliblePourCetUtilisateur) {
    if (!root()) GTEST_SKIP() << "il faut être root pour lancer le programme sous un autre utilisateur";
    const fs::path d = dossierNeuf();
    if (!atteignablePar(UTILISATEUR, GROUPE, {PROGRAMME, d}))
        GTEST_SKIP() << "l'utilisateur d'essai ne peut atteindre le programme ou " << d;
    fs::copy_file(gestion / "part2.don", d / "part2.don");
    ASSERT_EQ(chmod((d / "part2.don").c_str(), 0600), 0);
    ASSERT_EQ(chmod(d.c_str(), 0777), 0);
    Lancement autre;
    autre.utilisateur = UTILISATEUR;
    autre.groupe = GROUPE;

    const Resultat r = executer(d, ajout, autre);

    EXPECT_EQ(r.sortie, "prob ouverture fichier\n");
    EXPECT_EQ(r.statut, 255);
    EXPECT_TRUE(contient(r.erreurs, "permission refusée")) << r.erreurs;
    EXPECT_TRUE(lire(d / "part2.don") == lire(gestion / "part2.don"));
}

// Aussi peu de descripteurs que possible, à chaque limite tour à tour :
// l'ajout est fait, ou rien n'est écrit et la cause est dite ; jamais un
// statut 0 sans l'ajout, jamais la faute rejetée sur un autre programme.
TEST(Ouverture, PeuDeDescripteurs) {
#ifdef CANDIDATURES_SANITIZERS
    GTEST_SKIP() << "les sanitizers ouvrent leurs propres fichiers : la limite ne dit plus rien du programme";
#endif
    const fs::path d = dossierNeuf();
    const std::string avant = lire(gestion / "part2.don");
    bool unAjoutFait = false;
    for (rlim_t n = 3; n <= 16; ++n) {
        ecrire(d / "part2.don", avant);
        Lancement comment;
        comment.limiteDescripteurs = n;
        const Resultat r = executer(d, ajout, comment);
        const std::string apres = lire(d / "part2.don");
        if (r.statut == 127 && contient(r.erreurs, "error while loading shared libraries")) {
            std::printf("%d descripteurs : le chargeur des bibliothèques n'a pu lancer le programme\n", int(n));
            continue;
        }
        EXPECT_FALSE(contient(r.sortie, modifieAilleurs)) << n;
        if (r.statut == 0) {
            unAjoutFait = true;
            EXPECT_TRUE(contient(apres, "Brest\nArt\n")) << n;
        } else {
            EXPECT_EQ(r.statut, 255) << n;
            EXPECT_TRUE(contient(r.sortie, "prob ouverture fichier\n") ||
                        contient(r.sortie, "pb ouv fichier part2.don\n"))
                << n << " : " << r.sortie;
            EXPECT_TRUE(contient(r.erreurs, "trop de fichiers ouverts")) << n << " : " << r.erreurs;
            EXPECT_TRUE(apres == avant) << n;
        }
        EXPECT_EQ(contenuDuDossier(d), "part2.don\n") << n;
    }
    EXPECT_TRUE(unAjoutFait);
}

// --- Un mot sans fin ---

// Deux gigaoctets d'un seul mot envoyés par un tube à la question du nom :
// redemandé comme un mot trop long, sans que la mémoire ne grandisse.
TEST(Saisie, UnMotDeDeuxGigaoctetsNePrendPasDeMemoire) {
    const fs::path d = dossierNeuf();
    fs::copy_file(gestion / "part2.don", d / "part2.don");
    const Resultat court = executer(d, "1\n1\nInconnu\n");
    Processus p = demarrer(d);
    const std::string debut = "1\n1\n";
    ASSERT_EQ(write(p.entree, debut.data(), debut.size()), static_cast<ssize_t>(debut.size()));
    const std::string bloc(1 << 20, 'z');
    // Sous ThreadSanitizer, chaque octet lu est vérifié : deux gigaoctets y
    // prendraient plusieurs minutes ; 256 Mio suffisent à voir un mot gardé
    // entier (la limite est de 64 Mio de plus).
#ifdef CANDIDATURES_TSAN
    const int megaoctets = 256;
#else
    const int megaoctets = 2048;
#endif
    for (int i = 0; i < megaoctets; ++i)
        for (std::size_t ecrit = 0; ecrit < bloc.size();) {
            const ssize_t n = write(p.entree, bloc.data() + ecrit, bloc.size() - ecrit);
            ASSERT_GT(n, 0) << std::strerror(errno);
            ecrit += static_cast<std::size_t>(n);
        }

    const Resultat r = attendre(p, "\n");

    EXPECT_EQ(r.statut, 0);
    EXPECT_TRUE(contient(r.sortie, "nom inconnu veuillez saisir à nouveau\n"));
    EXPECT_LT(r.memoireMax, court.memoireMax + 64 * 1024) << "Kio, contre " << court.memoireMax;
}

// --- Les liens, comme le noyau les permet ---

struct CasLienPartage {
    const char* nom;
    uid_t proprietaireDuLien;
    bool suivi;
};

void PrintTo(const CasLienPartage& c, std::ostream* os) { *os << c.nom; }

class LienPartage : public testing::TestWithParam<CasLienPartage> {};

// Dans un dossier collant ouvert à tous, un lien n'est suivi que s'il est à
// l'utilisateur ou au propriétaire du dossier (fs.protected_symlinks) ;
// sinon l'exécution refuse, sans rien toucher.
TEST_P(LienPartage, SuiviSiLeNoyauLePermet) {
    if (!root()) GTEST_SKIP() << "il faut être root pour poser des liens au nom d'autres utilisateurs";
    const CasLienPartage& c = GetParam();
    const fs::path base = dossierNeuf();
    const fs::path d = base / "tmp";
    fs::create_directories(d);
    ASSERT_EQ(chown(d.c_str(), UTILISATEUR, UTILISATEUR), 0);
    ASSERT_EQ(chmod(d.c_str(), 01777), 0);
    const fs::path prive = base / "prive.don";
    fs::copy_file(gestion / "part2.don", prive);
    ASSERT_EQ(chmod(prive.c_str(), 0600), 0);
    fs::create_symlink(prive, d / "part2.don");
    ASSERT_EQ(lchown((d / "part2.don").c_str(), c.proprietaireDuLien, c.proprietaireDuLien), 0);

    // Le noyau, réglé comme sur la plupart des systèmes, refuse lui-même.
    const std::string reglage = "/proc/sys/fs/protected_symlinks";
    std::string avant;
    try {
        avant = sansBlanc(lire(reglage));
        ecrire(reglage, "1");
    } catch (...) {
        avant.clear();
    }
    if (!avant.empty()) {
        const int fd = open((d / "part2.don").c_str(), O_RDONLY);
        EXPECT_EQ(fd < 0, !c.suivi) << "le noyau devrait " << (c.suivi ? "suivre" : "refuser") << " ce lien";
        if (fd >= 0) (void)close(fd);
        ecrire(reglage, avant);
    } else {
        std::printf("fs.protected_symlinks ne peut être réglé ici : la règle du noyau n'est pas montrée\n");
    }
    const std::string contenu = lire(prive);

    const Resultat r = executer(d, ajout);

    if (c.suivi) {
        EXPECT_EQ(r.statut, 0) << r.erreurs;
        EXPECT_TRUE(contient(lire(prive), "Brest\nArt\n"));
    } else {
        EXPECT_EQ(r.sortie, "prob ouverture fichier\n");
        EXPECT_EQ(r.statut, 255);
        EXPECT_TRUE(contient(r.erreurs, "lien symbolique d'un autre utilisateur")) << r.erreurs;
        EXPECT_TRUE(lire(prive) == contenu);
    }
    EXPECT_TRUE(fs::is_symlink(d / "part2.don"));
}

INSTANTIATE_TEST_SUITE_P(Liens, LienPartage,
                         testing::Values(CasLienPartage{"DUnAutreUtilisateur", AUTRE, false},
                                         CasLienPartage{"DuProprietaireDuDossier", UTILISATEUR, true},
                                         CasLienPartage{"DeQuiLanceLeProgramme", 0, true}),
                         [](const testing::TestParamInfo<CasLienPartage>& i) { return std::string(i.param.nom); });

}  // namespace
