// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogue/sauvegarde.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>

#include "vitesse/fils.h"

namespace {

// Un court affichage est à l'écran (ou, après un arrêt, parti dans
// /dev/null) avant la sauvegarde, pendant laquelle un arrêt demandé attend.
AfficheEtEnregistre afficherPuisEnregistrer(Population& p, const AAfficher& a, bool auPager,
                                            std::optional<SignauxRetenus>& retenus) {
    AfficheEtEnregistre fait;
    fait.affiche = afficher(a, parties(p), auPager);
    (void)std::fflush(stdout);  // une sortie qui ne s'écrit plus se voit à la fin, par ferror
    retenus.emplace();
    fait.sauvegarde = Save(p);
    return fait;
}

// L'affichage de toute la population se fait pendant que le nouveau fichier
// s'écrit dans un autre fil et se synchronise sur le disque : en
// arrière-plan, sur les cœurs que sa mise en forme laisse, ou, sans petites
// parties, dès que le contenu est écrit. Ce fil-là est à lui
// plutôt qu'à l'équipe : sur deux cœurs, l'équipe n'a qu'un fil, qu'il
// prendrait, et il mettrait seul le nouveau fichier en forme.
// Mesuré : docs/journal-des-mesures.md, « Après un ajout, la population affichée pendant ».
// Mesuré : docs/journal-des-mesures.md, « Le fil qui écrit le nouveau fichier pris dans l'équipe ».
AfficheEtEnregistre enregistrerPendantLAffichage(Population& p, const AAfficher& a, bool auPager,
                                                 std::optional<SignauxRetenus>& retenus) {
    AfficheEtEnregistre fait;
    std::exception_ptr exception;
    std::atomic<bool> ecrit = false;
    std::jthread fil;
    try {
        fil = std::jthread([&] {
            const SignauxRetenus dansCeFil;
            try {
                // Save pose ecrit, quoi qu'il advienne de l'enregistrement.
                fait.sauvegarde = Save(p, &ecrit);
            } catch (...) {
                exception = std::current_exception();
                ecrit = true;
                ecrit.notify_all();
            }
        });
    } catch (const std::system_error&) {
        // Pas d'autre fil : l'affichage, puis la sauvegarde.
        return afficherPuisEnregistrer(p, a, auPager, retenus);
    }
    if (petitesPartiesDuChargement(p).empty()) {
        ecrit.wait(false);
        fait.affiche = afficher(a, parties(p), auPager);
    } else {
        // Les petites parties notées au chargement : l'affichage se fait dès
        // maintenant, en arrière-plan, sur les fils que la mise en forme du
        // nouveau fichier laisse libres pendant qu'un seul les écrit ; ses
        // parties, petites, tiennent en mémoire à côté de celles du fichier.
        // Mesuré : docs/journal-des-mesures.md, « Après un ajout, la population affichée en arrière-plan ».
        const EnArrierePlan arrierePlan;
        fait.affiche = afficher(a, petitesPartiesDuChargement(p), auPager);
    }
    // Un arrêt demandé d'ici la fin attend, dans ce fil aussi, que les
    // messages soient écrits.
    retenus.emplace();
    fil.join();
    if (exception) std::rethrow_exception(exception);
    return fait;
}

}  // namespace

AfficheEtEnregistre afficherEtEnregistrer(Population& p, const AAfficher& a, bool auPager,
                                          std::optional<SignauxRetenus>& retenus) {
    // Au terminal, l'affichage peut attendre l'utilisateur dans son pager :
    // l'enregistrement ne l'attend pas.
    if (a.quoi == AAfficher::Quoi::Population || auPager) return enregistrerPendantLAffichage(p, a, auPager, retenus);
    return afficherPuisEnregistrer(p, a, auPager, retenus);
}
