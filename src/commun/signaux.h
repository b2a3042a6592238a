// SPDX-License-Identifier: GPL-3.0-or-later
// Les demandes d'arrêt : toutes suivent les mêmes règles (voir tpart2.cpp),
// et toutes attendent la fin d'une sauvegarde commencée. SIGPIPE n'en est
// pas (un lecteur parti ne coûte pas l'opération), SIGPROF est aux outils de
// profilage, et les signaux d'une faute (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT) gardent leur effet : un processus abîmé n'enregistre rien.
#pragma once

#include <signal.h>

constexpr int SIGNAUX_D_ARRET[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGXCPU};

inline sigset_t signauxDArret() {
    sigset_t s;
    sigemptyset(&s);
    for (int n : SIGNAUX_D_ARRET) sigaddset(&s, n);
    return s;
}

// Les demandes d'arrêt retenues tant que l'objet vit (dans le fil qui le
// crée) : elles prennent effet ensuite.
class SignauxRetenus {
   public:
    SignauxRetenus() {
        const sigset_t retenus = signauxDArret();
        pthread_sigmask(SIG_BLOCK, &retenus, &avant_);
    }
    ~SignauxRetenus() { pthread_sigmask(SIG_SETMASK, &avant_, nullptr); }
    SignauxRetenus(const SignauxRetenus&) = delete;
    SignauxRetenus& operator=(const SignauxRetenus&) = delete;

   private:
    sigset_t avant_;
};
