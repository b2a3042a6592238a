// SPDX-License-Identifier: GPL-3.0-or-later
// L'écriture de la population dans le fichier de données, et rien d'autre :
// d'ordinaire le nouveau contenu va dans un nouveau fichier
// (disque/remplacement.h) qui prend la place de l'ancien ; une panne ou un arrêt à
// n'importe quel moment laisse l'ancien fichier ou le nouveau, entier, et rien
// à côté. Quand le nouveau fichier ne pourrait pas être le même que l'ancien,
// le fichier est réécrit sur place (disque/sur_place.h). Rien n'est écrit si
// les octets seraient les mêmes, ni si un autre programme a changé le
// fichier depuis son chargement. Ni affichage ni dialogue : ce qui est fait
// se rend comme une valeur.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <string>

#include "population/population.h"

// FaitSansLeDossier : le nouveau fichier est en place, mais le dossier n'a
// pas pu être synchronisé.
enum class Enregistrement { Fait, RienAChanger, FaitSansLeDossier, ModifieAilleurs, Echec };

struct Sauvegarde {
    Enregistrement issue = Enregistrement::Echec;
    // Echec, FaitSansLeDossier : la cause, et ce qu'il en est du fichier.
    std::string pourquoi;
    // Fait, FaitSansLeDossier, RienAChanger : l'état du fichier tel qu'il est
    // écrit, pris sous le verrou (qui le retrouve ainsi sait que personne n'y
    // a touché depuis).
    struct stat ecrit {};
};

// Réécrit le fichier en entier depuis la population, sauf s'il a changé
// depuis son chargement (ModifieAilleurs : rien n'est écrit) ou que ses
// octets seraient les mêmes (RienAChanger), puis rend le verrou et lâche
// l'ancien fichier : plus rien ne l'attend. contenuEcrit, s'il est donné,
// passe à vrai (et qui l'attend est réveillé) quand le nouveau contenu est
// écrit, avant qu'il ne soit synchronisé sur le disque, ou quand il n'y a
// rien à écrire.
Sauvegarde Save(Population& p, std::atomic<bool>* contenuEcrit = nullptr);
