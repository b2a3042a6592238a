// SPDX-License-Identifier: GPL-3.0-or-later
// Qui tient un verrou, là où le système le dit, et ce qu'il faut pour
// reconnaître un processus : le processus dont une description de fichier
// ouverte porte un verrou sur un fichier (/proc/PID/fdinfo), son
// utilisateur, l'instant de son lancement.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <optional>
#include <string>

struct Occupant {
    std::string utilisateur;  // vide si le système ne le dit pas
    std::string depuis;       // « 10:32 », « 23/12 à 18:05 » ; vide de même
    long processus = 0;       // 0 de même
};

// Le processus qui porte un verrou d'écriture (lecture : de lecture) sur ce
// fichier ; l'heure est celle de son lancement.
Occupant occupantDu(const struct stat& fichier, bool lecture = false);

// L'instant du lancement d'un processus, en tops d'horloge depuis le
// démarrage de la machine ; rien s'il ne tourne plus (zombie compris).
std::optional<unsigned long long> lancementDe(long pid);
// Le même instant, en secondes depuis l'époque.
std::optional<std::time_t> heureDeLancement(unsigned long long tops);
// « 10:32 » aujourd'hui, « 23/12 à 18:05 » un autre jour ; vide si
// l'heure ne se dit pas.
std::string heureEnClair(std::time_t t);
std::string nomDeLUtilisateur(uid_t uid);
