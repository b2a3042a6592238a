// SPDX-License-Identifier: GPL-3.0-or-later
// Qui tient le verrou d'un fichier, là où le système le dit : le processus
// dont une description de fichier ouverte porte le verrou d'écriture
// (/proc/PID/fdinfo), son utilisateur et l'heure de son lancement. Le verrou
// se prend au lancement d'une exécution : c'est depuis quand elle le tient.
#pragma once

#include <sys/stat.h>

#include <string>

struct Occupant {
    std::string utilisateur;  // vide si le système ne le dit pas
    std::string depuis;       // « 10:32 », « 23/12 à 18:05 » ; vide de même
};

Occupant occupantDu(const struct stat& fichier);
