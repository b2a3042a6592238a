// Module des candidats : les fiches, leurs chaînes, le fichier de données,
// l'affichage et la saisie au clavier. Le module ne garde aucun état : chaque
// opération reçoit la chaîne ou la fiche qu'elle traite et rend le résultat.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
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

// --- Chaînes (part2_listes.cpp) ---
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
MaillonChoix* majchoix(MaillonChoix* m, Choix c);
ListeChoix suppressionchx(ListeChoix l, const char* departement);
ListeChoix suppressionchxT(MaillonChoix* m);

// --- Fichier de données (part2_chargement.cpp, part2_sauvegarde.cpp) ---
constexpr const char* NOM_FICHIER = "part2.don";

// Lit tout le flux et range ses candidats dans la chaîne l (triée par nom),
// met dans nbCandidats le nombre annoncé en tête du fichier, ferme le flux.
// Un fichier qui ne suit pas le format est refusé : refus reçoit un message
// qui nomme la ligne et ce qui était attendu, et la chaîne rendue est l
// inchangée (rien de ce qui a été lu n'y est gardé).
ListeCandidat Chargementlistecandidat(std::FILE* flux, ListeCandidat l, int& nbCandidats, std::string& refus);

void saveC(ListeCandidat l, std::FILE* flux);
void saveChx(ListeChoix l, std::FILE* flux);

// --- Affichage (part2_affichage.cpp) ---
void AffC(Candidat c, std::FILE* sortie = stdout);
void affnomcand(Candidat c, std::FILE* sortie = stdout);
void AffCh(Choix c, std::FILE* sortie = stdout);
void AffListChoix(ListeChoix l, std::FILE* sortie = stdout);
void AffListeCandidat(MaillonCandidat* m, std::FILE* sortie = stdout);
void AffCandid(MaillonCandidat* m, const char* ville, const char* departement, std::FILE* sortie = stdout);
// La fiche d'un candidat telle que AffListeCandidat l'affiche : AffC, le
// repère d'un candidat sans choix, puis ses choix.
void AffCandidatEtChoix(const Candidat& c, std::FILE* sortie = stdout);

// --- Saisie au clavier (part2_clavier.cpp) ---
// Un nouveau choix saisi au clavier, codes à 0 ; rien à la fin de l'entrée.
std::optional<Choix> lirechx();
