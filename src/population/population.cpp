// SPDX-License-Identifier: GPL-3.0-or-later
#include "population/population.h"

#include <new>
#include <utility>
#include <vector>

#include "fiches/chaines.h"
#include "population/chargement.h"
#include "vitesse/fils.h"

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
    // Reached only by a value outside the enumerators; it counts as a failure, not as a loaded
    // file.
    return IssueDuChargement::Illisible;
}

}  // namespace

IssueDuChargement chargerPopulation(Population& p, std::string& message, const AvantDAttendre& attendre) {
    if (const Ouverture o = ouvrirFichierDonnees(p.fichier, message, attendre); o != Ouverture::Ouvert)
        return issueDe(o);
    // Loaded into a local first, so a refusal leaves the chain already in p untouched.
    ChaineChargee c = charger(p.fichier.fd.get(), p.fichier.lu.st_size);
    if (!c.refus.empty()) {
        message = std::move(c.refus);
        return IssueDuChargement::Refusee;
    }
    // Taken before the next line, which moves c as a whole. That assignment covers only the
    // ChaineChargee base, so fichier keeps its open descriptor.
    p.fichier.empreinte = std::move(c.empreinte);
    static_cast<ChaineChargee&>(p) = std::move(c);
    p.candidatsChanges.clear();
    return IssueDuChargement::Chargee;
}

void ajouterChoix(Population& p, MaillonCandidat& m, const Choix& c) {
    // Noted before the change: if push_back runs out of memory, the candidate is still intact. A
    // candidate changed twice is listed twice.
    p.candidatsChanges.push_back(&m);
    m.candidat.choix = InsertTC(m.candidat.choix, c);
    ++m.candidat.nbChoix;
}

void modifierChoix(Population& p, MaillonCandidat& m, MaillonChoix& trouve, const Choix& c) {
    p.candidatsChanges.push_back(&m);
    majchoix(&trouve, c);
}

bool supprimerChoix(Population& p, MaillonCandidat& m, const char* departement) {
    // Checked first because the returned head does not tell whether anything was removed, and
    // nbChoix must drop only for a real removal.
    if (!recherchechx(m.candidat.choix, departement)) return false;
    p.candidatsChanges.push_back(&m);
    m.candidat.choix = suppressionchx(m.candidat.choix, departement);
    --m.candidat.nbChoix;
    return true;
}

bool supprimerCeChoix(Population& p, MaillonCandidat& m, const MaillonChoix* lequel) {
    // place is the address of the pointer leading to the current link, so the head needs no
    // special case. With choices A, B, C and lequel B, it ends on A's suivant, which then receives
    // the result of suppressionchxT.
    MaillonChoix** place = &m.candidat.choix;
    while (*place && *place != lequel) place = &(*place)->suivant;
    // An empty list, a null lequel or another candidate's choice all end here, with nothing noted
    // or counted.
    if (!*place) return false;
    p.candidatsChanges.push_back(&m);
    *place = suppressionchxT(*place);
    --m.candidat.nbChoix;
    return true;
}
