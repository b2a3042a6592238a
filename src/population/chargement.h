// SPDX-License-Identifier: GPL-3.0-or-later
// Le chargement du fichier de données, un fil ou plusieurs : le résultat est
// le même, octet pour octet, quel que soit le nombre de fils.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "lignes/empreinte.h"
#include "part2.h"
#include "vitesse/decoupe.h"
#include "vitesse/parties.h"

// Une chaîne de candidats chargée, tenue : ses maillons sont rendus quand
// elle est détruite, et resservent au chargement suivant.
struct ChaineChargee {
    ListeCandidat candidats = nullptr;  // triée par nom
    int nbCandidats = 0;                // le nombre annoncé en tête du fichier
    // Vide : le fichier est chargé. Sinon le refus, qui nomme la ligne et ce
    // qui y était attendu ; la chaîne est alors vide.
    std::string refus;
    Decoupe decoupe;      // vide quand seuls certains candidats sont gardés
    Empreinte empreinte;  // de tout ce qui a été lu, du premier octet au dernier

    ChaineChargee() = default;
    ChaineChargee(ChaineChargee&& autre) noexcept;
    ChaineChargee& operator=(ChaineChargee&& autre) noexcept;
    ~ChaineChargee();
};

// Les seuls candidats qu'un chargement garde : ceux que choisit prend
// (appelé par plusieurs fils à la fois). Les autres sont lus et vérifiés
// comme tous, puis rendus aussitôt, leurs maillons resservant au suivant :
// qui ne cherche que quelques candidats ne paie pas la mémoire de tous.
struct Selection {
    std::function<bool(const Candidat&)> choisit;
    // choisit ne regarde que la fiche (numéro, nom, prénom, notes, nombre de
    // choix) : il est appelé avant les choix, et ceux d'un candidat écarté
    // sont lus et vérifiés sans prendre de maillon.
    bool surLaFiche = false;
};

// Charge le fichier fd, un vrai fichier de taille octets (ce que fstat vient
// d'en dire), lu depuis son premier octet sans toucher à sa position ; assez
// gros, il se lit par plusieurs fils. selection, s'il n'est pas nul, choisit les
// candidats gardés.
ChaineChargee charger(int fd, off_t taille, const Selection* selection = nullptr);

// Lit tout le flux et range ses candidats dans la chaîne l (triée par nom),
// met dans nbCandidats le nombre annoncé en tête du fichier, ferme le flux.
// Un fichier qui ne suit pas le format est refusé : refus reçoit un message
// qui nomme la ligne et ce qui était attendu, et la chaîne rendue est l
// inchangée (rien de ce qui a été lu n'y est gardé). Donne aussi la découpe
// de la chaîne rendue (si decoupe n'est pas nul ; vide quand l ne l'était
// pas) et l'empreinte de tout ce qui a été lu (si empreinte n'est pas nul).
// La chaîne rendue n'est plus tenue : à l'appelant de la rendre.
// Rend les maillons de la chaîne l, les parties connues (si elles sont les
// siennes) par les fils de l'équipe : une chaîne triée est éparpillée en
// mémoire, un défaut de cache par maillon.
void libererParParties(ListeCandidat l, Parties connues);

// Les parties de la chaîne notées au chargement, pour qui la parcourt par
// plusieurs fils (vides si seuls certains candidats sont gardés).
Parties parties(const ChaineChargee& c);
// Des parties seize fois plus petites, pour qui met en forme beaucoup plus
// d'octets par candidat : celles que le chargement a notées (vides s'il ne
// l'a pas fait) ; ou, dans tous les cas, trouvées par les fils de l'équipe.
Parties petitesPartiesDuChargement(const ChaineChargee& c);
std::vector<ListeCandidat> petitesParties(const ChaineChargee& c);

// Les maillons de c vivent jusqu'à la fin du processus, qui rend leur mémoire
// d'un coup : sa destruction ne les rend plus.
void garderJusquALaFin(ChaineChargee& c);

// Ce qu'un chargement a donné, rendu comme Chargementlistecandidat le rend :
// rangé dans l, le nombre, le refus, la découpe et l'empreinte à part.
ListeCandidat rendreCommeUnFlux(ChaineChargee&& c, ListeCandidat l, int& nbCandidats, std::string& refus,
                                Decoupe* decoupe = nullptr, Empreinte* empreinte = nullptr);

ListeCandidat Chargementlistecandidat(std::FILE* flux, ListeCandidat l, int& nbCandidats, std::string& refus,
                                      Decoupe* decoupe = nullptr, Empreinte* empreinte = nullptr);
