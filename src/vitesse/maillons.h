// SPDX-License-Identifier: GPL-3.0-or-later
// La mémoire des maillons. Chaque maillon est alloué seul et rendu seul,
// mais un fichier d'un million de candidats en compte plus de quatre
// millions : plutôt qu'un appel à malloc chacun (et ses 8 à 16 octets
// d'en-tête), les maillons se taillent l'un après l'autre dans de grands
// blocs, servis en grandes pages quand le système le veut bien, et un maillon
// rendu sert au suivant de sa taille, dans ce fil ou dans un autre : une
// population détruite rend ses maillons à celle qui la remplace, et la
// mémoire d'un processus qui recharge le fichier reste celle d'une
// population.
#pragma once

#include <cstddef>

// Lève std::bad_alloc quand la mémoire manque.
// Mesuré : docs/journal-des-mesures.md, « Astuce : maillons taillés dans des blocs ».
void* allouerMaillon(std::size_t taille);
// Prend d'avance au système un bloc pour chacun des nbFils fils qui vont
// allouer des maillons : prendre un bloc bloque un instant tous les fils du
// processus (la carte de sa mémoire change), et plusieurs fils qui prennent
// chacun le leur en même temps, au milieu des défauts de page des autres,
// s'attendent les uns les autres.
// Mesuré : docs/journal-des-mesures.md, « Fils lancés tous avant de travailler ».
void preparerMaillons(std::size_t nbFils);
void rendreMaillon(void* maillon, std::size_t taille) noexcept;
