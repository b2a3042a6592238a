// SPDX-License-Identifier: GPL-3.0-or-later
// Aucun processus lancé par un essai ne lui survit. Le processus des essais
// recueille tout ce qui descend de lui (PR_SET_CHILD_SUBREAPER) : un serveur
// tmux qui se détache, le pager d'un programme arrêté, un shell resté dans
// une boucle lui reviennent au lieu de passer à init. À la fin, il attend
// qu'ils finissent ; ce qui vit encore après le délai est nommé, tué, et fait
// échouer l'essai.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Le père et l'état d'un processus, lus dans /proc/PID/stat (le nom, entre
// parenthèses, peut contenir des blancs : on lit après la dernière).
bool pereEtEtat(const std::string& pid, pid_t& pere, char& etat) {
    std::ifstream f("/proc/" + pid + "/stat");
    std::string ligne;
    if (!std::getline(f, ligne)) return false;
    const std::size_t fin = ligne.rfind(')');
    if (fin == std::string::npos) return false;
    std::istringstream reste(ligne.substr(fin + 1));
    return static_cast<bool>(reste >> etat >> pere);
}

std::string ligneDeCommande(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    for (char& c : s)
        if (c == '\0') c = ' ';
    return s;
}

// Les fils vivants de ce processus, après avoir recueilli ceux qui sont finis.
std::vector<pid_t> filsVivants() {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    std::vector<pid_t> vivants;
    std::error_code e;
    for (const auto& entree : std::filesystem::directory_iterator("/proc", e)) {
        const std::string nom = entree.path().filename();
        if (nom.find_first_not_of("0123456789") != std::string::npos) continue;
        pid_t pere = 0;
        char etat = '?';
        if (pereEtEtat(nom, pere, etat) && pere == getpid() && etat != 'Z') vivants.push_back(std::stoi(nom));
    }
    return vivants;
}

class AucunSurvivant : public testing::Environment {
    void SetUp() override {
        if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) std::perror("prctl(PR_SET_CHILD_SUBREAPER)");
    }
    void TearDown() override {
        // Le délai est large : sur une machine chargée, un serveur tmux
        // arrêté ou un shell qui a reçu SIGHUP peut mettre du temps à finir.
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::vector<pid_t> vivants = filsVivants();
        while (!vivants.empty() && std::chrono::steady_clock::now() < limite) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            vivants = filsVivants();
        }
        std::string survivants;
        std::set<pid_t> nommes;
        // Tués, leurs propres fils nous reviennent : jusqu'à ce qu'il n'y ait
        // plus personne.
        for (int tour = 0; !vivants.empty() && tour < 1000; ++tour) {
            for (const pid_t pid : vivants) {
                pid_t pere = 0;
                char etat = '?';
                (void)pereEtEtat(std::to_string(pid), pere, etat);
                if (nommes.insert(pid).second)
                    survivants += "  " + std::to_string(pid) + " (" + etat + ") " + ligneDeCommande(pid) + "\n";
                (void)kill(pid, SIGKILL);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            vivants = filsVivants();
        }
        if (!survivants.empty()) ADD_FAILURE() << "des processus lancés par l'essai lui survivaient :\n" << survivants;
    }
};

const bool inscrit = [] {
    testing::AddGlobalTestEnvironment(new AucunSurvivant);
    return true;
}();

}  // namespace
