// SPDX-License-Identifier: GPL-3.0-or-later
#include "ecran/pagination.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "commun/pliage.h"
#include "commun/signaux.h"
#include "lignes/tampon.h"

extern char** environ;

namespace {

// Un programme trouvé dans le PATH.
bool dansLeChemin(const std::string& programme) {
    const char* chemin = std::getenv("PATH");
    std::string reste = chemin ? chemin : "/usr/bin:/bin";
    for (std::size_t debut = 0; debut <= reste.size();) {
        std::size_t fin = reste.find(':', debut);
        if (fin == std::string::npos) fin = reste.size();
        const std::string dossier = fin > debut ? reste.substr(debut, fin - debut) : ".";
        if (access((dossier + "/" + programme).c_str(), X_OK) == 0) return true;
        debut = fin + 1;
    }
    return false;
}

// La commande du pager : $PAGER tel que l'utilisateur l'a écrit (une
// commande du shell, options comprises, lancée par le shell comme man le
// fait) ; vide, pas de pager ; sans PAGER, celui que le système a choisi
// (sensible-pager, puis l'alternative pager de Debian), sinon less, sinon
// more, s'ils sont là.
std::string commandeDuPager() {
    if (const char* p = std::getenv("PAGER")) return p;
    for (const char* p : {"sensible-pager", "pager", "less", "more"})
        if (dansLeChemin(p)) return p;
    return "";
}

// L'environnement du pager : sans réglage de l'utilisateur, less sort de
// lui-même quand tout tient dans un écran (F), garde les couleurs (R) et
// laisse l'écran tel qu'il était (X) ; lv de même (-c).
std::vector<std::string> environnementDuPager() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    if (!std::getenv("LESS")) env.emplace_back("LESS=FRX");
    if (!std::getenv("LV")) env.emplace_back("LV=-c");
    return env;
}

}  // namespace

SortiePaginee::SortiePaginee() {
    winsize w{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_row > 0 && w.ws_col > 0) {
        hauteur = w.ws_row;
        ecran.largeur = w.ws_col;
    }
    cookie_io_functions_t fonctions{};
    fonctions.write = ecrire;
    flux_ = fopencookie(this, "w", fonctions);
}

SortiePaginee::~SortiePaginee() { (void)fermer(); }

void LignesALEcran::compter(const char* octets, std::size_t taille) {
    for (std::size_t i = 0; i < taille; ++i) {
        const unsigned char c = static_cast<unsigned char>(octets[i]);
        if (suites > 0 && (c & 0xC0) == 0x80) {
            point = point << 6 | (c & 0x3F);
            if (--suites == 0) avancer(largeurDuCaractere(point));
            continue;
        }
        if (suites > 0) avancer(1), suites = 0;  // un caractère coupé
        if (c == '\n') {
            ++lignes;
            colonne = 0;
        } else if (c == '\t') {
            avancer((colonne / 8 + 1) * 8 - colonne);
        } else if ((c & 0xE0) == 0xC0) {
            point = c & 0x1F, suites = 1;
        } else if ((c & 0xF0) == 0xE0) {
            point = c & 0x0F, suites = 2;
        } else if ((c & 0xF8) == 0xF0) {
            point = c & 0x07, suites = 3;
        } else {
            avancer(1);
        }
    }
}

// Un caractère qui ne tient plus sur la ligne passe en entier à la suivante.
void LignesALEcran::avancer(int colonnes) {
    colonne += colonnes;
    if (colonne > largeur) {
        ++lignes;
        colonne = colonnes;
    }
}

ssize_t SortiePaginee::ecrire(void* moi, const char* octets, std::size_t taille) {
    SortiePaginee& s = *static_cast<SortiePaginee*>(moi);
    return s.montrer(s.affichable_.passer(std::string_view(octets, taille))) ? static_cast<ssize_t>(taille) : -1;
}

bool SortiePaginee::montrer(std::string_view texte) {
    if (direct) return std::fwrite(texte.data(), 1, texte.size(), stdout) == texte.size();
    int e = 0;
    if (tube >= 0) {
        e = ecrireDansDescripteur(tube, texte.data(), texte.size());
    } else {
        garde.append(texte);
        ecran.compter(texte.data(), texte.size());
        // Une ligne reste pour ce qui suit l'affichage.
        if (ecran.lignes < hauteur) return true;
        if (!lancerLePager()) {
            direct = true;
            const bool ecrit = std::fwrite(garde.data(), 1, garde.size(), stdout) == garde.size();
            garde.clear();
            return ecrit;
        }
        e = ecrireDansDescripteur(tube, garde.data(), garde.size());
        std::string().swap(garde);
    }
    if (e) errno = e;
    return e == 0;
}

bool SortiePaginee::lancerLePager() {
    const std::string commande = commandeDuPager();
    if (commande.empty()) return false;
    int bouts[2];
    if (pipe2(bouts, O_CLOEXEC) != 0) return false;
    // Ce que le dialogue a déjà dit passe avant l'affichage.
    (void)std::fflush(stdout);
    // Ctrl-C et Ctrl-\ vont au pager (chercher, s'arrêter) : le programme les
    // ignore jusqu'à ce qu'il ait fini ; le pager les reçoit comme d'ordinaire.
    struct sigaction ignorer {};
    ignorer.sa_handler = SIG_IGN;
    (void)sigaction(SIGINT, &ignorer, &interruption);
    (void)sigaction(SIGQUIT, &ignorer, &abandon);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributs;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, bouts[0], STDIN_FILENO);
    posix_spawnattr_init(&attributs);
    sigset_t aucun, parDefaut = signauxDArret();
    sigemptyset(&aucun);
    sigaddset(&parDefaut, SIGPIPE);
    sigaddset(&parDefaut, SIGXFSZ);
    posix_spawnattr_setsigmask(&attributs, &aucun);
    posix_spawnattr_setsigdefault(&attributs, &parDefaut);
    posix_spawnattr_setflags(&attributs, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<std::string> env = environnementDuPager();
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string sh = "sh", c = "-c", cmd = commande;
    char* argv[] = {sh.data(), c.data(), cmd.data(), nullptr};
    const int lance = posix_spawn(&pager, "/bin/sh", &actions, &attributs, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributs);
    (void)close(bouts[0]);
    if (lance != 0) {
        pager = -1;
        (void)close(bouts[1]);
        (void)sigaction(SIGINT, &interruption, nullptr);
        (void)sigaction(SIGQUIT, &abandon, nullptr);
        return false;
    }
    tube = bouts[1];
    return true;
}

bool SortiePaginee::fermer(void (*court)(const std::string&)) {
    if (!flux_) return false;
    (void)std::fclose(flux_);  // ce qui reste passe par ecrire
    flux_ = nullptr;
    (void)montrer(affichable_.finir());  // un caractère coupé à la fin
    if (pager < 0) {
        if (court)
            court(garde);
        else
            (void)std::fwrite(garde.data(), 1, garde.size(), stdout);
        garde.clear();
        return false;
    }
    (void)close(tube);
    tube = -1;
    int etat = 0;
    while (waitpid(pager, &etat, 0) < 0 && errno == EINTR) {
    }
    pager = -1;
    (void)sigaction(SIGINT, &interruption, nullptr);
    (void)sigaction(SIGQUIT, &abandon, nullptr);
    return true;
}
