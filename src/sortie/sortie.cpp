// SPDX-License-Identifier: GPL-3.0-or-later
// Ce que les commandes partagent : la lecture et la fin de la sortie.
#include "sortie/sortie.h"

#include <cerrno>
#include <cstdio>

#include "commun/messages.h"
#include "disque/fichier.h"

ChaineChargee& chaineDeLaCommande() {
    // Atteignable d'ici jusqu'à la fin, pour LeakSanitizer.
    static ChaineChargee* const chaine = new ChaineChargee;
    return *chaine;
}

int lirePourUneCommande(ChaineChargee& l, const Selection* selection, struct stat* etat) {
    std::string pourquoi;
    return signalerLaLecture(lireSansReserver(l, pourquoi, selection, etat), pourquoi);
}

int signalerLaLecture(IssueDeLaLecture issue, const std::string& pourquoi) {
    switch (issue) {
        case IssueDeLaLecture::Lue: return 0;
        case IssueDeLaLecture::Absent:
            signaler(message::causeDuFichier(pourquoi.empty() ? message::aucunFichier() : pourquoi));
            return STATUT_ECHEC;
        case IssueDeLaLecture::Illisible: signaler(message::causeDuFichier(pourquoi)); return STATUT_ECHEC;
        case IssueDeLaLecture::PasUnFichier: {
            std::string m = message::pasUnFichier(pourquoi);
            m.pop_back();
            signaler(m);
            return STATUT_ECHEC;
        }
        case IssueDeLaLecture::Refusee: signaler(pourquoi); return STATUT_ECHEC;
        case IssueDeLaLecture::Instable: signaler(message::causeDuFichier(message::INSTABLE)); return STATUT_ECHEC;
        case IssueDeLaLecture::ReecritureSansFin: signaler(message::reecritureSansFin()); return STATUT_ECHEC;
        case IssueDeLaLecture::SortieSurLeFichier:
            if (pourquoi.empty()) signaler(message::sortieSurLeFichier());
            return STATUT_SORTIE_INCOMPLETE;
    }
    return STATUT_ECHEC;
}

namespace {

// La cause de la première écriture ratée sur la sortie standard, ou 0.
int premiereErreur = 0;

void retenir(int erreur) {
    if (!premiereErreur) premiereErreur = erreur;
}

}  // namespace

void viderLaSortie() {
    errno = 0;
    if (std::fflush(stdout) != 0) retenir(errno ? errno : EIO);
}

bool sortieEcrite() {
    viderLaSortie();
    if (!premiereErreur && std::ferror(stdout)) retenir(EIO);
    if (!premiereErreur) return true;
    // Un lecteur parti (… | head) n'attend plus rien : rien à lui dire.
    if (premiereErreur != EPIPE) signaler(message::sortieIncomplete(cause(premiereErreur)));
    return false;
}

int finirLaSortie(Tampon& t, int statut) {
    vider(t);
    if (t.erreur) retenir(t.erreur);
    return sortieEcrite() ? statut : STATUT_SORTIE_INCOMPLETE;
}
