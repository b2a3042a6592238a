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
    return signalerLaLecture(lireSansReserver(l, selection, etat));
}

int signalerLaLecture(const Issue& i) {
    const std::string& raison = i.raison;
    switch (i.issue) {
        case IssueDuFichier::Pret: return 0;
        case IssueDuFichier::Absent:
            signaler(message::causeDuFichier(raison.empty() ? message::aucunFichier() : raison));
            return STATUT_ECHEC;
        case IssueDuFichier::Illisible:
        case IssueDuFichier::Occupe: signaler(message::causeDuFichier(raison)); return STATUT_ECHEC;
        case IssueDuFichier::PasUnFichier: {
            std::string m = message::pasUnFichier(raison);
            m.pop_back();
            signaler(m);
            return STATUT_ECHEC;
        }
        case IssueDuFichier::Refuse: signaler(raison); return STATUT_ECHEC;
        case IssueDuFichier::Instable: signaler(message::causeDuFichier(message::INSTABLE)); return STATUT_ECHEC;
        case IssueDuFichier::ReecritureSansFin: signaler(message::reecritureSansFin()); return STATUT_ECHEC;
        case IssueDuFichier::SortieSurLeFichier:
            if (raison.empty()) signaler(message::sortieSurLeFichier());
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
