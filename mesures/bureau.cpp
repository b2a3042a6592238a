// SPDX-License-Identifier: GPL-3.0-or-later
#include "bureau.h"
#include "sortie_lue.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace fs = std::filesystem;
using Horloge = std::chrono::steady_clock;

namespace {

// Le collègue : un autre fichier, entier, mis à la place d'un coup.
void remplacer(const fs::path& essai, const fs::path& original) {
    const fs::path temporaire = essai / "collegue.tmp";
    fs::copy_file(original, temporaire, fs::copy_options::overwrite_existing);
    // The temporary sits in the same directory, so the rename replaces part2.don in one step: a
    // reader opens either the old file or the new one, whole.
    fs::rename(temporaire, essai / "part2.don");
}

// La dernière ligne de l'aide du bureau.
constexpr const char* FIN_DE_L_AIDE = "rien le dit, et rien n'est enregistré.\n";

}  // namespace

SessionMesuree mesurerUneSession(const char* programme, const fs::path& essai, const fs::path& original,
                                 const std::string& numero, int tours) {
    fs::create_directories(essai);
    fs::copy_file(original, essai / "part2.don", fs::copy_options::overwrite_existing);
    int entree[2], sortie[2];
    // Close-on-exec keeps the parent's pipe ends out of the program; if it inherited the write end
    // of its own input, it would never see end of file. The dup2 copies on 0 and 1 stay open
    // across exec.
    if (pipe2(entree, O_CLOEXEC) != 0 || pipe2(sortie, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        if (dup2(entree[0], 0) < 0 || dup2(sortie[1], 1) < 0 || chdir(essai.c_str()) != 0) _exit(120);
        execl(programme, programme, "bureau", static_cast<char*>(nullptr));
        _exit(121);
    }
    (void)close(entree[0]);
    (void)close(sortie[1]);
    SortieLue s{sortie[0], {}, "bureau"};
    const SortieLue commandes{entree[1], {}, "bureau"};
    SessionMesuree m;
    try {
        commandes.envoyer(numero + "\n");
        for (int t = 0; t < tours; ++t) {
            remplacer(essai, original);
            // Only output past this offset counts as the answer; the same help text from an
            // earlier turn is already in s.lu and would match at once.
            std::size_t avant = s.lu.size();
            const auto envoi = Horloge::now();
            commandes.envoyer("aide\n");
            m.relectures.push_back(std::chrono::duration<double>(s.attendre(FIN_DE_L_AIDE, avant) - envoi).count());
            avant = s.lu.size();
            commandes.envoyer("ajouter Vannes Zoologie\n");
            // Waiting for the reply keeps the next replacement from overlapping this addition.
            s.attendre("ajouté", avant);
        }
    } catch (...) {
        (void)kill(pid, SIGKILL);
        (void)waitpid(pid, nullptr, 0);
        (void)close(entree[1]);
        (void)close(sortie[0]);
        throw;
    }
    (void)close(entree[1]);
    int etat = 0;
    rusage usage{};
    // End of file on its input lets the session finish; wait4 reaps it and returns the resource
    // usage of this child alone.
    const bool fini = wait4(pid, &etat, 0, &usage) == pid;
    (void)close(sortie[0]);
    if (!fini || !WIFEXITED(etat) || WEXITSTATUS(etat) != 0)
        throw std::runtime_error("bureau : la session a échoué, statut " + std::to_string(etat));
    // Linux gives ru_maxrss in KiB: 204800 becomes 200.
    m.memoireMo = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return m;
}
