// SPDX-License-Identifier: GPL-3.0-or-later
// Ce que le bureau lit d'une ligne de commandes : ses mots, et les valeurs
// d'une fiche qu'ils donnent, aux règles du fichier de données. Chaque
// lecture rend false en disant pourquoi dans faute.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "part2.h"

// Les mots d'une ligne, séparés par des blancs ; un mot entre guillemets peut
// en tenir (« "Génie civil" »). Un « # » hors des guillemets commence un
// commentaire, jusqu'à la fin de la ligne.
bool decouperEnMots(std::string_view ligne, std::vector<std::string>& mots, std::string& faute);

// Un mot (nom, ville) : de 1 à 19 octets, sans blanc. quoi le nomme dans la
// faute (« le nom »).
bool lireMotDeFiche(const std::string& v, char (&champ)[TAILLE_TEXTE], const char* quoi, std::string& faute);
// Un texte (prénom, département) : de 1 à 19 octets, sans fin de ligne.
bool lireTexteDeFiche(const std::string& v, char (&champ)[TAILLE_TEXTE], const char* quoi, std::string& faute);
// Une note de 0 à 20, deux décimales au plus, le point décimal.
bool lireNoteDeFiche(const std::string& v, float& note, std::string& faute);
// Un entier (un code).
bool lireEntierDeFiche(const std::string& v, std::int32_t& entier, const char* quoi, std::string& faute);
// La place K d'un choix parmi nbChoix (de 1 à nbChoix).
bool lirePlaceDeChoix(const std::string& v, std::int32_t nbChoix, std::int32_t& place, std::string& faute);
