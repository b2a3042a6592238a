// SPDX-License-Identifier: GPL-3.0-or-later
// Un texte du fichier montré à une personne : ses caractères de contrôle
// (un octet de 0 à 31 hors tabulation et fin de ligne, DEL) écrits « ^[ »,
// « ^? », ceux de 128 à 159 et les octets qui ne sont pas de l'UTF-8
// valide écrits U+FFFD. Une séquence d'échappement tirée du fichier ne
// change ainsi ni le titre ni l'état du terminal. Un script, lui, reçoit
// les octets tels quels.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

std::string affichable(std::string_view texte);

// Le même, sur un texte qui arrive par morceaux (un caractère peut y être
// coupé en deux) : ce qui est sûr à écrire de chaque morceau, le reste
// gardé pour le suivant ; finir() rend ce qui restait.
class Neutralisation {
   public:
    std::string passer(std::string_view morceau);
    std::string finir();

   private:
    std::string attente_;  // le début d'un caractère coupé
};

// Le défaut d'un texte tapé pour le fichier (un nom, une ville) : nullptr
// s'il n'en a pas, sinon ce qu'il a (« contient un caractère de contrôle »,
// « n'est pas de l'UTF-8 valide »).
const char* defautDuTexte(std::string_view texte);

// Une valeur citée dans un message : ses 60 premiers caractères au plus
// (suivis de « … » s'il y en a d'autres), affichable.
std::string citee(std::string_view valeur);
