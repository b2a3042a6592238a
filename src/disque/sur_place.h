// SPDX-License-Identifier: GPL-3.0-or-later
// La réécriture d'un fichier sur place (même inœud), le nouveau contenu tout
// prêt : la place qu'il demande est là avant que le premier octet de l'ancien
// ne soit écrit. Une panne au milieu de l'écriture laisse un fichier à moitié
// réécrit : c'est ce que cette voie abandonne.
#pragma once

#include <sys/types.h>

#include <string_view>

// 0, ou l'errno de l'échec ; entame dit alors si l'ancien contenu a été
// changé (sinon le fichier est tel qu'il était).
int reecrireSurPlace(int fd, off_t ancienne, std::string_view contenu, bool& entame);
