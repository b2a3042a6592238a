// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogue/sauvegarde.h"

#include <signal.h>

#include <atomic>
#include <exception>
#include <string>
#include <system_error>
#include <thread>

#include "commun/messages.h"
#include "commun/signaux.h"
#include "population/enregistrement.h"
#include "vitesse/fils.h"

namespace {

// Un arrêt demandé pendant la sauvegarde attend qu'elle soit faite, ou
// qu'elle ait échoué proprement.
struct SignauxRetenus {
    sigset_t avant;
    SignauxRetenus() {
        const sigset_t retenus = signauxDArret();
        sigprocmask(SIG_BLOCK, &retenus, &avant);
    }
    ~SignauxRetenus() { sigprocmask(SIG_SETMASK, &avant, nullptr); }
};

// Les messages d'un enregistrement manqué ; ils sont à l'écran avant qu'un
// arrêt retenu ne prenne effet.
bool direEnregistrement(Enregistrement e, const std::string& pourquoi, ApresLaSauvegarde& apres) {
    if (e == Enregistrement::ModifieAilleurs) dire(message::MODIFIE_AILLEURS);
    if (e == Enregistrement::Echec) {
        dire(message::REECRITURE_IMPOSSIBLE);
        signaler(pourquoi);
    }
    if (e == Enregistrement::FaitSansLeDossier) {
        signaler(pourquoi);
        apres.dossierNonSynchronise = true;
    }
    (void)std::fflush(stdout);  // une sortie qui ne s'écrit plus se voit à la fin
    apres.ecrit = e == Enregistrement::Fait || e == Enregistrement::FaitSansLeDossier;
    return apres.ecrit || e == Enregistrement::RienAChanger;
}

// L'affichage de toute la population se fait pendant que le nouveau fichier
// s'écrit dans un autre fil et se synchronise sur le disque : en
// arrière-plan, sur les cœurs que sa mise en forme laisse, ou, sans petites
// parties, dès que le contenu est écrit. Ce fil-là est à lui
// plutôt qu'à l'équipe : sur deux cœurs, l'équipe n'a qu'un fil, qu'il
// prendrait, et il mettrait seul le nouveau fichier en forme (mesuré : 1,16
// fois plus lent sur deux cœurs, pareil sur tous).
// Mesuré : docs/mesures.md, « Après un ajout, la population affichée pendant ».
// Mesuré : docs/mesures.md, « Le fil qui écrit le nouveau fichier pris dans l'équipe ».
bool enregistrerPendantLAffichage(Population& p, const AAfficher& a, const std::function<void()>& avantLesMessages,
                                  ApresLaSauvegarde& apres) {
    Enregistrement e = Enregistrement::Echec;
    std::string pourquoi;
    std::exception_ptr exception;
    std::atomic<bool> ecrit = false;
    const auto signalerEcrit = [&] {
        ecrit = true;
        ecrit.notify_all();
    };
    std::jthread fil;
    try {
        fil = std::jthread([&] {
            const SignauxRetenus retenus;
            try {
                e = enregistrerPuisRendre(p, pourquoi, signalerEcrit);
            } catch (...) {
                exception = std::current_exception();
            }
            signalerEcrit();
        });
    } catch (const std::system_error&) {
        // Pas d'autre fil : l'affichage, puis la sauvegarde.
        apres.affichageSansMemoire = !afficher(a, p.decoupe);
        avantLesMessages();
        const SignauxRetenus retenus;
        return direEnregistrement(enregistrerPuisRendre(p, pourquoi, {}), pourquoi, apres);
    }
    if (p.decoupe.debutsDesPetitesParties.empty()) {
        ecrit.wait(false);
        apres.affichageSansMemoire = !afficher(a, p.decoupe);
    } else {
        // Les petites parties notées au chargement : l'affichage se fait dès
        // maintenant, en arrière-plan, sur les fils que la mise en forme du
        // nouveau fichier laisse libres pendant qu'un seul les écrit ; ses
        // parties, petites, tiennent en mémoire à côté de celles du fichier.
        // Mesuré : docs/mesures.md, « Après un ajout, la population affichée en arrière-plan ».
        const EnArrierePlan arrierePlan;
        apres.affichageSansMemoire = !afficher(a, petitesParties(p.decoupe));
    }
    // Un arrêt demandé d'ici la fin attend, dans ce fil aussi, que les
    // messages soient écrits.
    const SignauxRetenus retenus;
    fil.join();
    avantLesMessages();
    if (exception) std::rethrow_exception(exception);
    return direEnregistrement(e, pourquoi, apres);
}

}  // namespace

bool Save(Population& p, const AAfficher& a, const std::function<void()>& avantLesMessages, ApresLaSauvegarde& apres) {
    // Au terminal, l'affichage peut attendre l'utilisateur dans son pager :
    // l'enregistrement ne l'attend pas.
    if (a.quoi == AAfficher::Quoi::Population || a.pagine)
        return enregistrerPendantLAffichage(p, a, avantLesMessages, apres);
    // Un court affichage est à l'écran avant la sauvegarde, pendant laquelle
    // un arrêt demandé attend.
    apres.affichageSansMemoire = !afficher(a, p.decoupe);
    avantLesMessages();
    const SignauxRetenus retenus;
    std::string pourquoi;
    return direEnregistrement(enregistrerPuisRendre(p, pourquoi, {}), pourquoi, apres);
}
