// SPDX-License-Identifier: GPL-3.0-or-later
// Fichiers de données réalistes et reproductibles, pour les mesures et les
// essais sur de gros volumes.
#pragma once

#include <cstdint>
#include <cstdio>

// Écrit dans flux un fichier de n candidats, le même pour la même graine :
// noms et prénoms français (accents, prénoms composés), 0 à 6 choix parmi
// 200 villes et 30 départements (certains avec un blanc), candidats et choix
// dans le désordre, tout texte en 19 octets au plus. false si une écriture
// a échoué.
bool genererFichier(std::FILE* flux, std::int32_t n, std::uint64_t graine);

// Le nombre de choix de chaque candidat, tiré entre min et max.
struct NombreDeChoix {
    int min, max;
};
constexpr NombreDeChoix CHOIX_ORDINAIRES{0, 6};
// Un fichier national : dix à quatorze choix par candidat.
constexpr NombreDeChoix CHOIX_NATIONAUX{10, 14};
bool genererFichier(std::FILE* flux, std::int32_t n, std::uint64_t graine, NombreDeChoix choix);

// Un fichier comme ceux d'un bureau, sous la forme exacte que le programme
// écrit (dans l'ordre des noms, les choix dans l'ordre des départements) :
// des noms de famille aux fréquences d'une vraie population (n / 4 noms
// distincts, les plus portés des centaines de fois sur cent mille, la
// plupart une ou deux fois), des accents, des prénoms composés, des
// départements à blanc, un étudiant sur trente sans choix.
bool genererFichierDuBureau(std::FILE* flux, std::int32_t n, std::uint64_t graine, NombreDeChoix choix);
