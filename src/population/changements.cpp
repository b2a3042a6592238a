// SPDX-License-Identifier: GPL-3.0-or-later
#include "population/changements.h"

#include <algorithm>
#include <cstring>

#include "fiches/chaines.h"

namespace {

// La découpe ne dit plus où commencent les parties, ni que le fichier tient
// déjà la chaîne.
void defaireLaDecoupe(Population& p) {
    p.decoupe = Decoupe{};
    p.candidatsChanges.clear();
}

// La place où m est tenu dans la chaîne (le suivant de son précédent, ou la
// tête).
ListeCandidat* placeDe(Population& p, const MaillonCandidat& m) {
    ListeCandidat* place = &p.candidats;
    while (*place && *place != &m) place = &(*place)->suivant;
    return place;
}

// Range m, seul, à sa place dans la chaîne triée : après rang de ses égaux
// (tous, comme Insert, avec APRES_TOUS).
void ranger(Population& p, MaillonCandidat& m, std::size_t rang) {
    ListeCandidat* place = &p.candidats;
    while (*place && std::strcmp((*place)->candidat.nom, m.candidat.nom) < 0) place = &(*place)->suivant;
    for (std::size_t k = 0; k < rang && *place && std::strcmp((*place)->candidat.nom, m.candidat.nom) == 0; ++k)
        place = &(*place)->suivant;
    m.suivant = *place;
    *place = &m;
}

}  // namespace

MaillonChoix& ajouterChoixALaPlace(Population& p, MaillonCandidat& m, const Choix& c) {
    p.candidatsChanges.push_back(&m);
    ListeChoix* place = &m.candidat.choix;
    while (*place && std::strcmp((*place)->choix.departement, c.departement) <= 0) place = &(*place)->suivant;
    *place = InsertTC(*place, c);
    ++m.candidat.nbChoix;
    return **place;
}

void changerNotes(Population& p, MaillonCandidat& m, const float (&notes)[4]) {
    p.candidatsChanges.push_back(&m);
    m.candidat.moyMaths = notes[0];
    m.candidat.moyFrancais = notes[1];
    m.candidat.moyAnglais = notes[2];
    m.candidat.moySpecialite = notes[3];
}

void changerCodes(Population& p, MaillonCandidat& m, MaillonChoix& choix, std::int32_t code1, std::int32_t code2) {
    p.candidatsChanges.push_back(&m);
    choix.choix.code1 = code1;
    choix.choix.code2 = code2;
}

void changerNom(Population& p, MaillonCandidat& m, const char (&nom)[TAILLE_TEXTE], const char (&prenom)[TAILLE_TEXTE],
                std::size_t rang) {
    ListeCandidat* place = placeDe(p, m);
    if (!*place) return;
    *place = m.suivant;
    std::memcpy(m.candidat.nom, nom, TAILLE_TEXTE);
    std::memcpy(m.candidat.prenom, prenom, TAILLE_TEXTE);
    ranger(p, m, rang);
    defaireLaDecoupe(p);
}

MaillonCandidat& nouveauCandidat(Population& p, const Candidat& c, std::size_t rang) {
    MaillonCandidat* m = InsertT(nullptr, c);
    ranger(p, *m, rang);
    ++p.nbCandidats;
    defaireLaDecoupe(p);
    return *m;
}

void retirerCandidat(Population& p, MaillonCandidat& m) {
    ListeCandidat* place = placeDe(p, m);
    if (!*place) return;
    *place = m.suivant;
    m.suivant = nullptr;
    libererCandidats(&m);
    --p.nbCandidats;
    defaireLaDecoupe(p);
}
