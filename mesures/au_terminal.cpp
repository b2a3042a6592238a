// SPDX-License-Identifier: GPL-3.0-or-later
#include "au_terminal.h"
#include "sortie_lue.h"

#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace {

using Horloge = std::chrono::steady_clock;

// Ce que le programme écrit au terminal.
struct Ecran : SortieLue {
    Ecran(int maitre) : SortieLue{maitre, {}, "au terminal"} {}

    // Le temps entre l'envoi de touches et la première chose écrite ensuite.
    double reponseA(const std::string& touches) {
        // The length is noted before sending, so output already read cannot count as the answer:
        // with 500 bytes in lu, the wait ends once it holds 501 or more.
        const std::size_t avant = lu.size();
        const auto envoi = Horloge::now();
        envoyer(touches);
        return std::chrono::duration<double>(lireJusqua([&] { return lu.size() > avant; }, "une réponse") - envoi)
            .count();
    }

    void taper(const std::string& touches, const std::string& attendu) {
        // The search starts at this position, otherwise the same text shown earlier on the screen
        // would satisfy the wait at once.
        const std::size_t avant = lu.size();
        envoyer(touches);
        attendre(attendu, avant);
    }
};

// Le programme lancé sur un pseudo-terminal de 24 lignes de 80 colonnes,
// dans dossier, avec argument s'il n'est pas nul.
pid_t lancerAuTerminal(const char* programme, const std::string& dossier, const char* argument, int& maitre) {
    winsize taille{};
    taille.ws_row = 24;
    taille.ws_col = 80;
    // The child gets the terminal as its standard input, output and error; the parent reads and
    // types through maitre.
    const pid_t pid = forkpty(&maitre, nullptr, nullptr, &taille);
    if (pid < 0) throw std::runtime_error("forkpty");
    if (pid == 0) {
        // _exit leaves without running the exit handlers or flushing the buffers inherited from
        // the parent.
        if (chdir(dossier.c_str()) != 0) _exit(120);
        setenv("TERM", "xterm", 1);
        // An empty readline configuration keeps the user's own key settings from changing what Tab
        // does.
        setenv("INPUTRC", "/dev/null", 1);
        // execl stops at the first null pointer, so a null argument starts the program with its
        // name alone.
        execl(programme, programme, argument, static_cast<char*>(nullptr));
        _exit(121);
    }
    return pid;
}

// Rien n'est dû : l'exécution s'arrête sans rien écrire. SIGKILL plutôt
// que Ctrl-C, que ThreadSanitizer retiendrait.
void arreter(pid_t pid, int maitre) {
    (void)kill(pid, SIGKILL);
    (void)waitpid(pid, nullptr, 0);
    (void)close(maitre);
}

}  // namespace

TempsDuBureau mesurerLeBureau(const char* programme, const std::string& dossier, const std::string& numero,
                              const std::string& nomEtPrenom) {
    int maitre = -1;
    // The clock starts before the fork, so the time to the prompt includes creating and loading
    // the process.
    const auto debut = Horloge::now();
    const pid_t pid = lancerAuTerminal(programme, dossier, "bureau", maitre);
    Ecran e(maitre);
    TempsDuBureau t{};
    const auto duree = [](Horloge::time_point a, Horloge::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    try {
        t.invite = duree(debut, e.attendre("bureau> ", 0));
        e.taper("aide\r", "quitter");
        // The first prompt is still in lu; searching from the last "quitter" finds the one printed
        // after the help.
        e.attendre("bureau> ", e.lu.rfind("quitter"));
        std::size_t avant = e.lu.size();
        auto envoi = Horloge::now();
        e.envoyer(numero + "\r");
        t.parNumero = duree(envoi, e.attendre("spécialité", avant));
        // The prompt that follows the record must have arrived before the next timing starts, or
        // the end of this answer could be mixed with the next one.
        e.attendre("> ", e.lu.find("spécialité", avant));
        avant = e.lu.size();
        envoi = Horloge::now();
        e.envoyer(nomEtPrenom + "\r");
        // Several people may match the name, so the list that asks "Lequel" ends the wait as well
        // as a record does.
        t.parNom = duree(envoi, e.attendre("spécialité", avant, "Lequel"));
    } catch (...) {
        // Without this, a failed wait would leave the program running and the terminal open; the
        // exception then goes on to the caller.
        arreter(pid, maitre);
        throw;
    }
    arreter(pid, maitre);
    return t;
}

TempsAuTerminal mesurerAuTerminal(const char* programme, const std::string& dossier, const std::string& debutDuNom,
                                  double attenteAuMenu) {
    int maitre = -1;
    const auto debut = Horloge::now();
    const pid_t pid = lancerAuTerminal(programme, dossier, nullptr, maitre);
    Ecran e(maitre);
    TempsAuTerminal t{};
    try {
        t.menu = std::chrono::duration<double>(e.attendre("(2) Affichage Candidature", 0) - debut).count();
        std::this_thread::sleep_for(std::chrono::duration<double>(attenteAuMenu));
        e.taper("1\r", "Supprimer une Candidature");
        e.taper("1\r", "nom d'étudiant");
        // No return is sent, so the line stays open for completion. Waiting for the echo keeps it
        // from being taken for the answer to the Tab that follows.
        e.taper(debutDuNom, debutDuNom);
        t.premierTab = e.reponseA("\t");
        t.tabSuivant = e.reponseA("\t");
    } catch (...) {
        arreter(pid, maitre);
        throw;
    }
    arreter(pid, maitre);
    return t;
}
