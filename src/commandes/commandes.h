// SPDX-License-Identifier: GPL-3.0-or-later
// Les commandes qui lisent le fichier de données sans jamais l'écrire :
// chercher des candidats, exporter les candidatures en CSV. Elles rendent le
// statut de sortie : 0 fait (chercher : quelqu'un trouvé), 1 personne
// (chercher), 3 une sortie qui n'a pas pu être écrite en entier, 255 le
// fichier absent, illisible ou refusé (son message sur la sortie d'erreur).
#pragma once

#include "commandes/arguments.h"

int chercher(const LigneDeCommande& ligne);
// La boucle de travail du bureau : elle écrit le fichier, un changement à la
// fois (voir bureau.cpp).
int bureau(const LigneDeCommande& ligne);
int exporter(const LigneDeCommande& ligne);
int statistiques(const LigneDeCommande& ligne);
