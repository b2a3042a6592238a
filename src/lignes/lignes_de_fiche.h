// SPDX-License-Identifier: GPL-3.0-or-later
// Les lignes d'une fiche du fichier de données, lues une à une : chacune a
// la forme que le format lui donne, ou le chargement est refusé, avec la
// ligne fautive et ce qui y était attendu. Chacune dit aussi si elle est
// écrite octet pour octet comme la sauvegarde l'écrirait.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lignes/lignes.h"
#include "part2.h"

// Une lecture en cours : ses lignes, et le refus, s'il y en a un.
struct Chargement {
    LecteurLignes r;
    std::string& refus;
    // Chaque ligne lue jusqu'ici est octet pour octet celle que la sauvegarde
    // écrirait à sa place (voir Decoupe::commeEcrite).
    bool commeEcrit = true;
};

// Ce qui a été lu, tel qu'on peut l'afficher dans un message d'une ligne.
std::string citation(std::string_view lu);

// Les refus : chacun écrit le message dans ch.refus et rend false.
bool refuser(Chargement& ch, const char* attendu, const std::string& lu);
bool erreurDeLecture(Chargement& ch);
bool ligneTropLongue(Chargement& ch);

// Un entier seul sur sa ligne (positif : pas de signe moins).
bool ligneEntier(Chargement& ch, std::int32_t& v, const char* attendu, bool positif);
// Ce qui ne va pas dans une ligne de notes, dit par quatreNotes.
struct FauteDeNotes {
    const char* attendu = nullptr;  // nullptr : pas de faute
    std::string_view lu;            // la note fautive, ou ce qui suit la quatrième
};

// Quatre notes séparées de blancs, et rien d'autre sur la ligne.
FauteDeNotes quatreNotes(std::string_view reste, float* notes[4]);
bool ligneNotes(Chargement& ch, float* notes[4]);
// Un mot seul sur sa ligne (nom, ville) : ni vide, ni blanc, 19 octets au plus.
bool ligneMot(Chargement& ch, char (&champ)[TAILLE_TEXTE], const char* attendu);
// Le reste d'une ligne (prénom, département) : blancs permis, 19 octets au plus.
bool ligneTexte(Chargement& ch, char (&champ)[TAILLE_TEXTE], const char* attendu);
// Les quatre lignes d'un choix.
bool lireC(Chargement& ch, Choix& c);
