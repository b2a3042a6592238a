// SPDX-License-Identifier: GPL-3.0-or-later
// L'équipe de fils du processus : lancés une fois, au premier travail
// partagé, ils attendent ensuite le suivant. Lancer un fil coûte une pile,
// une réserve de mémoire à lui et un changement de la carte de la mémoire du
// processus, qui fait attendre les défauts de page des autres fils ; une
// exécution partage une dizaine de travaux (chercher les débuts des
// morceaux, lire, trier, comparer, mettre en forme), sur un fichier de 13 Mo
// chacun de quelques millisecondes.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <vector>

#include "vitesse/fils.h"

namespace {

// Un travail en cours : ses parts sont données une à une à qui est libre.
struct Lot {
    Travail travail;
    std::size_t n;
    std::size_t donnees = 0;
    std::size_t faites = 0;
    std::exception_ptr exception;
    bool arrierePlan = false;  // donné sous EnArrierePlan
};

// Les lots que ce fil donne passent après ceux des autres (EnArrierePlan).
thread_local bool lotsEnArrierePlan = false;

struct Equipe {
    std::mutex verrou;
    std::condition_variable aFaire;  // les fils attendent une part
    std::condition_variable finies;  // qui a donné un travail attend sa fin
    std::deque<Lot*> lots;           // ceux dont des parts restent à donner
    std::vector<std::jthread> fils;
};

// Sous le verrou : la prochaine part du lot, qui quitte la file quand il n'en
// reste plus.
std::size_t prendre(Equipe& e, Lot& lot) {
    const std::size_t i = lot.donnees++;
    if (lot.donnees == lot.n) e.lots.erase(std::find(e.lots.begin(), e.lots.end(), &lot));
    return i;
}

// Hors du verrou, qui est repris pour compter la part faite.
void faire(Equipe& e, Lot& lot, std::size_t i, std::unique_lock<std::mutex>& garde) {
    garde.unlock();
    std::exception_ptr exception;
    try {
        lot.travail.faire(lot.travail.objet, i);
    } catch (...) {
        exception = std::current_exception();
    }
    garde.lock();
    if (exception && !lot.exception) lot.exception = exception;
    if (++lot.faites == lot.n) e.finies.notify_all();
}

// Sous le verrou, la file n'étant pas vide : le plus ancien lot qui n'est
// pas en arrière-plan, sinon le plus ancien.
Lot& prochainLot(Equipe& e) {
    const auto devant = std::find_if(e.lots.begin(), e.lots.end(), [](const Lot* l) { return !l->arrierePlan; });
    return **(devant != e.lots.end() ? devant : e.lots.begin());
}

void travailler(Equipe& e) {
    std::unique_lock garde(e.verrou);
    for (;;) {
        e.aFaire.wait(garde, [&] { return !e.lots.empty(); });
        Lot& lot = prochainLot(e);
        faire(e, lot, prendre(e, lot), garde);
    }
}

// Les fils ne reçoivent aucun signal : un arrêt demandé est traité par le
// fil principal, là où il l'attend (la sauvegarde le retient). Ils ne
// finissent qu'avec le processus, qui les arrête où ils attendent : l'équipe
// n'est jamais détruite.
// Mesuré : docs/journal-des-mesures.md, « Une équipe de fils lancée une fois ».
Equipe& equipe() {
    static Equipe* const e = [] {
        auto* nouvelle = new Equipe;
        sigset_t tous, avant;
        sigfillset(&tous);
        pthread_sigmask(SIG_SETMASK, &tous, &avant);
        const unsigned autres = filsDisponibles() - 1;
        try {
            nouvelle->fils.reserve(autres);
            for (unsigned k = 0; k < autres; ++k) nouvelle->fils.emplace_back([nouvelle] { travailler(*nouvelle); });
        } catch (const std::system_error&) {
            // Le système refuse d'autres fils : ceux qui sont lancés suffisent.
        }
        pthread_sigmask(SIG_SETMASK, &avant, nullptr);
        return nouvelle;
    }();
    return *e;
}

}  // namespace

EnArrierePlan::EnArrierePlan() : avant(lotsEnArrierePlan) { lotsEnArrierePlan = true; }
EnArrierePlan::~EnArrierePlan() { lotsEnArrierePlan = avant; }

void partager(std::size_t n, Travail travail, Travail pendant) {
    Equipe& e = equipe();
    Lot lot{travail, n, 0, 0, nullptr, lotsEnArrierePlan};
    std::exception_ptr exceptionPendant;
    {
        std::lock_guard garde(e.verrou);
        if (n > 0) e.lots.push_back(&lot);
    }
    for (std::size_t k = 0; k < std::min(n, e.fils.size()); ++k) e.aFaire.notify_one();
    if (pendant.faire) {
        try {
            pendant.faire(pendant.objet, 0);
        } catch (...) {
            exceptionPendant = std::current_exception();
        }
    }
    std::unique_lock garde(e.verrou);
    while (lot.donnees < lot.n) faire(e, lot, prendre(e, lot), garde);
    e.finies.wait(garde, [&] { return lot.faites == lot.n; });
    garde.unlock();
    if (exceptionPendant) std::rethrow_exception(exceptionPendant);
    if (lot.exception) std::rethrow_exception(lot.exception);
}
