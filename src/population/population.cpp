// SPDX-License-Identifier: GPL-3.0-or-later
#include "population/population.h"

#include <cerrno>
#include <cstdio>

#include "population/chargement.h"
#include "vitesse/maillons.h"

Population::~Population() { garderJusquALaFin(candidats); }

namespace {

IssueDuChargement issueDe(Ouverture o) {
    switch (o) {
        case Ouverture::Ouvert: return IssueDuChargement::Chargee;
        case Ouverture::Absent: return IssueDuChargement::Absent;
        case Ouverture::Illisible: return IssueDuChargement::Illisible;
        case Ouverture::Occupe: return IssueDuChargement::Occupe;
        case Ouverture::PasUnFichier: return IssueDuChargement::PasUnFichier;
        case Ouverture::SortieSurLeFichier: return IssueDuChargement::SortieSurLeFichier;
    }
    return IssueDuChargement::Illisible;
}

}  // namespace

IssueDuChargement chargerPopulation(Population& p, std::string& message, const AvantDAttendre& attendre) {
    if (const Ouverture o = ouvrirFichierDonnees(p.fichier, message, attendre); o != Ouverture::Ouvert)
        return issueDe(o);
    int erreur = 0;
    std::FILE* flux = fluxDepuisLeDebut(p.fichier.fd.get(), erreur);
    if (!flux) {
        message = cause(erreur);
        return IssueDuChargement::Illisible;
    }
    p.candidats = Chargementlistecandidat(flux, nullptr, p.nbCandidats, message, &p.decoupe, &p.fichier.empreinte);
    return message.empty() ? IssueDuChargement::Chargee : IssueDuChargement::Refusee;
}

void ajouterChoix(Population& p, MaillonCandidat& m, const Choix& c) {
    p.candidatsChanges.push_back(&m);
    m.candidat.choix = InsertTC(m.candidat.choix, c);
    ++m.candidat.nbChoix;
}

void modifierChoix(Population& p, MaillonCandidat& m, MaillonChoix& trouve, const Choix& c) {
    p.candidatsChanges.push_back(&m);
    majchoix(&trouve, c);
}

bool supprimerChoix(Population& p, MaillonCandidat& m, const char* departement) {
    if (!recherchechx(m.candidat.choix, departement)) return false;
    p.candidatsChanges.push_back(&m);
    m.candidat.choix = suppressionchx(m.candidat.choix, departement);
    --m.candidat.nbChoix;
    return true;
}

bool supprimerCeChoix(Population& p, MaillonCandidat& m, const MaillonChoix* lequel) {
    MaillonChoix** place = &m.candidat.choix;
    while (*place && *place != lequel) place = &(*place)->suivant;
    if (!*place) return false;
    p.candidatsChanges.push_back(&m);
    *place = suppressionchxT(*place);
    --m.candidat.nbChoix;
    return true;
}
