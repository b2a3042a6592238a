// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogue/arrets.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "commun/signaux.h"
#include "disque/verrou.h"

namespace {

// Ce qu'un gestionnaire de signal peut toucher : des entiers, posés avant.
volatile sig_atomic_t signalRecu = 0;
int sortieMuette = -1;
int sortieDOrigine = -1;
bool ignoreAuDepart[NSIG];

void surArret(int s) {
    if (!signalRecu) signalRecu = s;
    if (sortieMuette >= 0) dup2(sortieMuette, STDOUT_FILENO);
}

// Avant que l'opération ne soit due, un arrêt termine l'exécution sans rien
// écrire : le fichier verrou qu'elle tenait ne reste pas derrière elle.
void arretAvantLOperation(int s) {
    effacerLeVerrouALArret();
    std::signal(s, SIG_DFL);
    raise(s);
}

}  // namespace

void preparerLesArrets() {
    // Une écriture au-delà de la taille de fichier permise doit échouer, et
    // non tuer l'exécution avant qu'elle ait pu le dire ; un lecteur de la
    // sortie parti avant la fin (… | head) ne doit pas coûter l'opération.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    for (int s : SIGNAUX_D_ARRET) {
        struct sigaction avant;
        ignoreAuDepart[s] = sigaction(s, nullptr, &avant) == 0 && avant.sa_handler == SIG_IGN;
        if (ignoreAuDepart[s]) continue;
        struct sigaction a {};
        a.sa_handler = arretAvantLOperation;
        a.sa_flags = SA_RESETHAND;
        (void)sigaction(s, &a, nullptr);
    }
}

void operationDue() {
    if (sortieMuette >= 0) return;
    // Sans descripteur pour /dev/null (trop de fichiers ouverts), un arrêt
    // laisse l'affichage aller jusqu'au bout : le fichier s'enregistre quand
    // même.
    sortieMuette = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (sortieMuette >= 0) sortieDOrigine = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    struct sigaction a {};
    a.sa_handler = surArret;
    a.sa_flags = SA_RESTART;  // une écriture en cours se termine, dans /dev/null
    a.sa_mask = signauxDArret();
    for (int s : SIGNAUX_D_ARRET)
        if (!ignoreAuDepart[s]) sigaction(s, &a, nullptr);
}

void retrouverLaSortie() {
    if (!signalRecu || sortieDOrigine < 0) return;
    (void)std::fflush(stdout);  // dans /dev/null
    dup2(sortieDOrigine, STDOUT_FILENO);
    std::clearerr(stdout);
}

int statutDeFin(int statut, int statutEchec) {
    if (!signalRecu || statut == statutEchec) return statut;
    const int s = signalRecu;
    std::signal(s, SIG_DFL);
    sigset_t un;
    sigemptyset(&un);
    sigaddset(&un, s);
    sigprocmask(SIG_UNBLOCK, &un, nullptr);
    raise(s);
    return 128 + s;
}
