// SPDX-License-Identifier: GPL-3.0-or-later
#include "population/population.h"

#include <new>
#include <utility>
#include <vector>

#include "fiches/chaines.h"
#include "population/chargement.h"
#include "vitesse/fils.h"

// Loads the data file into a population, then edits candidates' choices in place. A load replaces
// the chain and empties the list of changed candidates, whose pointers refer to the previous
// chain.
void prendreLaChaine(Population& p, ChaineChargee&& c) { static_cast<ChaineChargee&>(p) = std::move(c); }

Issue chargerPopulation(Population& p, const AvantDAttendre& attendre) {
    if (Issue ouverture = ouvrirFichierDonnees(p.fichier, attendre); !ouverture.pret()) return ouverture;
    ChaineChargee c = charger(p.fichier.fd.get(), p.fichier.lu.st_size);
    // On a refusal p keeps its previous chain, though p.fichier has already been opened.
    if (!c.refus.empty()) return {IssueDuFichier::Refuse, std::move(c.refus)};
    // Must precede the move of c as a whole, which would leave nothing reliable to take here.
    p.fichier.empreinte = std::move(c.empreinte);
    prendreLaChaine(p, std::move(c));
    p.candidatsChanges.clear();
    return {};
}

void ajouterChoix(Population& p, MaillonCandidat& m, const Choix& c) {
    // Noted first: if push_back throws, the choices and nbChoix are still untouched.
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
    // Walks the links themselves, so removing the head needs no special case: for A, B, C and
    // lequel B, place ends on A's suivant.
    MaillonChoix** place = &m.candidat.choix;
    while (*place && *place != lequel) place = &(*place)->suivant;
    if (!*place) return false;
    p.candidatsChanges.push_back(&m);
    *place = suppressionchxT(*place);
    --m.candidat.nbChoix;
    return true;
}
