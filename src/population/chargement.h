// SPDX-License-Identifier: GPL-3.0-or-later
// Le chargement, un fil ou plusieurs : le résultat est le même, octet pour
// octet, quel que soit le nombre de fils.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

#include "lignes/empreinte.h"
#include "part2.h"
#include "vitesse/decoupe.h"

// Lit tout le flux et range ses candidats dans la chaîne l (triée par nom),
// met dans nbCandidats le nombre annoncé en tête du fichier, ferme le flux.
// Un fichier qui ne suit pas le format est refusé : refus reçoit un message
// qui nomme la ligne et ce qui était attendu, et la chaîne rendue est l
// inchangée (rien de ce qui a été lu n'y est gardé). Donne aussi la découpe
// de la chaîne rendue (si decoupe n'est pas nul ; vide quand l ne l'était
// pas) et l'empreinte de tout ce qui a été lu, du premier octet du flux au
// dernier (si empreinte n'est pas nul).
ListeCandidat Chargementlistecandidat(std::FILE* flux, ListeCandidat l, int& nbCandidats, std::string& refus,
                                      Decoupe* decoupe = nullptr, Empreinte* empreinte = nullptr);
// Le même lu comme par nbFils fils (1 : d'un bout à l'autre ; sinon en
// morceaux, au moins nbFils, que l'équipe de fils se partage).
// morceauxLus, s'il n'est pas nul, reçoit le nombre de morceaux (1 quand le
// fichier a été lu d'un bout à l'autre).
// garder, s'il n'est pas nul, choisit les candidats gardés dans la chaîne
// (appelé par plusieurs fils à la fois) : les autres sont lus et vérifiés
// comme tous, puis rendus aussitôt, leurs maillons resservant au suivant.
// Qui ne cherche que quelques candidats ne paie pas la mémoire de tous ; la
// chaîne n'a alors pas de découpe.
struct Garder {
    std::function<bool(const Candidat&)> choisit;
    // choisit ne regarde que la fiche (numéro, nom, prénom, notes, nombre de
    // choix) : il est appelé avant les choix, et ceux d'un candidat écarté
    // sont lus et vérifiés sans prendre de maillon.
    bool surLaFiche = false;
};
ListeCandidat chargerAvecFils(std::FILE* flux, ListeCandidat l, int& nbCandidats, std::string& refus, unsigned nbFils,
                              Decoupe* decoupe = nullptr, Empreinte* empreinte = nullptr,
                              std::size_t* morceauxLus = nullptr, const Garder* garder = nullptr);
// Chargementlistecandidat qui ne garde que les candidats que garder choisit.
ListeCandidat chargerCeuxQui(std::FILE* flux, int& nbCandidats, std::string& refus, Empreinte* empreinte,
                             const Garder& garder);
