// SPDX-License-Identifier: GPL-3.0-or-later
#include "population/population.h"

#include <new>
#include <utility>
#include <vector>

#include "fiches/chaines.h"
#include "population/chargement.h"
#include "vitesse/fils.h"

Population::~Population() { libererParParties(candidats, decoupe.debuts); }

void garderJusquALaFin(Population& p) {
    // Atteignables d'ici jusqu'à la fin, pour LeakSanitizer qui sinon les
    // dirait perdus.
    static auto* const gardees = new std::vector<ListeCandidat>;
    try {
        gardees->push_back(p.candidats);
    } catch (const std::bad_alloc&) {
        return;  // sans place pour la garder, la chaîne est rendue à la destruction
    }
    p.candidats = nullptr;
    p.decoupe = Decoupe{};
}

Parties parties(const Population& p) { return p.decoupe.debuts; }
Parties petitesParties(const Population& p) { return p.decoupe.debutsDesPetitesParties; }

Parties parties(const ChaineChargee& c) { return c.decoupe.debuts; }

// Sans petites parties notées au chargement (une chaîne triée), chaque fil
// redécoupe une partie.
// Mesuré : docs/mesures.md, « exporter : des parties plus petites », « exporter : les petites parties notées au
// chargement ».
std::vector<ListeCandidat> petitesParties(const ChaineChargee& c) {
    const Decoupe& d = c.decoupe;
    if (!d.debutsDesPetitesParties.empty()) return d.debutsDesPetitesParties;
    std::vector<std::vector<ListeCandidat>> sous(d.debuts.size());
    enParallele(d.debuts.size(), [&](std::size_t p) {
        const ListeCandidat fin = p + 1 < d.debuts.size() ? d.debuts[p + 1] : nullptr;
        std::size_t k = 0;
        for (ListeCandidat m = d.debuts[p]; m != fin; m = m->suivant, ++k)
            if (k % CANDIDATS_PAR_PETITE_PARTIE == 0) sous[p].push_back(m);
    });
    std::vector<ListeCandidat> fines;
    for (const auto& v : sous) fines.insert(fines.end(), v.begin(), v.end());
    return fines;
}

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
    ChaineChargee c = charger(p.fichier.fd.get(), p.fichier.lu.st_size);
    if (!c.refus.empty()) {
        message = std::move(c.refus);
        return IssueDuChargement::Refusee;
    }
    libererCandidats(std::exchange(p.candidats, std::exchange(c.candidats, nullptr)));
    p.nbCandidats = c.nbCandidats;
    p.decoupe = std::move(c.decoupe);
    p.fichier.empreinte = std::move(c.empreinte);
    p.candidatsChanges.clear();
    return IssueDuChargement::Chargee;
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
