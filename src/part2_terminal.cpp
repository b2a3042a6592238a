// SPDX-License-Identifier: GPL-3.0-or-later
#include "part2_terminal.h"

#include <readline/history.h>
#include <readline/readline.h>
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "part2_clavier.h"
#include "part2_messages.h"

namespace {

// Ce que readline a rendu et que le dialogue n'a pas encore lu.
std::string reste;

// Après Ctrl-Z puis fg (SIGCONT), la question et ce qui était tapé reviennent
// à l'écran : la question entière, sauf sa dernière ligne, que readline
// réaffiche avec la réponse commencée.
volatile sig_atomic_t repris = 0;

void surReprise(int) { repris = 1; }

int revenirALaQuestion() {
    if (!repris) return 0;
    repris = 0;
    const std::string& q = questionEnCours();
    (void)std::fputs("\n", rl_outstream);
    (void)std::fwrite(q.data(), 1, q.size() - derniereLigneDite().size(), rl_outstream);
    rl_on_new_line_with_prompt();
    rl_forced_update_display();
    return 0;
}

// Une ligne de readline, sa fin de ligne rendue, à chaque fois que le
// dialogue a tout lu : ce qu'il tape sur une ligne sert encore aux questions
// suivantes. La question est déjà à l'écran (dire) ; readline n'en reçoit que
// la ligne en cours, pour la réafficher quand il le faut. Les réponses restent
// en mémoire le temps de l'exécution (la flèche du haut), jamais dans un
// fichier.
ssize_t lireUneLigne(void*, char* octets, std::size_t taille) {
    if (reste.empty()) {
        (void)std::fflush(stdout);
        rl_already_prompted = 1;
        char* ligne = readline(derniereLigneDite().c_str());
        if (!ligne) return 0;  // Ctrl-D sur une réponse vide : la fin de l'entrée
        oublierLaQuestion();
        if (*ligne) add_history(ligne);
        reste = ligne;
        reste += '\n';
        std::free(ligne);
    }
    const std::size_t n = reste.size() < taille ? reste.size() : taille;
    std::memcpy(octets, reste.data(), n);
    reste.erase(0, n);
    return static_cast<ssize_t>(n);
}

}  // namespace

bool auTerminal() {
    const char* term = std::getenv("TERM");
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && !(term && std::strcmp(term, "dumb") == 0);
}

bool passerAuTerminal() {
    // Seul le jeu de caractères vient de l'environnement (readline en a besoin
    // pour l'UTF-8) : les notes s'écrivent et se lisent toujours avec un point.
    (void)std::setlocale(LC_CTYPE, "");
    rl_readline_name = "candidatures";
    rl_instream = stdin;
    rl_outstream = stdout;
    // Ni complétion de noms de fichiers, ni tabulation dans une réponse.
    rl_bind_key('\t', [](int, int) { return 0; });
    rl_signal_event_hook = revenirALaQuestion;
    // Sans SA_RESTART : la lecture du terminal est interrompue, et readline
    // appelle revenirALaQuestion.
    struct sigaction reprise {};
    reprise.sa_handler = surReprise;
    sigemptyset(&reprise.sa_mask);
    (void)sigaction(SIGCONT, &reprise, nullptr);
    cookie_io_functions_t fonctions{};
    fonctions.read = lireUneLigne;
    std::FILE* f = fopencookie(nullptr, "r", fonctions);
    if (!f) return false;
    lireDepuis(f, true);
    return true;
}
