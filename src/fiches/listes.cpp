// SPDX-License-Identifier: GPL-3.0-or-later
// Les chaînes de candidats et de choix. Une chaîne est aussi longue que le
// fichier de données : tout parcours est une boucle, jamais une récursion, et
// un pointeur sur le lien examiné évite le cas particulier de la tête.
#include <cstring>
#include <new>
#include <type_traits>

#include "fiches/chaines.h"
#include "part2.h"
#include "vitesse/maillons.h"

// Keeps singly linked chains of candidates and of choices, and fills the fixed-size text fields
// they hold. A caller owns a chain through its head, so a function that can change the head
// returns it and the result must replace the old pointer. Insertion and merging rely on chains
// already sorted in strcmp order, and they place a node after its equals. The searches test
// equality alone and return the first match, so they also work on unsorted chains.
bool copierTexte(char (&champ)[TAILLE_TEXTE], std::string_view texte) {
    if (texte.size() > LONGUEUR_MAX_TEXTE) return false;
    // Clearing the whole field first leaves no tail of a longer earlier text; texte must therefore
    // not point into champ.
    std::memset(champ, 0, TAILLE_TEXTE);
    std::memcpy(champ, texte.data(), texte.size());
    return true;
}

namespace {

// Chaque maillon est pris seul et rendu seul, dans les blocs de
// vitesse/maillons.
template <class Maillon, class Contenu>
Maillon* nouveauMaillon(const Contenu& contenu, Maillon* suivant) {
    // Nodes are given back without running a destructor, so a type that needed one would leak.
    static_assert(std::is_trivially_destructible_v<Maillon>);
    return new (allouerMaillon(sizeof(Maillon))) Maillon{contenu, suivant};
}

template <class Maillon>
void rendre(Maillon* m) {
    rendreMaillon(m, sizeof(Maillon));
}

}  // namespace

ListeChoix InsertTC(ListeChoix l, Choix c) { return nouveauMaillon<MaillonChoix>(c, l); }

ListeChoix InsertC(ListeChoix l, Choix c) {
    // p stops on the link to rewrite, the last null one included. Inserting B into A, B, C passes
    // the equal B and lands before C.
    MaillonChoix** p = &l;
    while (*p && std::strcmp((*p)->choix.departement, c.departement) <= 0) p = &(*p)->suivant;
    *p = InsertTC(*p, c);
    return l;
}

ListeCandidat InsertT(ListeCandidat l, Candidat c) { return nouveauMaillon<MaillonCandidat>(c, l); }

ListeCandidat Insert(ListeCandidat l, Candidat c) {
    MaillonCandidat** p = &l;
    while (*p && std::strcmp((*p)->candidat.nom, c.nom) <= 0) p = &(*p)->suivant;
    *p = InsertT(*p, c);
    return l;
}

MaillonCandidat* recherchenom(ListeCandidat l, const char* nom) {
    while (l && std::strcmp(l->candidat.nom, nom) != 0) l = l->suivant;
    return l;
}

MaillonChoix* recherchechx(ListeChoix l, const char* departement) {
    while (l && std::strcmp(l->choix.departement, departement) != 0) l = l->suivant;
    return l;
}

// Seul le premier choix de chaque candidat compte.
bool premierChoixEst(const Candidat& c, const char* ville, const char* departement) {
    const MaillonChoix* premier = c.choix;
    return premier && std::strcmp(premier->choix.ville, ville) == 0 &&
           std::strcmp(premier->choix.departement, departement) == 0;
}

MaillonCandidat* recherchevilledpt(ListeCandidat l, const char* ville, const char* departement) {
    for (; l; l = l->suivant)
        if (premierChoixEst(l->candidat, ville, departement)) return l;
    return nullptr;
}

MaillonChoix* majchoix(MaillonChoix* m, Choix c) {
    m->choix = c;
    return m;
}

ListeChoix suppressionchx(ListeChoix l, const char* departement) {
    MaillonChoix** p = &l;
    while (*p && std::strcmp((*p)->choix.departement, departement) != 0) p = &(*p)->suivant;
    // Only the first match is removed; without one, the chain comes back unchanged.
    if (*p) *p = suppressionchxT(*p);
    return l;
}

ListeChoix suppressionchxT(MaillonChoix* m) {
    // The link is read before the node is given back, since m cannot be used afterwards.
    ListeChoix suite = m->suivant;
    rendre(m);
    return suite;
}

ListeCandidat fusionnerCandidats(ListeCandidat l, ListeCandidat nouveaux) {
    if (!l) return nouveaux;
    MaillonCandidat** p = &l;
    // Nodes are relinked, not copied, and p never moves back because both chains are sorted.
    // Merging A, B into A, C gives the old A, the new A, B, C.
    while (nouveaux) {
        while (*p && std::strcmp((*p)->candidat.nom, nouveaux->candidat.nom) <= 0) p = &(*p)->suivant;
        MaillonCandidat* m = nouveaux;
        nouveaux = nouveaux->suivant;
        m->suivant = *p;
        *p = m;
        p = &m->suivant;
    }
    return l;
}

void libererChoix(ListeChoix l) {
    while (l) l = suppressionchxT(l);
}

ListeChoix choixALaPlace(ListeChoix l, std::int32_t place) {
    for (std::int32_t k = 1; l && k < place; ++k) l = l->suivant;
    // A place of 0 or less skips the loop with l still on the head, hence this test.
    return place >= 1 ? l : nullptr;
}

void libererCandidats(ListeCandidat l) {
    while (l) {
        MaillonCandidat* suite = l->suivant;
        // The choices go first, while the node holding their head is still valid.
        libererChoix(l->candidat.choix);
        rendre(l);
        l = suite;
    }
}
