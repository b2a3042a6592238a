// SPDX-License-Identifier: GPL-3.0-or-later
// Le verrou du fichier de données, vu par un administrateur soigneux et par
// un utilisateur malveillant d'un dossier commun : il tient à travers FUSE
// (bindfs, avec ou sans transmission des verrous), qui ne peut que lire ne
// retient personne quel que soit le verrou qu'il pose, un verrou abandonné
// est repris, un lecteur attend une réécriture lente, rien ne reste à côté
// d'un dossier en ajout seul, une synchronisation ratée se dit, la sortie
// n'est jamais le fichier de données, les descripteurs standard fermés ne
// le deviennent pas. Chaque situation est montée pour de vrai ; celle que la
// machine ne permet pas est sautée en disant pourquoi.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "execution.h"
#include "montages.h"
#include "situations.h"

namespace {

using namespace situations;
using namespace montages;

const std::string occupe = "part2.don est utilisé par une autre exécution du programme, veuillez réessayer plus tard\n";

bool present(const std::string& programme) {
    return std::system(("command -v " + programme + " >/dev/null 2>&1").c_str()) == 0;
}

// Le statut d'une ligne de shell lancée dans le dossier d.
int shell(const fs::path& d, const std::string& ligne) {
    const std::string dans = "cd '" + d.string() + "' && " + ligne;
    std::string guillemets;
    for (char c : dans) guillemets += c == '\'' ? std::string("'\\''") : std::string(1, c);
    const int etat = std::system(("bash -c '" + guillemets + "'").c_str());
    return WIFEXITED(etat) ? WEXITSTATUS(etat) : 128 + WTERMSIG(etat);
}

// Le programme lancé sous strace, qui suit les appels nommés (trace), les
// note dans journal, et retarde ou fait échouer fsync comme dit (injection,
// s'il y en a une). LeakSanitizer ne peut rien sous ptrace : il est mis de
// côté.
std::vector<std::string> sousStrace(const std::string& trace, const std::string& injection,
                                    const std::string& journal = "/dev/null") {
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> devant = {
        "env",
        "ASAN_OPTIONS=" + std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0",
        "strace",
        "-f",
        "-qq",
        "-o",
        journal,
        "-e",
        "trace=" + trace};
    if (!injection.empty()) devant.insert(devant.end(), {"-e", "inject=fsync:" + injection});
    return devant;
}

// --- À travers FUSE ---

struct CasFuse {
    const char* nom;
    const char* options;  // de bindfs
};
void PrintTo(const CasFuse& c, std::ostream* os) { *os << c.nom; }

// Ce que tient le dossier source, une fois que FUSE a fini de rendre les
// fichiers fermés : un fichier remplacé encore ouvert à travers le montage y
// reste un instant caché (.fuse_hidden…), jusqu'à ce que sa fermeture,
// envoyée par le noyau sans attendre, arrive à bindfs (dix secondes au plus).
std::string contenuUneFoisRendu(const fs::path& source) {
    std::string contenu = contenuDuDossier(source);
    for (int i = 0; i < 1000 && contenu.find(".fuse_hidden") != std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        contenu = contenuDuDossier(source);
    }
    return contenu;
}

class AtraversFuse : public testing::TestWithParam<CasFuse> {
   protected:
    // Le dossier source et son montage bindfs ; faux (l'essai sauté) si la
    // machine ne le permet pas.
    bool monter(const fs::path& base) {
        if (!root()) {
            pourquoi_ = "il faut être root pour monter un système de fichiers FUSE";
            return false;
        }
        source_ = base / "source";
        fs::create_directories(source_);
        montage_.emplace(base / "montage");
        monterBindfs(*montage_, source_, GetParam().options);
        pourquoi_ = montage_->pourquoi;
        return pourquoi_.empty();
    }
    fs::path source_;
    std::optional<Monte> montage_;
    std::string pourquoi_;
};

// Une exécution arrêtée au menu par un chemin, une autre par l'autre chemin
// ou par le même montage : la seconde est refusée sans rien toucher, dans
// chaque sens ; la première va ensuite à son terme.
TEST_P(AtraversFuse, UneExecutionAuMenuRetientLesAutresChemins) {
    const fs::path base = dossierNeuf();
    if (!monter(base)) GTEST_SKIP() << pourquoi_;
    // Un sous-dossier par cas : FUSE garde un instant ce qu'il a vu d'un nom,
    // et le fichier du cas d'avant a été remplacé par renommage.
    const struct {
        const char* nom;
        bool tenantParLeMontage, autreParLeMontage;
    } cas[] = {
        {"dossier puis montage", false, true}, {"montage puis dossier", true, false}, {"le même montage", true, true}};
    int n = 0;
    for (const auto& c : cas) {
        const std::string sous = "cas" + std::to_string(n++);
        const fs::path source = source_ / sous;
        fs::create_directories(source);
        fs::copy_file(gestion / "part2.don", source / "part2.don");
        const fs::path tenant = c.tenantParLeMontage ? montage_->point / sous : source;
        const fs::path autre = c.autreParLeMontage ? montage_->point / sous : source;
        const std::string avant = lire(source / "part2.don");
        Processus p = demarrer(tenant);
        ASSERT_TRUE(lireJusqua(p, menu)) << c.nom;
        const Resultat refuse = executer(autre, "1 1 Dubois Nice Droit\n");
        EXPECT_EQ(refuse.statut, 255) << c.nom;
        EXPECT_EQ(refuse.sortie, occupe) << c.nom;
        EXPECT_TRUE(contient(refuse.erreurs, "tenu par une autre exécution")) << c.nom << refuse.erreurs;
        EXPECT_TRUE(lire(source / "part2.don") == avant) << c.nom;
        const Resultat r = attendre(p, ajout);
        EXPECT_EQ(r.statut, 0) << c.nom << r.sortie << r.erreurs;
        EXPECT_TRUE(contient(lire(source / "part2.don"), "Brest\nArt\n")) << c.nom;
        EXPECT_EQ(contenuUneFoisRendu(source), "part2.don\n") << c.nom;
    }
}

// Le fichier a un second lien physique (il est réécrit sur place) ; deux
// ajouts lancés ensemble, un par chemin, tour après tour : chaque ajout
// rendu par un statut 0 est dans le fichier, qui se lit toujours.
TEST_P(AtraversFuse, DeuxAjoutsALaFoisParDeuxCheminsRienNeSePerd) {
    const fs::path base = dossierNeuf();
    if (!monter(base)) GTEST_SKIP() << pourquoi_;
    fs::copy_file(gestion / "part2.don", source_ / "part2.don");
    fs::create_hard_link(source_ / "part2.don", source_ / "lien.don");
    const fs::path chemins[2] = {source_, montage_->point};
    constexpr int TOURS = 150;
    // Refusée parce que l'autre tient le fichier. La taille et les dates que
    // FUSE garde un instant sont redemandées : une lecture ne s'arrête pas à
    // l'ancienne taille, et rien ne semble changé.
    const char* suffixes[2] = {"d", "m"};
    const std::vector<std::string> ajoutes = deuxAjoutsParTour(chemins, TOURS, suffixes);
    const std::string fin = lire(source_ / "part2.don");
    for (const std::string& v : ajoutes) EXPECT_TRUE(contient(fin, "\n" + v + "\nArt\n")) << v;
    EXPECT_GE(ajoutes.size(), static_cast<std::size_t>(TOURS));
    EXPECT_EQ(executer(montage_->point, "3\n").statut, 0);
    EXPECT_EQ(contenuUneFoisRendu(source_), "lien.don\npart2.don\n");
    RecordProperty("ajouts", static_cast<int>(ajoutes.size()));
    std::printf("%zu ajouts faits en %d tours\n", ajoutes.size(), TOURS);
}

INSTANTIATE_TEST_SUITE_P(Verrou, AtraversFuse,
                         testing::Values(CasFuse{"Bindfs", ""}, CasFuse{"BindfsQuiTransmetLesVerrous",
                                                                        "--multithreaded --enable-lock-forwarding"}));

// --- Qui ne peut que lire ne retient personne ---

// Un autre utilisateur, qui peut lire le fichier mais non l'écrire, y pose
// un verrou de lecture (lockf, puis un verrou OFD d'un octet) et le garde :
// l'ajout du propriétaire passe. Il ne peut pas non plus ouvrir le fichier
// verrou d'une exécution au menu pour le verrouiller.
TEST(Verrou, LeVerrouDeLectureDUnLecteurNeRetientPersonne) {
    if (!root()) GTEST_SKIP() << "il faut être root pour lancer un autre utilisateur";
    if (!present("setpriv") || !fs::exists("/usr/bin/python3")) GTEST_SKIP() << "setpriv ou /usr/bin/python3 absent";
    const fs::path d = dossierNeuf();
    if (!atteignablePar(AUTRE, AUTRE, {d})) GTEST_SKIP() << "l'utilisateur d'essai ne peut atteindre " << d;
    const std::string setpriv = "setpriv --reuid=" + std::to_string(AUTRE) + " --regid=" + std::to_string(AUTRE) +
                                " --clear-groups /usr/bin/python3 -c ";
    const struct {
        const char* nom;
        const char* verrou;  // en python, sur le descripteur fd ouvert en lecture
    } cas[] = {
        {"lockf", "fcntl.lockf(fd, fcntl.LOCK_SH)"},
        {"OFD, un octet", "fcntl.fcntl(fd, fcntl.F_OFD_SETLK, struct.pack('hhqqi', fcntl.F_RDLCK, 0, 0, 1, 0))"}};
    for (const auto& c : cas) {
        fs::copy_file(gestion / "part2.don", d / "part2.don", fs::copy_options::overwrite_existing);
        ASSERT_EQ(chmod((d / "part2.don").c_str(), 0644), 0);
        // Le lecteur y écrit quand son verrou est posé (il ne peut rien créer
        // dans le dossier).
        const fs::path pret = d / "pret";
        ecrire(pret, "");
        ASSERT_EQ(chmod(pret.c_str(), 0666), 0);
        const std::string script =
            "import fcntl, os, struct, time\n"
            "fd = os.open('part2.don', os.O_RDONLY)\n" +
            std::string(c.verrou) + "\nopen('" + pret.string() + "', 'a').write('x')\ntime.sleep(30)\n";
        ecrire(d / "lecteur.py", script);
        const pid_t lecteur = fork();
        ASSERT_GE(lecteur, 0);
        if (lecteur == 0) {
            if (chdir(d.c_str()) != 0) _exit(2);
            // setpriv, puis python, à la place de ce processus : le tuer tue
            // le lecteur, qui ne garde rien ouvert de l'essai après lui.
            const std::string uid = "--reuid=" + std::to_string(AUTRE), gid = "--regid=" + std::to_string(AUTRE);
            execlp("setpriv", "setpriv", uid.c_str(), gid.c_str(), "--clear-groups", "/usr/bin/python3", "-c",
                   script.c_str(), nullptr);
            _exit(3);
        }
        ASSERT_TRUE(attendreQue([&] { return !lire(pret).empty(); }))
            << c.nom << " : le verrou du lecteur n'est pas posé";

        const Resultat r = executer(d, ajout);
        EXPECT_EQ(r.statut, 0) << c.nom << r.sortie << r.erreurs;
        EXPECT_TRUE(contient(lire(d / "part2.don"), "Brest\nArt\n")) << c.nom;

        // Le fichier verrou d'une exécution au menu : le lecteur ne peut l'ouvrir.
        Processus p = demarrer(d);
        ASSERT_TRUE(lireJusqua(p, menu));
        ASSERT_TRUE(fs::exists(d / "part2.don.verrou"));
        EXPECT_NE(shell(d, setpriv + "\"import os; os.open('part2.don.verrou', os.O_RDONLY)\" 2>/dev/null"), 0)
            << c.nom << " : le lecteur a ouvert le fichier verrou";
        EXPECT_EQ(attendre(p, "3\n").statut, 0);

        kill(lecteur, SIGKILL);
        int etat = 0;
        waitpid(lecteur, &etat, 0);
        fs::remove(d / "lecteur.py");
        fs::remove(pret);
    }
}

// --- Un verrou abandonné ---

// Un fichier verrou au contenu de cette forme, d'une exécution de cette
// machine (processus et lancement donnés) ou d'une autre.
std::string contenuDeVerrou(const std::string& machine, const std::string& demarrage, long processus,
                            std::time_t depuis = 0) {
    return "candidatures\nmachine " + machine + "\ndemarrage " + demarrage +
           "\nespace pid:[1]\nfichier 0 0\nprocessus " + std::to_string(processus) +
           "\nlancement 1\nutilisateur 0 alice\ndepuis " + std::to_string(depuis) + "\nfin\n";
}

std::string cetteMachine() {
    char nom[256] = {};
    (void)gethostname(nom, sizeof nom - 1);
    return nom;
}

// L'heure du démarrage de la machine (btime de /proc/stat).
std::time_t demarrageDeLaMachine() {
    std::istringstream stat(lire("/proc/stat"));
    for (std::string ligne; std::getline(stat, ligne);)
        if (ligne.rfind("btime ", 0) == 0) return static_cast<std::time_t>(std::stoll(ligne.substr(6)));
    return 0;
}

// Laissé par une exécution tuée, ou vide depuis longtemps : repris, l'ajout
// fait, rien à côté ensuite. D'une autre machine, ou vide depuis un instant :
// refusé en disant qui le tient et comment s'en défaire.
TEST(Verrou, UnVerrouAbandonneEstReprisUnVerrouDAilleursEstDit) {
    const fs::path d = dossierNeuf();
    const struct {
        const char* nom;
        std::function<void()> poser;
        bool repris;
        const char* dit;  // ce que la sortie d'erreur dit du tenant, sans reprise
    } cas[] = {
        {"exécution tuée",
         [&] {
             Processus p = demarrer(d);
             ASSERT_TRUE(lireJusqua(p, menu));
             ASSERT_TRUE(fs::exists(d / "part2.don.verrou"));
             kill(p.pid, SIGKILL);
             attendre(p, "");
             ASSERT_TRUE(fs::exists(d / "part2.don.verrou")) << "la reprise n'est pas essayée";
         },
         true, ""},
        {"vide depuis une minute",
         [&] {
             ecrire(d / "part2.don.verrou", "");
             const utimbuf vieux{std::time(nullptr) - 60, std::time(nullptr) - 60};
             ASSERT_EQ(utime((d / "part2.don.verrou").c_str(), &vieux), 0);
         },
         true, ""},
        {"autre machine", [&] { ecrire(d / "part2.don.verrou", contenuDeVerrou("ailleurs", "0000", 4242)); }, false,
         "(alice sur ailleurs, processus 4242"},
        {"vide à l'instant", [&] { ecrire(d / "part2.don.verrou", ""); }, false, "effacez part2.don.verrou"},
        // Ce qu'une coupure de courant laisse : cette machine, un autre
        // démarrage, pris avant celui-ci.
        {"d'avant ce démarrage",
         [&] {
             ecrire(d / "part2.don.verrou", contenuDeVerrou(cetteMachine(), "00000000-0000-0000-0000-000000000000",
                                                            4242, demarrageDeLaMachine() - 60));
         },
         true, ""},
        // Le même nom, un autre démarrage, pris depuis : une autre machine
        // du même nom (un clone), peut-être vivante.
        {"d'un clone",
         [&] {
             ecrire(d / "part2.don.verrou", contenuDeVerrou(cetteMachine(), "00000000-0000-0000-0000-000000000000",
                                                            4242, std::time(nullptr) - 5));
         },
         false, "processus 4242"},
    };
    for (const auto& c : cas) {
        fs::remove_all(d);
        fs::create_directories(d);
        fs::copy_file(gestion / "part2.don", d / "part2.don");
        const std::string avant = lire(d / "part2.don");
        c.poser();
        const Resultat r = executer(d, ajout);
        if (c.repris) {
            EXPECT_EQ(r.statut, 0) << c.nom << r.sortie << r.erreurs;
            EXPECT_TRUE(contient(lire(d / "part2.don"), "Brest\nArt\n")) << c.nom;
            EXPECT_EQ(contenuDuDossier(d), "part2.don\n") << c.nom;
            continue;
        }
        EXPECT_EQ(r.statut, 255) << c.nom;
        EXPECT_EQ(r.sortie, occupe) << c.nom;
        EXPECT_TRUE(contient(r.erreurs, c.dit)) << c.nom << " : " << r.erreurs;
        EXPECT_TRUE(contient(r.erreurs, "effacez part2.don.verrou")) << c.nom << " : " << r.erreurs;
        EXPECT_TRUE(lire(d / "part2.don") == avant) << c.nom;
        // Effacé comme le message le dit, le fichier est libre.
        fs::remove(d / "part2.don.verrou");
        EXPECT_EQ(executer(d, ajout).statut, 0) << c.nom;
    }
}

// Le nom du fichier verrou pris par un lien symbolique, un dossier ou un
// tube : rien n'est écrit, le message nomme ce qui est là, où, et comment
// l'ôter ; il n'y est pas touché.
TEST(Verrou, UnNomDeVerrouPrisParAutreChoseEstNomme) {
    const struct {
        const char* nom;
        std::function<void(const fs::path&)> poser;
        const char* sorte;
    } cas[] = {
        {"lien", [](const fs::path& v) { fs::create_symlink("/etc/passwd", v); }, "un lien symbolique"},
        {"dossier", [](const fs::path& v) { fs::create_directory(v); }, "un dossier"},
        {"tube", [](const fs::path& v) { ASSERT_EQ(mkfifo(v.c_str(), 0600), 0); }, "un tube nommé"},
    };
    for (const auto& c : cas) {
        const fs::path d = dossierNeuf();
        fs::copy_file(gestion / "part2.don", d / "part2.don");
        const std::string avant = lire(d / "part2.don");
        const fs::path verrou = fs::canonical(d) / "part2.don.verrou";
        c.poser(verrou);
        const Resultat r = executer(d, ajout);
        EXPECT_EQ(r.statut, 255) << c.nom;
        EXPECT_TRUE(contient(r.erreurs, "son fichier verrou " + verrou.string() + " est " + c.sorte))
            << c.nom << " : " << r.erreurs;
        EXPECT_TRUE(contient(r.erreurs, "(rm -r -- '" + verrou.string() + "')")) << c.nom << " : " << r.erreurs;
        Lancement l;
        l.arguments = {"bureau"};
        const Resultat auBureau = executer(d, "5\nnotes 1 2 3 4\n", l);
        EXPECT_EQ(auBureau.statut, 255) << c.nom;
        EXPECT_TRUE(contient(auBureau.erreurs, "son fichier verrou " + verrou.string())) << auBureau.erreurs;
        EXPECT_TRUE(lire(d / "part2.don") == avant) << c.nom;
        EXPECT_TRUE(fs::exists(fs::symlink_status(verrou))) << c.nom;
        EXPECT_EQ(shell(d, "rm -r -- '" + verrou.string() + "'"), 0);
        EXPECT_EQ(executer(d, ajout).statut, 0) << c.nom;
    }
}

// Le premier nombre de /proc/PID/syscall : l'appel système où le processus
// est arrêté (257 openat, 230 clock_nanosleep sur x86-64), ou -1.
long appelEnCours(pid_t pid) {
    try {
        const std::string t = lire("/proc/" + std::to_string(pid) + "/syscall");
        return t.empty() || t[0] < '0' || t[0] > '9' ? -1 : std::stol(t);
    } catch (...) {
        return -1;
    }
}

// Le processus pid tient le fichier de données ouvert en écriture.
bool ouvertEnEcriture(pid_t pid, const fs::path& donnees) {
    std::error_code e;
    const std::string dossier = "/proc/" + std::to_string(pid);
    for (const auto& fd : fs::directory_iterator(dossier + "/fd", e)) {
        if (fs::read_symlink(fd.path(), e) != fs::canonical(donnees)) continue;
        const std::string info = lire(dossier + "/fdinfo/" + fd.path().filename().string());
        const std::size_t drapeaux = info.find("flags:");
        if (drapeaux != std::string::npos &&
            (std::stoul(info.substr(drapeaux + 6), nullptr, 8) & O_ACCMODE) == O_WRONLY)
            return true;
    }
    return false;
}

// Une session du bureau a ouvert le fichier avant qu'un éditeur ne le
// remplace ; strace la tient dix secondes à la création du fichier verrou.
// Entre-temps, une exécution du dialogue prend le nouveau fichier et son
// verrou. La session, qui trouve ce verrou d'un autre fichier que le sien,
// ne l'efface pas : elle attend. Le dialogue enregistre (son verrou
// intact), puis la session fait son changement sur le fichier relu. Rien
// n'est perdu, rien n'est laissé à côté.
TEST(Verrou, UnVerrouDUnAutreFichierNEstPasEfface) {
    if (!present("strace")) GTEST_SKIP() << "strace absent";
#if !defined(__x86_64__)
    GTEST_SKIP() << "les numéros d'appels système lus ici sont ceux de x86-64";
#endif
    const fs::path d = dossierNeuf();
    fs::copy_file(gestion / "part2.don", d / "part2.don");
    Lancement l;
    l.arguments = {"bureau", "--attente", "120"};
    l.devant = sousStrace("openat", "");
    l.devant.insert(l.devant.end() - 2, {"-P", "part2.don.verrou"});
    l.devant.insert(l.devant.end(), {"-e", "inject=openat:delay_enter=10000000:when=1"});
    Processus session = demarrer(d, l);
    const std::string lignes = "5\nnotes 1 2 3 4\n";
    ASSERT_EQ(write(session.entree, lignes.data(), lignes.size()), static_cast<ssize_t>(lignes.size()));
    pid_t programme = 0;
    const bool retenue = attendreQue(
        [&] {
            programme = enfantDe(session.pid);
            return programme > 0 && ouvertEnEcriture(programme, d / "part2.don") && appelEnCours(programme) == 257;
        },
        60);
    if (!retenue) {
        (void)kill(session.pid, SIGKILL);
        (void)attendre(session, "");
        GTEST_SKIP() << "strace n'a pas pu retenir la session à la création du fichier verrou";
    }
    // L'éditeur remplace le fichier ; le dialogue prend le nouveau.
    ecrire(d / "copie", lire(d / "part2.don"));
    fs::rename(d / "copie", d / "part2.don");
    Processus dialogue = demarrer(d);
    ASSERT_TRUE(lireJusqua(dialogue, menu));
    const std::string verrouDuDialogue = lire(d / "part2.don.verrou");
    // La session a regardé ce verrou et attend entre deux regards.
    ASSERT_TRUE(attendreQue([&] { return appelEnCours(programme) == 230; }, 60)) << appelEnCours(programme);
    EXPECT_EQ(lire(d / "part2.don.verrou"), verrouDuDialogue);
    const Resultat r = attendre(dialogue, "1\n1\nDubois\nNice\nDroit\n");
    EXPECT_EQ(r.statut, 0) << r.sortie << r.erreurs;
    const Resultat s = attendre(session, "");
    EXPECT_EQ(s.statut, 0) << s.erreurs;
    EXPECT_EQ(s.sortie, "5 Petit Hugo : notes 1.00 2.00 3.00 4.00\n");
    const std::string f = lire(d / "part2.don");
    EXPECT_TRUE(contient(f, "Nice\nDroit\n")) << f;
    EXPECT_TRUE(contient(f, "Petit\nHugo\n1.00\t 2.00\t 3.00\t 4.00\n")) << f;
    EXPECT_EQ(contenuDuDossier(d), "part2.don\n");
}

// --- Un lecteur et une réécriture lente ---

// Une réécriture sur place (le fichier a un second lien) dont la
// synchronisation dure deux secondes (strace la retarde) ; exporter, lancé
// pendant qu'elle est en cours, l'attend, puis écrit l'export entier du
// nouveau contenu.
TEST(Lecteurs, AttendentLaFinDUneReecritureLente) {
    if (!present("strace")) GTEST_SKIP() << "strace absent";
    const fs::path d = dossierNeuf();
    fs::copy_file(gestion / "part2.don", d / "part2.don");
    fs::create_hard_link(d / "part2.don", d / "lien.don");
    Lancement lent;
    lent.devant = sousStrace("fsync", "delay_enter=2000000");
    Processus p = demarrer(d, lent);
    ASSERT_EQ(write(p.entree, ajout.data(), ajout.size()), static_cast<ssize_t>(ajout.size()));
    (void)close(p.entree);
    p.entree = -1;
    // La réécriture est en cours quand l'octet qu'elle verrouille l'est.
    const int fd = open((d / "part2.don").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const auto enCours = [&] {
        struct flock l {};
        l.l_type = F_RDLCK;
        l.l_whence = SEEK_SET;
        l.l_start = off_t{1} << 62;
        l.l_len = 1;
        return fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
    };
    if (!attendreQue(enCours, 60)) {
        (void)close(fd);
        const Resultat r = attendre(p, "");
        GTEST_SKIP() << "strace n'a pas pu lancer le programme ici, ou la réécriture n'a pas été vue : " << r.statut
                     << r.erreurs;
    }
    Lancement exporter;
    exporter.arguments = {"exporter", "--format", "csv"};
    const Resultat e = executer(d, "", exporter);
    const bool encoreEnCours = enCours();
    (void)close(fd);
    const Resultat r = attendre(p, "");
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(e.statut, 0) << e.erreurs;
    EXPECT_FALSE(encoreEnCours) << "exporter a fini pendant la réécriture";
    EXPECT_EQ(e.sortie, executer(d, "", exporter).sortie);
    EXPECT_TRUE(contient(e.sortie, "Brest,Art")) << e.sortie;
}

// --- Rien à côté, chaque synchronisation vérifiée ---

// Un dossier en ajout seul (chattr +a) ou immuable, sur une image ext4 en
// boucle : l'ajout est fait sur place, et rien n'est laissé à côté du
// fichier, ni nouveau fichier ni fichier verrou.
TEST(Dossier, EnAjoutSeulOuImmuableRienNEstLaisseACote) {
    if (!root()) GTEST_SKIP() << "il faut être root pour monter une image et poser chattr";
    Monte m(dossierNeuf() / "ext4");
    monterImage(m, "mkfs.ext4 -q -F", 16);
    if (!m.pourquoi.empty()) GTEST_SKIP() << "montage impossible ici : " << m.pourquoi;
    for (const char* attribut : {"+a", "+i"}) {
        const fs::path d = m.point / (std::string("dossier") + attribut[1]);
        fs::create_directories(d);
        fs::copy_file(gestion / "part2.don", d / "part2.don");
        const ino_t avant = inoeud(d / "part2.don");
        std::string pourquoi;
        ASSERT_TRUE(commande(std::string("chattr ") + attribut + " " + d.string(), pourquoi)) << pourquoi;
        const Resultat r = executer(d, ajout);
        const std::string laisse = contenuDuDossier(d);
        ASSERT_TRUE(commande(std::string("chattr -") + (attribut + 1) + " " + d.string(), pourquoi)) << pourquoi;
        EXPECT_EQ(r.statut, 0) << attribut << r.sortie << r.erreurs;
        EXPECT_TRUE(contient(lire(d / "part2.don"), "Brest\nArt\n")) << attribut;
        EXPECT_EQ(inoeud(d / "part2.don"), avant) << attribut;
        EXPECT_EQ(laisse, "part2.don\n") << attribut;
    }
}

// La synchronisation du dossier après le renommage échoue (EIO injectée par
// strace sur le second fsync, le premier étant celui du nouveau fichier) :
// le changement est en place, l'échec est dit, le statut est 4.
TEST(Dossier, UneSynchronisationRateeDuDossierSeDit) {
    if (!present("strace")) GTEST_SKIP() << "strace absent";
    const fs::path d = dossierNeuf();
    fs::copy_file(gestion / "part2.don", d / "part2.don");
    Lancement panne;
    panne.devant = sousStrace("fsync", "error=EIO:when=2");
    const Resultat r = executer(d, ajout, panne);
    if (r.statut == 0 && !contient(lire(d / "part2.don"), "Brest\nArt\n"))
        GTEST_SKIP() << "strace n'a pas pu lancer le programme ici : " << r.erreurs;
    EXPECT_EQ(r.statut, 4) << r.sortie << r.erreurs;
    EXPECT_TRUE(contient(r.erreurs, "son dossier n'a pas pu être synchronisé")) << r.erreurs;
    EXPECT_TRUE(contient(r.erreurs, "erreur d'entrée-sortie")) << r.erreurs;
    EXPECT_TRUE(contient(lire(d / "part2.don"), "Brest\nArt\n"));
    EXPECT_EQ(contenuDuDossier(d), "part2.don\n");
}

// --- La sortie n'est jamais le fichier de données ---

TEST(Sortie, JamaisDansLeFichierDeDonnees) {
    const std::string programme = std::string("'") + PROGRAMME + "'";
    const struct {
        const char* ligne;
        int statut;
        bool ditPourquoi;  // sur la sortie d'erreur (qui n'est pas le fichier)
    } cas[] = {
        {"exporter >> part2.don", 3, true},
        {"exporter --format csv > /dev/null 2>> part2.don", 3, false},
        {"chercher a >> part2.don", 3, true},
        {"< /dev/null >> part2.don", 255, true},
        {"<<< '1 1 Dubois Brest Art' >> part2.don", 255, true},
        {"<<< '1 1 Dubois Brest Art' 1<> part2.don", 255, true},
        {"<<< '1 1 Dubois Brest Art' 2>> part2.don", 255, false},
    };
    for (const auto& c : cas) {
        const fs::path d = dossierNeuf();
        // Un fichier qui n'est pas sous la forme que le programme écrit : il
        // serait réécrit.
        ecrire(d / "part2.don", lire(gestion / "part2.don") + "\n");
        const std::string avant = lire(d / "part2.don");
        // La sortie d'erreur d'abord dans erreurs.txt : une redirection de la
        // ligne passe après.
        const int statut = shell(d, programme + " 2> erreurs.txt " + c.ligne);
        EXPECT_EQ(statut, c.statut) << c.ligne;
        EXPECT_TRUE(lire(d / "part2.don") == avant) << c.ligne;
        const std::string erreurs = lire(d / "erreurs.txt");
        if (c.ditPourquoi) {
            EXPECT_TRUE(contient(erreurs, "la sortie va dans part2.don")) << c.ligne << erreurs;
        }
        EXPECT_EQ(contenuDuDossier(d), "erreurs.txt\npart2.don\n") << c.ligne;
    }
}

// --- Les descripteurs standard fermés ---

// Lancé sortie standard et sortie d'erreur fermées, le programme les a sur
// /dev/null et le fichier de données plus loin ; lancé entrée fermée, il
// lit une entrée vide (la fin de l'entrée au menu), jamais le fichier.
TEST(Descripteurs, FermesAuLancementIlsNeDeviennentPasLeFichier) {
    const fs::path d = dossierNeuf();
    fs::copy_file(gestion / "part2.don", d / "part2.don");
    Lancement sansSorties;
    sansSorties.fermes = {1, 2};
    Processus p = demarrer(d, sansSorties);
    ASSERT_TRUE(attendreQue([&] { return fs::exists(d / "part2.don.verrou"); }, 60));
    const fs::path fds = "/proc/" + std::to_string(p.pid) + "/fd";
    ASSERT_TRUE(attendreQue([&] {
        std::error_code e;
        return fs::read_symlink(fds / "1", e) == "/dev/null" && fs::read_symlink(fds / "2", e) == "/dev/null";
    })) << "les sorties fermées ne sont pas sur /dev/null";
    std::error_code e;
    for (const auto& fd : fs::directory_iterator(fds, e)) {
        const std::string cible = fs::read_symlink(fd.path(), e).string();
        if (contient(cible, "part2.don")) {
            EXPECT_GT(std::stoi(fd.path().filename()), 2) << cible;
        }
    }
    EXPECT_EQ(attendre(p, ajout).statut, 0);
    EXPECT_TRUE(contient(lire(d / "part2.don"), "Brest\nArt\n"));

    // Les trois fermés, sous strace qui note chaque ouverture : ni le
    // dossier, ni le fichier de données, ni son fichier verrou ne reçoivent
    // le numéro 0, 1 ou 2. Le fichier n'est pas sous la forme que le
    // programme écrit : il est réécrit.
    if (!present("strace")) {
        std::printf("strace absent : l'exécution aux trois descripteurs fermés n'est pas vue\n");
        return;
    }
    ecrire(d / "part2.don", lire(gestion / "part2.don") + "\n");
    const fs::path journal = d.parent_path() / (d.filename().string() + ".strace");
    Lancement sansRien;
    sansRien.fermes = {0, 1, 2};
    sansRien.devant = sousStrace("openat,open", "", journal.string());
    const Resultat r = executer(d, "", sansRien);
    EXPECT_EQ(r.statut, 0);
    const std::string ouvertures = lire(journal);
    int vues = 0;
    std::istringstream lignes(ouvertures);
    for (std::string l; std::getline(lignes, l);) {
        if (!contient(l, "\"part2.don") && !contient(l, "\".\"")) continue;
        ++vues;
        const std::size_t egal = l.rfind("= ");
        ASSERT_NE(egal, std::string::npos) << l;
        EXPECT_GT(std::stoi(l.substr(egal + 2)), 2) << l;
    }
    EXPECT_GE(vues, 3) << ouvertures;
    // Réécrit sous la forme du programme, et rien d'autre dedans : une
    // exécution de plus n'y change aucun octet.
    const std::string reecrit = lire(d / "part2.don");
    EXPECT_NE(reecrit, lire(gestion / "part2.don") + "\n");
    EXPECT_EQ(executer(d, "3\n").statut, 0);
    EXPECT_EQ(lire(d / "part2.don"), reecrit);
    fs::remove(journal);
}

}  // namespace
