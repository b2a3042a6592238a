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
