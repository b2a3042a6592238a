#include "execution.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

fs::path dossierNeuf() {
    // Les essais tournent en parallèle : chacun a son dossier, au nom de l'essai.
    const testing::TestInfo* essai = testing::UnitTest::GetInstance()->current_test_info();
    std::string complet = std::string(essai->test_suite_name()) + "." + essai->name();
    for (char& c : complet)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_') c = '_';
    fs::path d = fs::path(ESSAIS) / complet;
    fs::remove_all(d);
    fs::create_directories(d);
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
    if (!f.flush()) throw std::runtime_error("écriture impossible : " + chemin.string());
}

std::string contenuDuDossier(const fs::path& dossier) {
    std::set<std::string> noms;
    for (const auto& e : fs::directory_iterator(dossier)) noms.insert(e.path().filename().string());
    std::string s;
    for (const auto& n : noms) s += n + "\n";
    return s;
}

Resultat executer(const fs::path& dossier, const std::string& entree,
                  std::optional<rlim_t> limiteFichier) {
    // L'entrée reste hors du dossier de travail, qui ne doit contenir que ce
    // que le programme y laisse ; la sortie passe par un tube, que la limite
    // de taille de fichier ne touche pas.
    const fs::path fichierEntree = dossier.string() + ".entree";
    ecrire(fichierEntree, entree);
    int tube[2];
    if (pipe(tube) != 0) throw std::runtime_error("pipe");

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        close(tube[0]);
        int in = open(fichierEntree.c_str(), O_RDONLY);
        if (in < 0 || dup2(in, 0) < 0 || dup2(tube[1], 1) < 0 || chdir(dossier.c_str()) != 0)
            _exit(120);
        if (limiteFichier) {
            rlimit r{*limiteFichier, *limiteFichier};
            if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(121);
        }
        // Une exécution qui ne se termine pas échoue au lieu de bloquer les essais.
        alarm(120);
        execl(PROGRAMME, PROGRAMME, static_cast<char*>(nullptr));
        _exit(122);
    }
    close(tube[1]);
    Resultat r;
    char bloc[1 << 16];
    for (ssize_t n; (n = read(tube[0], bloc, sizeof bloc)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        r.sortie.append(bloc, static_cast<std::size_t>(n));
    }
    close(tube[0]);
    int etat = 0;
    while (waitpid(pid, &etat, 0) < 0 && errno == EINTR) {
    }
    r.statut = WIFEXITED(etat) ? WEXITSTATUS(etat) : 128 + WTERMSIG(etat);
    return r;
}
