// SPDX-License-Identifier: GPL-3.0-or-later
// Les fiches des candidats et de leurs choix, et les opérations sur leurs
// chaînes. Chaque opération reçoit la chaîne ou la fiche qu'elle traite et
// rend le résultat ; les maillons viennent de la réserve de vitesse/maillons.
// Le chargement, la sauvegarde, l'affichage et la saisie ont chacun leur
// en-tête.
#pragma once

#include <cstdint>
#include <string_view>

// Un texte tient dans 20 octets : 19 au plus, plus le zéro final.
constexpr std::size_t TAILLE_TEXTE = 20;
constexpr std::size_t LONGUEUR_MAX_TEXTE = TAILLE_TEXTE - 1;

struct Choix {
    char ville[TAILLE_TEXTE];
    char departement[TAILLE_TEXTE];
    std::int32_t code1;
    std::int32_t code2;
};

struct MaillonChoix {
    Choix choix;
    MaillonChoix* suivant;
};
using ListeChoix = MaillonChoix*;

struct Candidat {
    std::int32_t numero;
    char nom[TAILLE_TEXTE];
    char prenom[TAILLE_TEXTE];
    float moyMaths;
    float moyFrancais;
    float moyAnglais;
    float moySpecialite;
    std::int32_t nbChoix;
    ListeChoix choix;
};

struct MaillonCandidat {
    Candidat candidat;
    MaillonCandidat* suivant;
};
using ListeCandidat = MaillonCandidat*;

// Copie un texte dans un champ de 20 octets, complété de zéros. Un texte de
// plus de 19 octets n'est jamais coupé : la copie est refusée (false).
bool copierTexte(char (&champ)[TAILLE_TEXTE], std::string_view texte);

// --- Chaînes (fiches/listes.cpp) ---
// Chaque opération prend une chaîne par son premier maillon et rend le
// (nouveau) premier maillon, que l'appelant range à la place de l'ancien.
// Une allocation impossible lève std::bad_alloc ; main la signale.
ListeChoix InsertTC(ListeChoix l, Choix c);
ListeChoix InsertC(ListeChoix l, Choix c);
ListeCandidat InsertT(ListeCandidat l, Candidat c);
ListeCandidat Insert(ListeCandidat l, Candidat c);
MaillonCandidat* recherchenom(ListeCandidat l, const char* nom);
MaillonChoix* recherchechx(ListeChoix l, const char* departement);
MaillonCandidat* recherchevilledpt(ListeCandidat l, const char* ville, const char* departement);
// Le premier choix de c est-il de cette ville et de ce département ? Ce que
// recherchevilledpt cherche, candidat par candidat.
bool premierChoixEst(const Candidat& c, const char* ville, const char* departement);
MaillonChoix* majchoix(MaillonChoix* m, Choix c);
ListeChoix suppressionchx(ListeChoix l, const char* departement);
ListeChoix suppressionchxT(MaillonChoix* m);
