// Ce que la sauvegarde demande au fichier de données sur le disque.
#pragma once

#include <sys/stat.h>

#include <string>

#include "part2.h"

// Le nom sous lequel un nouveau fichier attend, le temps d'un renommage (ou
// d'une écriture, là où il ne peut naître sans nom), de prendre la place de
// l'ancien.
std::string nomDuNouveauFichier(const FichierDonnees& f);

// Même fichier (appareil, inœud), même taille, même date de modification à
// la nanoseconde.
bool memeEtat(const struct stat& a, const struct stat& b);

// Le nom mène-t-il toujours, liens suivis à nouveau, au fichier chargé, et
// ce fichier est-il tel qu'au chargement ?
bool toujoursLeFichierLu(const FichierDonnees& f);

// Une cause d'échec du système, en clair.
std::string cause(int erreur);
