// SPDX-License-Identifier: GPL-3.0-or-later
// Le fichier de données dans les situations où les gens lancent vraiment le
// programme : une sortie qui ne peut plus être écrite, un arrêt demandé, un
// autre programme qui touche au fichier, d'autres utilisateurs, des dossiers
// partagés, des liens, des fichiers qui n'en sont pas. Chaque situation est
// montée pour de vrai ; celle que la machine ne permet pas (pas root,
// montage refusé) est sautée en disant pourquoi.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "execution.h"
#include "generation.h"
#include "situations.h"

namespace {
using namespace situations;

// --- Une sortie qui ne peut plus être écrite ne coûte pas l'opération ---

TEST(Sortie, UnLecteurPartiAvantLaFinNeCoutePasLAjout) {
    const fs::path d = dossierNeuf();
    const std::string nom = generer(d, 20'000, 3);
    Processus p = demarrer(d);
    ASSERT_TRUE(lireJusqua(p, menu));
    // Le lecteur s'en va, comme head après ses lignes.
    (void)close(p.sortie);
    p.sortie = -1;

    const Resultat r = attendre(p, "1\n1\n" + nom + "\nBrest\nArt\n");

    EXPECT_EQ(r.statut, 1);
    EXPECT_TRUE(contient(r.erreurs, "l'affichage est incomplet")) << r.erreurs;
    EXPECT_TRUE(contient(r.erreurs, "part2.don a bien été enregistré")) << r.erreurs;
    EXPECT_TRUE(contient(lire(d / "part2.don"), "\nBrest\nArt\n0\n0\n"));
    EXPECT_EQ(contenuDuDossier(d), "part2.don\n");
}

struct CasSortiePleine {
    const char* nom;
    std::string entree;
    std::optional<rlim_t> limiteFichier;
    int statut;
    bool ajoute;
};

void PrintTo(const CasSortiePleine& c, std::ostream* os) { *os << c.nom; }

class SortiePleine : public testing::TestWithParam<CasSortiePleine> {};

// La sortie sur un périphérique plein : 1 si le fichier est enregistré (un
// script qui recommence sur 255 n'ajoute pas deux fois), 255 s'il ne l'est pas.
TEST_P(SortiePleine, LeStatutDitSiLeFichierEstEnregistre) {
    const CasSortiePleine& c = GetParam();
    const fs::path d = dossierNeuf();
    fs::copy_file(gestion / "part2.don", d / "part2.don");
    const std::string avant = lire(d / "part2.don");
    Lancement comment;
    comment.sortieVers = "/dev/full";
    comment.limiteFichier = c.limiteFichier;

    const Resultat r = executer(d, c.entree, comment);

    EXPECT_EQ(r.statut, c.statut) << r.erreurs;
    EXPECT_EQ(contient(lire(d / "part2.don"), "Brest\nArt\n"), c.ajoute);
    if (c.statut == 255) {
        EXPECT_EQ(lire(d / "part2.don"), avant);
    }
    EXPECT_EQ(contenuDuDossier(d), "part2.don\n");
}

INSTANTIATE_TEST_SUITE_P(Sortie, SortiePleine,
                         testing::Values(CasSortiePleine{"Quitter", "3\n", std::nullopt, 1, false},
                                         CasSortiePleine{"Ajout", ajout, std::nullopt, 1, true},
                                         CasSortiePleine{"AjoutNonEnregistre", ajout, PLUS_PETITE_LIMITE, 255, false}),
                         [](const testing::TestParamInfo<CasSortiePleine>& i) { return std::string(i.param.nom); });

// --- Les arrêts demandés ---

struct CasArret {
    const char* nom;
    int signal;
    bool pendantLAffichage;  // sinon, à la question du nom, avant la dernière réponse
};

void PrintTo(const CasArret& c, std::ostream* os) { *os << c.nom; }

class Arret : public testing::TestWithParam<CasArret> {};

// Avant la dernière réponse, l'arrêt termine tout sans rien écrire ; après,
// l'opération est faite : l'affichage s'arrête, le fichier est enregistré,
// et le statut est celui de l'arrêt par ce signal.
TEST_P(Arret, RienApresLOperationFaite) {
    const CasArret& c = GetParam();
    const fs::path d = dossierNeuf();
    const std::string nom = generer(d, 20'000, 5);
    const std::string avant = lire(d / "part2.don");
    const ino_t ino = inoeud(d / "part2.don");
    Processus p = demarrer(d);
    ASSERT_TRUE(lireJusqua(p, menu));
    ASSERT_EQ(write(p.entree, "1\n1\n", 4), 4);
    ASSERT_TRUE(lireJusqua(p, "Veuillez renseigner votre nom d'étudiant\n"));
    if (c.pendantLAffichage) {
        const std::string suite = nom + "\nBrest\nArt\n";
        ASSERT_EQ(write(p.entree, suite.data(), suite.size()), static_cast<ssize_t>(suite.size()));
        // Personne ne lit la sortie : l'affichage de 20 000 candidats remplit
        // le tube, et le programme y attend.
        ASSERT_TRUE(attendreQue([&] { return bloqueSurSaSortie(p.pid); }));
    }
    kill(p.pid, c.signal);
    const Resultat r = attendre(p, "");

    EXPECT_EQ(r.statut, 128 + c.signal);
    if (c.pendantLAffichage) {
        EXPECT_TRUE(contient(lire(d / "part2.don"), "\nBrest\nArt\n0\n0\n"));
        // L'affichage s'est arrêté bien avant sa fin (plus d'un million
        // d'octets). ThreadSanitizer retarde les signaux jusqu'à ses propres
        // points d'arrêt : l'affichage peut alors aller plus loin.
#ifdef CANDIDATURES_TSAN
        std::printf("sous ThreadSanitizer, l'arrêt de l'affichage n'est pas mesuré (%zu octets)\n", r.sortie.size());
#else
        EXPECT_LT(r.sortie.size(), 500'000u);
#endif
    } else {
        EXPECT_TRUE(lire(d / "part2.don") == avant);
        EXPECT_EQ(inoeud(d / "part2.don"), ino);
    }
    EXPECT_EQ(contenuDuDossier(d), "part2.don\n");
}

// Chaque demande d'arrêt, avant la dernière réponse et pendant l'affichage.
INSTANTIATE_TEST_SUITE_P(
    Signaux, Arret,
    testing::Values(
        CasArret{"CtrlCAvant", SIGINT, false}, CasArret{"TerminalFermeAvant", SIGHUP, false},
        CasArret{"CtrlAntislashAvant", SIGQUIT, false}, CasArret{"SigtermAvant", SIGTERM, false},
        CasArret{"Sigusr1Avant", SIGUSR1, false}, CasArret{"Sigusr2Avant", SIGUSR2, false},
        CasArret{"SigalrmAvant", SIGALRM, false}, CasArret{"SigvtalrmAvant", SIGVTALRM, false},
        CasArret{"SigxcpuAvant", SIGXCPU, false}, CasArret{"CtrlCPendantLAffichage", SIGINT, true},
        CasArret{"TerminalFermePendantLAffichage", SIGHUP, true},
        CasArret{"CtrlAntislashPendantLAffichage", SIGQUIT, true}, CasArret{"SigtermPendantLAffichage", SIGTERM, true},
        CasArret{"Sigusr1PendantLAffichage", SIGUSR1, true}, CasArret{"Sigusr2PendantLAffichage", SIGUSR2, true},
        CasArret{"SigalrmPendantLAffichage", SIGALRM, true}, CasArret{"SigvtalrmPendantLAffichage", SIGVTALRM, true},
        CasArret{"SigxcpuPendantLAffichage", SIGXCPU, true}),
    [](const testing::TestParamInfo<CasArret>& i) { return std::string(i.param.nom); });

// Un signal ignoré au lancement (nohup ignore SIGHUP ; un travail lancé en
// arrière-plan par un shell sans contrôle des travaux, SIGINT et SIGQUIT) le
// reste, avant comme après la dernière réponse.
TEST(Signaux, UnSignalIgnoreAuLancementLeReste) {
    const fs::path d = dossierNeuf();
    const std::string nom = generer(d, 20'000, 5);
    Lancement comment;
    comment.signauxIgnores = {SIGHUP, SIGINT, SIGQUIT};
    Processus p = demarrer(d, comment);
    ASSERT_TRUE(lireJusqua(p, menu));
    for (int s : comment.signauxIgnores) kill(p.pid, s);
    ASSERT_EQ(write(p.entree, "1\n1\n", 4), 4);
    ASSERT_TRUE(lireJusqua(p, "Veuillez renseigner votre nom d'étudiant\n"));
    const std::string suite = nom + "\nBrest\nArt\n";
    ASSERT_EQ(write(p.entree, suite.data(), suite.size()), static_cast<ssize_t>(suite.size()));
    ASSERT_TRUE(attendreQue([&] { return bloqueSurSaSortie(p.pid); }));
    for (int s : comment.signauxIgnores) kill(p.pid, s);

    const Resultat r = attendre(p, "");

    EXPECT_EQ(r.statut, 0);
    EXPECT_TRUE(contient(lire(d / "part2.don"), "\nBrest\nArt\n0\n0\n"));
    EXPECT_GT(r.sortie.size(), 1'000'000u);  // toute la population affichée
}

// Un arrêt, ou un SIGKILL, au beau milieu de la sauvegarde : le moment est
// choisi quand le nouveau fichier, encore sans nom, est ouvert. Après un
// ajout, l'affichage attend alors que le nouveau fichier soit écrit.
struct CasSauvegardeInterrompue {
    const char* nom;
    int signal;
    bool ajout;  // sinon la réponse 3
};

void PrintTo(const CasSauvegardeInterrompue& c, std::ostream* os) { *os << c.nom; }

class SauvegardeInterrompue : public testing::TestWithParam<CasSauvegardeInterrompue> {};

TEST_P(SauvegardeInterrompue, EntiereOuPasDuTout) {
    const int signal = GetParam().signal;
    const fs::path d = dossierNeuf();
    const std::string nom = generer(d, 200'000, 7);
    const std::string ancien = lire(d / "part2.don");
    const std::string entree = GetParam().ajout ? "1\n1\n" + nom + "\nBrest\nArt\n" : "3\n";
    ASSERT_EQ(executer(d, entree).statut, 0);
    const std::string nouveau = lire(d / "part2.don");
    bool vu = false;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!vu && std::chrono::steady_clock::now() < limite) {
        ecrire(d / "part2.don", ancien);
        Processus p = demarrer(d);
        ASSERT_EQ(write(p.entree, entree.data(), entree.size()), static_cast<ssize_t>(entree.size()));
        const bool enCours = attendreQue([&] { return sauvegardeEnCours(p.pid); }, 20);
        if (enCours) kill(p.pid, signal);
        const Resultat r = attendre(p, "");
        // La sauvegarde a pu passer entre deux regards, ou finir juste avant
        // le signal : on recommence.
        if (!enCours || r.statut == 0) continue;
        vu = true;
        const std::string apres = lire(d / "part2.don");
        EXPECT_EQ(r.statut, 128 + signal);
        if (signal == SIGKILL) {
            EXPECT_TRUE(apres == ancien || apres == nouveau);
            // Rien ne reste à côté une fois qu'une exécution suivante est passée.
            EXPECT_EQ(executer(d, "3\n").statut, 0);
        } else {
            // Retenu jusqu'à la fin de la sauvegarde, qui est donc faite.
            EXPECT_TRUE(apres == nouveau);
        }
        EXPECT_EQ(contenuDuDossier(d), "part2.don\n");
    }
    EXPECT_TRUE(vu) << "la sauvegarde n'a jamais pu être surprise en cours";
}

INSTANTIATE_TEST_SUITE_P(Signaux, SauvegardeInterrompue,
                         testing::Values(CasSauvegardeInterrompue{"Sigterm", SIGTERM, false},
                                         CasSauvegardeInterrompue{"Sigint", SIGINT, false},
                                         CasSauvegardeInterrompue{"Sigkill", SIGKILL, false},
                                         CasSauvegardeInterrompue{"SigtermPendantUnAjout", SIGTERM, true},
                                         CasSauvegardeInterrompue{"SigkillPendantUnAjout", SIGKILL, true}),
                         [](const testing::TestParamInfo<CasSauvegardeInterrompue>& i) {
                             return std::string(i.param.nom);
                         });

// --- Ce qu'un autre programme a changé n'est jamais défait ---

struct CasAutreProgramme {
    const char* nom;
    // Ce que l'autre programme fait pendant que l'exécution attend.
    std::function<void(const fs::path&)> faire;
};

void PrintTo(const CasAutreProgramme& c, std::ostream* os) { *os << c.nom; }

class AutreProgramme : public testing::TestWithParam<CasAutreProgramme> {};

TEST_P(AutreProgramme, RienNEstEcrit) {
    for (const std::string& entree : {std::string("3\n"), ajout}) {
        const fs::path d = dossierNeuf() / (entree.size() == 2 ? "quitter" : "ajout");
        fs::create_directories(d);
        fs::copy_file(gestion / "part2.don", d / "a.don");
        fs::copy_file(fs::path(SCENARIOS) / "exemple_quitter" / "part2.don", d / "b.don");
        fs::create_symlink("a.don", d / "part2.don");
        Processus p = demarrer(d);
        ASSERT_TRUE(lireJusqua(p, menu));
        GetParam().faire(d);
        std::map<std::string, std::string> laisse;
        // Les fichiers des autres ; le fichier verrou de l'exécution, à côté
        // du fichier que le lien désignait, part avec elle.
        for (const auto& e : fs::directory_iterator(d))
            if (!fs::is_symlink(e.path()) && e.path().filename() != "a.don.verrou")
                laisse[e.path().filename()] = lire(e.path());

        const Resultat r = attendre(p, entree);

        EXPECT_TRUE(r.sortie.size() >= modifieAilleurs.size() &&
                    r.sortie.compare(r.sortie.size() - modifieAilleurs.size(), std::string::npos, modifieAilleurs) == 0)
            << r.sortie;
        EXPECT_EQ(r.statut, 255);
        for (const auto& [nom, contenu] : laisse) EXPECT_TRUE(lire(d / nom) == contenu) << nom;
        std::string noms;
        for (const auto& [nom, contenu] : laisse) noms += nom + "\n";
        EXPECT_EQ(contenuDuDossier(d), noms + (fs::is_symlink(d / "part2.don") ? "part2.don\n" : ""));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fichier, AutreProgramme,
    testing::Values(CasAutreProgramme{"EditeurQuiEcritSurPlace",
                                      [](const fs::path& d) {
                                          std::FILE* f = std::fopen((d / "a.don").c_str(), "a");
                                          std::fputs("\n", f);
                                          EXPECT_EQ(std::fclose(f), 0);
                                      }},
                    CasAutreProgramme{"EditeurQuiRemplaceParRenommage",
                                      [](const fs::path& d) {
                                          ecrire(d / "a.don~", lire(d / "a.don") + "\n");
                                          fs::rename(d / "a.don~", d / "a.don");
                                      }},
                    CasAutreProgramme{"FichierEfface", [](const fs::path& d) { fs::remove(d / "a.don"); }},
                    CasAutreProgramme{"LienPointeAilleurs",
                                      [](const fs::path& d) {
                                          fs::remove(d / "part2.don");
                                          fs::create_symlink("b.don", d / "part2.don");
                                      }},
                    CasAutreProgramme{"DateDeModificationSeule",
                                      [](const fs::path& d) {
                                          fs::last_write_time(
                                              d / "a.don", fs::last_write_time(d / "a.don") + std::chrono::seconds(1));
                                      }}),
    [](const testing::TestParamInfo<CasAutreProgramme>& i) { return std::string(i.param.nom); });

// Un éditeur a remplacé le fichier par renommage pendant qu'une première
// exécution attend : le verrou tient à l'ancien fichier, et son exécution
// tourne toujours ; une seconde exécution ne l'efface pas (elle ne peut
// savoir si la première n'est pas en train d'enregistrer) et dit que le
// fichier est tenu. La première, qui le trouve changé, n'écrit rien ; la
// suivante travaille sur le nouveau. Rien n'est perdu.
TEST(Verrou, UnFichierRemplaceAttendLaFinDuTenant) {
    const fs::path d = dossierNeuf();
    fs::copy_file(gestion / "part2.don", d / "part2.don");
    Processus premiere = demarrer(d);
    ASSERT_TRUE(lireJusqua(premiere, menu));
    ecrire(d / "copie", lire(d / "part2.don"));
    fs::rename(d / "copie", d / "part2.don");
    const std::string deLEditeur = lire(d / "part2.don");

    const Resultat seconde = executer(d, ajout);
    EXPECT_EQ(seconde.statut, 255) << seconde.sortie;
    EXPECT_TRUE(contient(seconde.sortie, "part2.don est utilisé par une autre exécution du programme"))
        << seconde.sortie;
    EXPECT_TRUE(lire(d / "part2.don") == deLEditeur);

    const Resultat r = attendre(premiere, "1\n1\nDubois\nNice\nDroit\n");
    EXPECT_EQ(r.statut, 255);
    EXPECT_TRUE(contient(r.sortie, modifieAilleurs));
    EXPECT_TRUE(lire(d / "part2.don") == deLEditeur);

    const Resultat troisieme = executer(d, ajout);
    EXPECT_EQ(troisieme.statut, 0) << troisieme.sortie;
    EXPECT_TRUE(contient(lire(d / "part2.don"), "Brest\nArt\n"));
    EXPECT_EQ(contenuDuDossier(d), "part2.don\n");
}

// --- Le fichier reste ce qu'il était ---

TEST(Proprietes, RootGardeProprietaireGroupeDroitsEtAttributs) {
    if (!root()) GTEST_SKIP() << "il faut être root pour donner le fichier à un autre utilisateur";
    const fs::path d = dossierNeuf();
    fs::copy_file(gestion / "part2.don", d / "part2.don");
    const fs::path f = d / "part2.don";
    ASSERT_EQ(chown(f.c_str(), 4242, 4343), 0);
    ASSERT_EQ(chmod(f.c_str(), 0640), 0);
    const bool attributs = setxattr(f.c_str(), "user.service", "admissions", 10, 0) == 0;
    const std::string acl = aclLectureDe(4321);
    const bool avecAcl = setxattr(f.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    struct stat avant;
    ASSERT_EQ(stat(f.c_str(), &avant), 0);

    ASSERT_EQ(executer(d, ajout).statut, 0);

    struct stat apres;
    ASSERT_EQ(stat(f.c_str(), &apres), 0);
    EXPECT_TRUE(contient(lire(f), "Brest\nArt\n"));
    EXPECT_EQ(apres.st_uid, 4242u);
    EXPECT_EQ(apres.st_gid, 4343u);
    EXPECT_EQ(apres.st_mode, avant.st_mode);
    if (attributs) {
        char valeur[32] = {};
        EXPECT_EQ(getxattr(f.c_str(), "user.service", valeur, sizeof valeur), 10);
        EXPECT_STREQ(valeur, "admissions");
    } else {
        std::printf("attributs user.* refusés par ce système de fichiers : non vérifiés\n");
    }
    if (avecAcl) {
        std::string lu(64, '\0');
        const ssize_t n = getxattr(f.c_str(), "system.posix_acl_access", lu.data(), lu.size());
        ASSERT_GT(n, 0);
        lu.resize(static_cast<std::size_t>(n));
        EXPECT_EQ(lu, acl);
    } else {
        std::printf("ACL refusées par ce système de fichiers : non vérifiées\n");
    }
    EXPECT_EQ(contenuDuDossier(d), "part2.don\n");
}

TEST(Proprietes, UnSecondLienPhysiqueVoitLaModification) {
    const fs::path d = dossierNeuf();
    fs::copy_file(gestion / "part2.don", d / "part2.don");
    fs::create_hard_link(d / "part2.don", d / "autre-nom.don");
    const ino_t ino = inoeud(d / "part2.don");

    ASSERT_EQ(executer(d, ajout).statut, 0);

    EXPECT_TRUE(contient(lire(d / "autre-nom.don"), "Brest\nArt\n"));
    EXPECT_TRUE(lire(d / "autre-nom.don") == lire(d / "part2.don"));
    EXPECT_EQ(inoeud(d / "part2.don"), ino);
}

struct CasUtilisateur {
    const char* nom;
    mode_t droitsDossier;
    uid_t proprietaireDossier;
    mode_t droitsFichier;
    uid_t proprietaireFichier;
    gid_t groupeFichier;
    std::vector<gid_t> groupesDeLUtilisateur;
    bool enregistre;  // sinon refusé : « pb ouv fichier part2.don », intact
};

void PrintTo(const CasUtilisateur& c, std::ostream* os) { *os << c.nom; }

class Utilisateur : public testing::TestWithParam<CasUtilisateur> {};

// Quand le fichier ne peut être remplacé par un fichier qui soit le même
// (dossier non modifiable, propriétaire qu'on ne peut garder), il est
// réécrit sur place : même inœud, mêmes propriétaire et groupe.
TEST_P(Utilisateur, SurPlaceOuRefus) {
    if (!root()) GTEST_SKIP() << "il faut être root pour lancer le programme sous un autre utilisateur";
    const CasUtilisateur& c = GetParam();
    const fs::path parent = dossierNeuf();
    if (!atteignablePar(UTILISATEUR, GROUPE, {PROGRAMME, parent}))
        GTEST_SKIP() << "l'utilisateur " << UTILISATEUR << " ne peut atteindre ni le programme ni le dossier d'essai ("
                     << parent << ") : un dossier au-dessus est fermé aux autres (comme ceux de mktemp -d)";
    const fs::path d = parent / "partage";
    // Lancé dans le dossier, puis d'au-dessus en nommant le fichier : la même
    // réécriture, dans le dossier du fichier.
    for (const bool nomme : {false, true}) {
        SCOPED_TRACE(nomme ? "-f partage/part2.don" : "part2.don du dossier courant");
        fs::create_directories(d);
        (void)chmod(d.c_str(), 0755);
        fs::remove(d / "part2.don");
        fs::copy_file(gestion / "part2.don", d / "part2.don");
        const fs::path f = d / "part2.don";
        ASSERT_EQ(chown(f.c_str(), c.proprietaireFichier, c.groupeFichier), 0);
        ASSERT_EQ(chmod(f.c_str(), c.droitsFichier), 0);
        ASSERT_EQ(chown(d.c_str(), c.proprietaireDossier, c.proprietaireDossier), 0);
        ASSERT_EQ(chmod(d.c_str(), c.droitsDossier), 0);
        const std::string avant = lire(f);
        const ino_t ino = inoeud(f);
        Lancement comment;
        comment.utilisateur = UTILISATEUR;
        comment.groupe = GROUPE;
        comment.autresGroupes = c.groupesDeLUtilisateur;
        if (nomme) comment.arguments = {"-f", "partage/part2.don"};

        const Resultat r = executer(nomme ? parent : d, ajout, comment);

        struct stat apres;
        ASSERT_EQ(stat(f.c_str(), &apres), 0);
        EXPECT_EQ(apres.st_ino, ino);
        EXPECT_EQ(apres.st_uid, c.proprietaireFichier);
        EXPECT_EQ(apres.st_gid, c.groupeFichier);
        EXPECT_EQ(apres.st_mode & 07777, c.droitsFichier);
        if (c.enregistre) {
            EXPECT_EQ(r.statut, 0) << r.sortie << r.erreurs;
            EXPECT_TRUE(contient(lire(f), "Brest\nArt\n"));
        } else {
            EXPECT_EQ(r.statut, 255);
            EXPECT_TRUE(contient(r.sortie, "pb ouv fichier part2.don\n"));
            EXPECT_TRUE(contient(r.erreurs, "fichier protégé en écriture")) << r.erreurs;
            EXPECT_TRUE(lire(f) == avant);
        }
        EXPECT_EQ(contenuDuDossier(d), "part2.don\n");
        EXPECT_EQ(contenuDuDossier(parent), "partage\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Partage, Utilisateur,
    testing::Values(CasUtilisateur{"FichierProtegeEnEcriture", 0755, UTILISATEUR, 0444, UTILISATEUR, GROUPE, {}, false},
                    CasUtilisateur{"DossierNonModifiable", 0755, 0, 0644, UTILISATEUR, GROUPE, {}, true},
                    CasUtilisateur{"DossierCollantFichierDUnAutre", 01777, 0, 0666, AUTRE, AUTRE, {}, true},
                    CasUtilisateur{
                        "MembreDuGroupeDuFichier", 0777, AUTRE, 0664, AUTRE, GROUPE_PARTAGE, {GROUPE_PARTAGE}, true},
                    CasUtilisateur{"NiProprietaireNiDuGroupe", 0777, AUTRE, 0644, AUTRE, AUTRE, {}, false}),
    [](const testing::TestParamInfo<CasUtilisateur>& i) { return std::string(i.param.nom); });

// Un utilisateur qui ne peut plus lancer de fil (un conteneur à la limite de
// ses processus) : le programme fait tout dans son seul fil, et donne les
// mêmes octets, à l'écran et dans le fichier, qu'avec tous ses fils. Sur un
// gros fichier dans le désordre (lu, trié, réécrit), puis un ajout sur le
// fichier laissé (affiché pendant que le nouveau fichier se synchronise).
constexpr uid_t SANS_AUTRE_PROCESSUS = 4545;

TEST(FilsRefuses, LeProgrammeFaitToutDansSonSeulFil) {
#if defined(CANDIDATURES_SANITIZERS) && !defined(CANDIDATURES_TSAN)
    GTEST_SKIP() << "LeakSanitizer lance un fil à lui à la fin du programme, que la limite refuse";
#endif
    if (!root()) GTEST_SKIP() << "il faut être root pour lancer le programme sous un autre utilisateur";
    const fs::path parent = dossierNeuf();
    if (!atteignablePar(SANS_AUTRE_PROCESSUS, SANS_AUTRE_PROCESSUS, {PROGRAMME, parent}))
        GTEST_SKIP() << "l'utilisateur " << SANS_AUTRE_PROCESSUS
                     << " ne peut atteindre ni le programme ni le dossier d'essai (" << parent
                     << ") : un dossier au-dessus est fermé aux autres (comme ceux de mktemp -d)";
    const fs::path tous = parent / "tous", seul = parent / "seul";
    fs::create_directory(tous);
    fs::create_directory(seul);
    const std::string nom = generer(tous, 60'000, 21);
    fs::copy_file(tous / "part2.don", seul / "part2.don");
    for (const fs::path& p : {seul, seul / "part2.don"})
        ASSERT_EQ(chown(p.c_str(), SANS_AUTRE_PROCESSUS, SANS_AUTRE_PROCESSUS), 0);
    Lancement sansFils;
    sansFils.utilisateur = SANS_AUTRE_PROCESSUS;
    sansFils.groupe = SANS_AUTRE_PROCESSUS;
    // Le programme lui-même, et rien d'autre.
    sansFils.limiteProcessus = 1;

    for (const std::string& entree : {std::string("3\n"), "1\n1\n" + nom + "\nBrest\nArt\n"}) {
        const Resultat attendu = executer(tous, entree);
        const Resultat r = executer(seul, entree, sansFils);
        ASSERT_EQ(attendu.statut, 0) << attendu.erreurs;
        EXPECT_EQ(r.statut, 0) << r.erreurs;
        EXPECT_TRUE(r.sortie == attendu.sortie) << entree;
        EXPECT_TRUE(lire(seul / "part2.don") == lire(tous / "part2.don")) << entree;
        EXPECT_EQ(contenuDuDossier(seul), "part2.don\n");
    }
}

// Un fichier monté à part (un volume de conteneur) : le renommer est
// impossible, il est réécrit sur place.
TEST(Montage, UnFichierMonteAPartEstReecritSurPlace) {
    if (!root()) GTEST_SKIP() << "il faut être root pour monter un fichier";
    const fs::path d = dossierNeuf();
    fs::create_directory(d / "volume");
    fs::copy_file(gestion / "part2.don", d / "volume" / "part2.don");
    ecrire(d / "part2.don", "");
    if (mount((d / "volume" / "part2.don").c_str(), (d / "part2.don").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "montage refusé sur cette machine : " << std::strerror(errno);

    const Resultat r = executer(d, ajout);

    const std::string vu = lire(d / "part2.don");
    umount2((d / "part2.don").c_str(), MNT_DETACH);
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_TRUE(contient(vu, "Brest\nArt\n"));
    EXPECT_TRUE(contient(lire(d / "volume" / "part2.don"), "Brest\nArt\n"));
    EXPECT_EQ(contenuDuDossier(d), "part2.don\nvolume\n");
}

// Le fichier monté seul ailleurs (comme le volume d'un conteneur), et
// enregistré sous ses deux noms : réécrit sur place par l'un comme par
// l'autre, chaque changement se voit sous les deux. Remplacé ensuite par un
// éditeur sous son nom d'origine, le montage mène à un fichier qui n'a plus
// de nom : l'enregistrement par le montage est refusé, en le disant, plutôt
// que perdu au démontage.
TEST(Montage, UnFichierMonteAilleursSeVoitSousSesDeuxNoms) {
    if (!root()) GTEST_SKIP() << "il faut être root pour monter un fichier";
    const fs::path d = dossierNeuf(), origine = d / "origine", monte = d / "monte";
    fs::create_directories(origine);
    fs::create_directories(monte);
    fs::copy_file(gestion / "part2.don", origine / "part2.don");
    ecrire(monte / "part2.don", "");
    if (mount((origine / "part2.don").c_str(), (monte / "part2.don").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "montage refusé sur cette machine : " << std::strerror(errno);
    struct Demontage {
        fs::path p;
        ~Demontage() { umount2(p.c_str(), MNT_DETACH); }
    } demontage{monte / "part2.don"};
    const ino_t avant = inoeud(origine / "part2.don");

    const Resultat parLOrigine = executer(origine, ajout);
    EXPECT_EQ(parLOrigine.statut, 0) << parLOrigine.erreurs;
    EXPECT_EQ(inoeud(origine / "part2.don"), avant);
    EXPECT_TRUE(contient(lire(monte / "part2.don"), "Brest\nArt\n"));

    const Resultat parLeMontage = executer(monte, "1\n1\nDubois\nNice\nArt\n");
    EXPECT_EQ(parLeMontage.statut, 0) << parLeMontage.erreurs;
    EXPECT_TRUE(contient(lire(origine / "part2.don"), "Nice\nArt\n"));
    EXPECT_EQ(contenuDuDossier(origine), "part2.don\n");
    EXPECT_EQ(contenuDuDossier(monte), "part2.don\n");

    // Un éditeur remplace le fichier par renommage, sous son nom d'origine.
    const std::string deLEditeur = lire(origine / "part2.don") + "\n";
    ecrire(origine / "copie", deLEditeur);
    fs::rename(origine / "copie", origine / "part2.don");
    const Resultat sansNom = executer(monte, "1\n1\nDubois\nCaen\nArt\n");
    EXPECT_EQ(sansNom.statut, 255);
    EXPECT_TRUE(contient(sansNom.sortie, "pb ouv fichier part2.don\n")) << sansNom.sortie;
    EXPECT_TRUE(contient(sansNom.erreurs, "part2.don n'a plus de nom : un autre chemin l'a remplacé"))
        << sansNom.erreurs;
    EXPECT_TRUE(lire(origine / "part2.don") == deLEditeur);
    EXPECT_FALSE(contient(lire(monte / "part2.don"), "Caen"));
}

// Un disque plein : rien d'écrit, la cause dite, l'ancien fichier intact.
TEST(Montage, DisquePlein) {
    if (!root()) GTEST_SKIP() << "il faut être root pour monter un système de fichiers";
    const fs::path d = dossierNeuf();
    if (mount("tmpfs", d.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "montage refusé sur cette machine : " << std::strerror(errno);
    generer(d, 1'000, 2);
    const std::string avant = lire(d / "part2.don");
    remplirLeDisque(d / "remplissage");

    const Resultat r = executer(d, "3\n");

    const std::string apres = lire(d / "part2.don");
    const std::string dossier = contenuDuDossier(d);
    umount2(d.c_str(), MNT_DETACH);
    EXPECT_EQ(r.statut, 255);
    EXPECT_TRUE(contient(r.sortie, "pb ouv fichier part2.don\n"));
    EXPECT_TRUE(contient(r.erreurs, "disque plein")) << r.erreurs;
    EXPECT_TRUE(apres == avant);
    EXPECT_EQ(dossier, "part2.don\nremplissage\n");
}

// --- Les liens ---

// Un lien vers un dossier dont le chemin complet dépasse PATH_MAX : le
// fichier qu'il désigne reçoit la modification, le lien reste un lien.
TEST(Liens, CheminPlusLongQuePathMax) {
    const fs::path d = dossierNeuf();
    int dossier = open(d.c_str(), O_RDONLY | O_DIRECTORY);
    std::string relatif;
    const std::string composant(203, 'p');
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(mkdirat(dossier, composant.c_str(), 0755), 0);
        const int suivant = openat(dossier, composant.c_str(), O_RDONLY | O_DIRECTORY);
        (void)close(dossier);
        dossier = suivant;
        relatif += composant + "/";
    }
    ASSERT_GT(d.string().size() + relatif.size(), static_cast<std::size_t>(PATH_MAX));
    const std::string contenu = lire(gestion / "part2.don");
    const int f = openat(dossier, "cible.don", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(write(f, contenu.data(), contenu.size()), static_cast<ssize_t>(contenu.size()));
    (void)close(f);
    fs::create_symlink(relatif + "cible.don", d / "part2.don");

    const Resultat r = executer(d, ajout);

    EXPECT_EQ(r.statut, 0) << r.sortie << r.erreurs;
    EXPECT_TRUE(fs::is_symlink(d / "part2.don"));
    const int relu = openat(dossier, "cible.don", O_RDONLY);
    std::string lu(contenu.size() * 2, '\0');
    lu.resize(static_cast<std::size_t>(read(relu, lu.data(), lu.size())));
    (void)close(relu);
    EXPECT_TRUE(contient(lu, "Brest\nArt\n"));
    (void)close(dossier);
    // std::filesystem ne sait pas effacer un chemin aussi long : chdir d'abord.
    EXPECT_EQ(std::system(("cd " + d.string() + " && rm -rf " + composant).c_str()), 0);
}

// Sans fichier, le dialogue dit sa ligne sur la sortie standard, octet pour
// octet, et la cause sur la sortie d'erreur.
TEST(Liens, SansFichierLaCauseSurLaSortieDErreur) {
    const fs::path d = dossierNeuf();
    const Resultat r = executer(d, "3\n");
    EXPECT_EQ(r.sortie, "prob ouverture fichier\n");
    EXPECT_EQ(r.erreurs, "candidatures : part2.don : aucun fichier de ce nom dans le dossier courant\n");
    EXPECT_EQ(r.statut, 0);
}

TEST(Liens, UnLienQuiNeMeneNullePartDitPourquoi) {
    const fs::path d = dossierNeuf();
    fs::create_symlink("absent/part2.don", d / "part2.don");
    fs::create_symlink("boucle", d / "boucle");

    const Resultat absent = executer(d, "3\n");
    fs::remove(d / "part2.don");
    fs::create_symlink("boucle", d / "part2.don");
    const Resultat boucle = executer(d, "3\n");

    EXPECT_EQ(absent.sortie, "prob ouverture fichier\n");
    EXPECT_EQ(absent.statut, 0);
    EXPECT_TRUE(contient(absent.erreurs, "fichier ou dossier absent")) << absent.erreurs;
    EXPECT_EQ(boucle.sortie, "prob ouverture fichier\n");
    EXPECT_TRUE(contient(boucle.erreurs, "trop de liens symboliques")) << boucle.erreurs;
    EXPECT_TRUE(fs::is_symlink(d / "part2.don"));
}

// --- Ce qui n'est pas un fichier de données ---

struct CasPasUnFichier {
    const char* nom;
    std::function<void(const fs::path&)> monter;
    const char* sorte;
};

void PrintTo(const CasPasUnFichier& c, std::ostream* os) { *os << c.nom; }

class PasUnFichier : public testing::TestWithParam<CasPasUnFichier> {};

// Refusé d'emblée, sans attendre ni lire : un tube nommé sans écrivain
// bloquerait l'ouverture, /dev/zero ne finirait jamais.
TEST_P(PasUnFichier, RefuseSansBloquerNiLire) {
    const fs::path d = dossierNeuf();
    GetParam().monter(d);

    const Resultat r = executer(d, "3\n");

    EXPECT_EQ(r.sortie, std::string("part2.don n'est pas un fichier de données : c'est ") + GetParam().sorte +
                            ", qui n'a pas été lu\n");
    EXPECT_EQ(r.statut, 255);
}

INSTANTIATE_TEST_SUITE_P(
    Fichier, PasUnFichier,
    testing::Values(
        CasPasUnFichier{"TubeNomme", [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "part2.don").c_str(), 0644), 0); },
                        "un tube nommé"},
        CasPasUnFichier{"Dossier", [](const fs::path& d) { fs::create_directory(d / "part2.don"); }, "un dossier"},
        CasPasUnFichier{"LienVersDevZero", [](const fs::path& d) { fs::create_symlink("/dev/zero", d / "part2.don"); },
                        "un périphérique"},
        CasPasUnFichier{"Prise",
                        [](const fs::path& d) {
                            const int s = socket(AF_UNIX, SOCK_STREAM, 0);
                            sockaddr_un a{};
                            a.sun_family = AF_UNIX;
                            // Un chemin relatif : celui du dossier d'essai est trop long pour sun_path.
                            const fs::path ici = fs::current_path();
                            fs::current_path(d);
                            std::strcpy(a.sun_path, "part2.don");
                            ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
                            fs::current_path(ici);
                            (void)close(s);
                        },
                        "une prise réseau (socket)"}),
    [](const testing::TestParamInfo<CasPasUnFichier>& i) { return std::string(i.param.nom); });

// Une seule ligne d'un gigaoctet (un fichier creux, tout en zéros) : refusée
// à sa première ligne, sans que la mémoire limitée à 256 Mio n'y suffise pas.
TEST(LigneGeante, RefuseeSansEtreGardeeEnMemoire) {
#ifdef CANDIDATURES_SANITIZERS
    GTEST_SKIP() << "limite de mémoire incompatible avec AddressSanitizer";
#endif
    const fs::path d = dossierNeuf();
    {
        std::FILE* f = std::fopen((d / "part2.don").c_str(), "w");
        ASSERT_EQ(ftruncate(fileno(f), off_t{1} << 30), 0);
        ASSERT_EQ(std::fclose(f), 0);
    }
    Lancement comment;
    comment.limiteMemoire = rlim_t{256} << 20;

    const Resultat r = executer(d, "3\n", comment);

    EXPECT_EQ(r.sortie, "part2.don, ligne 1 : ligne de plus de 4096 octets\n");
    EXPECT_EQ(r.statut, 255);
    EXPECT_EQ(fs::file_size(d / "part2.don"), std::uintmax_t{1} << 30);
    fs::remove(d / "part2.don");
}

}  // namespace
