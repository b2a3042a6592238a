// SPDX-License-Identifier: GPL-3.0-or-later
#include "execution.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// Les essais tournent en parallèle : chacun a son dossier, au nom de l'essai.
fs::path dossierDe(const testing::TestInfo& essai) {
    // Parameterised tests carry slashes in their names: suite "A/B" with test "C/0" gives
    // "A_B.C_0", a single folder name under ESSAIS.
    std::string complet = std::string(essai.test_suite_name()) + "." + essai.name();
    for (char& c : complet)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_') c = '_';
    return fs::path(ESSAIS) / complet;
}

// Un essai réussi (ou sauté) efface son dossier à sa fin ; un essai manqué
// le garde pour qu'on y regarde, et dit où.
class NettoyageDesDossiers : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& essai) override {
        const fs::path d = dossierDe(essai);
        std::error_code e;
        // A test that never asked for a folder has none to clean. The error_code overloads keep a
        // disk error from throwing inside the listener.
        if (!fs::exists(d, e)) return;
        if (essai.result()->Failed())
            std::printf("Le dossier de l'essai est gardé : %s\n", d.c_str());
        else
            fs::remove_all(d, e);
    }
};

// Only the initialiser's side effect matters: the listener is registered during static
// initialisation, before any test runs. GoogleTest takes ownership of it, hence no delete.
const bool nettoyageInscrit = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new NettoyageDesDossiers);
    return true;
}();

}  // namespace

// Call it only from a running test: outside one, current_test_info() is null. A second call in the
// same test, dossierAvecLeFichier included, wipes what the first folder held.
fs::path dossierNeuf() {
    const fs::path d = dossierDe(*testing::UnitTest::GetInstance()->current_test_info());
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

fs::path dossierAvecLeFichier(const std::string& contenu) {
    const fs::path d = dossierNeuf();
    ecrire(d / "part2.don", contenu);
    return d;
}

std::string lire(const fs::path& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    if (!f) throw std::runtime_error("lecture impossible : " + chemin.string());
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void ecrire(const fs::path& chemin, const std::string& contenu) {
    std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
    f << contenu;
    // One check covers the open, the write and the flush, since a failed open already leaves the
    // stream in error. Without the flush, a full disk would show only in the destructor, which
    // reports nothing.
    if (!f.flush()) throw std::runtime_error("écriture impossible : " + chemin.string());
}

// The set gives a stable order, which directory_iterator does not promise. Subfolders are listed
// by name but not entered.
std::string contenuDuDossier(const fs::path& dossier) {
    std::set<std::string> noms;
    for (const auto& e : fs::directory_iterator(dossier)) noms.insert(e.path().filename().string());
    std::string s;
    for (const auto& n : noms) s += n + "\n";
    return s;
}

Processus demarrer(const fs::path& dossier, const Lancement& comment) {
    // Un programme qui se termine sans tout lire ne doit pas tuer l'essai
    // qui lui écrit encore.
    std::signal(SIGPIPE, SIG_IGN);
    // La sortie passe par un tube, que la limite de taille de fichier ne
    // touche pas ; le dossier de travail ne contient que ce que le programme
    // y laisse.
    int entree[2], sortie[2], erreurs[2];
    // The copies made by dup2 lose O_CLOEXEC, so the program keeps just those. If it inherited
    // entree[1], it would hold its own input open and never see its end.
    if (pipe2(entree, O_CLOEXEC) != 0 || pipe2(sortie, O_CLOEXEC) != 0 || pipe2(erreurs, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        // The child leaves through _exit, so it neither flushes stdio buffers copied from the test
        // nor runs its exit handlers. Codes 120 to 124 tell which preparation step failed and come
        // back as statut.
        if (dup2(entree[0], 0) < 0 || dup2(sortie[1], 1) < 0 || dup2(erreurs[1], 2) < 0 || chdir(dossier.c_str()) != 0)
            _exit(120);
        if (comment.sortieVers) {
            // Opened after chdir, so a relative path starts from dossier. Without O_CREAT, the
            // file must already exist.
            const int fd = open(comment.sortieVers->c_str(), O_WRONLY);
            if (fd < 0 || dup2(fd, 1) < 0) _exit(120);
        }
        if (comment.limiteFichier) {
            rlimit r{*comment.limiteFichier, *comment.limiteFichier};
            if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(121);
        }
        if (comment.limiteMemoire) {
            rlimit r{*comment.limiteMemoire, *comment.limiteMemoire};
            if (setrlimit(RLIMIT_AS, &r) != 0) _exit(121);
        }
        // Set after sortieVers is opened: under a limit of 3, that open would fail, numbers 0 to 2
        // being taken. Descriptors already open stay usable.
        if (comment.limiteDescripteurs) {
            rlimit r{*comment.limiteDescripteurs, *comment.limiteDescripteurs};
            if (setrlimit(RLIMIT_NOFILE, &r) != 0) _exit(121);
        }
        // Un arrêt par Ctrl-\ ou SIGXCPU ne laisse pas de fichier core dans
        // le dossier d'essai.
        {
            rlimit r{0, 0};
            if (setrlimit(RLIMIT_CORE, &r) != 0) _exit(121);
        }
        if (comment.limiteProcessus) {
            rlimit r{*comment.limiteProcessus, *comment.limiteProcessus};
            if (setrlimit(RLIMIT_NPROC, &r) != 0) _exit(121);
        }
        if (comment.utilisateur) {
            // Groups change before the user, because setuid gives up the root rights that
            // setgroups and setgid need. An empty autresGroupes drops the supplementary groups
            // inherited from root.
            if (setgroups(comment.autresGroupes.size(), comment.autresGroupes.data()) != 0 ||
                setgid(comment.groupe) != 0 || setuid(*comment.utilisateur) != 0)
                _exit(123);
        }
        (void)unsetenv("CANDIDATURES_FICHIER");
        // Applied after the unsetenv, so a test can still supply its own CANDIDATURES_FICHIER.
        for (const auto& [nom, valeur] : comment.environnement)
            if (setenv(nom.c_str(), valeur.c_str(), 1) != 0) _exit(124);
        // Ignored signals stay ignored across exec, whereas handlers would be reset. SIGPIPE,
        // ignored in the parent, reaches the program the same way.
        for (int s : comment.signauxIgnores) std::signal(s, SIG_IGN);
        // Une exécution qui ne se termine pas échoue au lieu de bloquer les essais.
        alarm(120);
        // The pointers borrow the strings of comment, which live until exec. With devant
        // {"strace", "-f"} and arguments {"x"}, the command is strace -f PROGRAMME x.
        std::vector<char*> argv;
        for (const std::string& a : comment.devant) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(const_cast<char*>(PROGRAMME));
        for (const std::string& a : comment.arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Closed last: had 0 been freed earlier, the open for sortieVers would have taken that
        // number.
        for (int fd : comment.fermes) (void)close(fd);
        if (comment.devant.empty())
            execv(PROGRAMME, argv.data());
        else
            execvp(argv[0], argv.data());
        _exit(122);
    }
    (void)close(entree[0]);
    (void)close(sortie[1]);
    (void)close(erreurs[1]);
    if (comment.sortieVers) {
        (void)close(sortie[0]);
        sortie[0] = -1;
    }
    return {pid, entree[1], sortie[0], erreurs[0], ""};
}

Processus demarrer(const fs::path& dossier, std::optional<rlim_t> limiteFichier, std::optional<rlim_t> limiteMemoire) {
    Lancement comment;
    comment.limiteFichier = limiteFichier;
    comment.limiteMemoire = limiteMemoire;
    return demarrer(dossier, comment);
}

// The search covers everything accumulated in p.lu, so a text split between two reads is found,
// and one already read succeeds at once.
bool lireJusqua(Processus& p, const std::string& texte, int secondes) {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(secondes);
    while (p.lu.find(texte) == std::string::npos) {
        const auto reste =
            std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
        pollfd pf{p.sortie, POLLIN, 0};
        // The remaining time is recomputed at each turn, so output arriving in small pieces does
        // not push the deadline back.
        if (reste.count() <= 0 || poll(&pf, 1, static_cast<int>(reste.count())) <= 0) return false;
        char bloc[4096];
        const ssize_t n = read(p.sortie, bloc, sizeof bloc);
        if (n <= 0) return p.lu.find(texte) != std::string::npos;
        p.lu.append(bloc, static_cast<std::size_t>(n));
    }
    return true;
}

Resultat attendre(Processus& p, const std::string& entree) {
    // L'entrée des essais est courte : elle tient dans le tube sans attendre
    // que le programme la lise.
    for (std::size_t ecrit = 0; ecrit < entree.size();) {
        const ssize_t n = write(p.entree, entree.data() + ecrit, entree.size() - ecrit);
        if (n < 0 && errno == EINTR) continue;
        // Typically EPIPE, when the program ended without reading everything: the rest of the
        // input is dropped and its result is still collected.
        if (n <= 0) break;
        ecrit += static_cast<std::size_t>(n);
    }
    (void)close(p.entree);
    Resultat r;
    // Starts from what lireJusqua consumed, so sortie holds the whole output. Afterwards p is
    // spent: its descriptors are closed and its process reaped.
    r.sortie = std::move(p.lu);
    const auto toutLire = [](int fd, std::string& dans) {
        char bloc[1 << 16];
        for (ssize_t n; fd >= 0 && (n = read(fd, bloc, sizeof bloc)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            dans.append(bloc, static_cast<std::size_t>(n));
        }
        if (fd >= 0) (void)close(fd);
    };
    // Read before waiting: a program blocked on a full pipe would never end. A sortie of -1 is
    // skipped.
    toutLire(p.sortie, r.sortie);
    toutLire(p.erreurs, r.erreurs);
    int etat = 0;
    rusage ressources{};
    while (wait4(p.pid, &etat, 0, &ressources) < 0 && errno == EINTR) {
    }
    r.memoireMax = ressources.ru_maxrss;
    // An exit code of 3 gives 3; a program killed by the alarm (SIGALRM, 14) gives 142.
    r.statut = WIFEXITED(etat) ? WEXITSTATUS(etat) : 128 + WTERMSIG(etat);
    return r;
}

Resultat executer(const fs::path& dossier, const std::string& entree, const Lancement& comment) {
    Processus p = demarrer(dossier, comment);
    return attendre(p, entree);
}

Resultat executer(const fs::path& dossier, const std::string& entree, std::optional<rlim_t> limiteFichier) {
    Processus p = demarrer(dossier, limiteFichier);
    return attendre(p, entree);
}

Resultat executerAvecMemoire(const fs::path& dossier, const std::string& entree, rlim_t limiteMemoire) {
    Processus p = demarrer(dossier, std::nullopt, limiteMemoire);
    return attendre(p, entree);
}

bool attendreQue(const std::function<bool()>& condition, int secondes) {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(secondes);
    // The condition is tested before the clock, so it is evaluated at least once, even with
    // secondes at 0.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limite) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool sauvegardeEnCours(pid_t pid) {
    std::error_code e;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", e)) {
        const std::string cible = fs::read_symlink(fd.path(), e).string();
        // Linux shows an unnamed file as "/dossier/#4711 (deleted)". Both marks are required,
        // since an ordinary file that was deleted while open also ends in "(deleted)".
        if (cible.find("/#") != std::string::npos && cible.find("(deleted)") != std::string::npos) return true;
    }
    return false;
}
