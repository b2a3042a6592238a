// SPDX-License-Identifier: GPL-3.0-or-later
// Une session du bureau sans terminal, menée de l'extérieur par des tubes :
// un collègue remplace le fichier entre deux lignes, la session relit.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct SessionMesuree {
    std::vector<double> relectures;  // de « aide » envoyé, le fichier changé, à sa réponse
    double memoireMo = 0;            // la mémoire résidente maximale de la session
};

// Lance « programme bureau » dans essai sur une copie d'original, choisit
// l'étudiant numero ; puis tours fois : un collègue remplace part2.don par
// une copie fraîche d'original, « aide » (la session relit le fichier avant
// d'y répondre), puis « ajouter Vannes Zoologie », enregistré.
SessionMesuree mesurerUneSession(const char* programme, const std::filesystem::path& essai,
                                 const std::filesystem::path& original, const std::string& numero, int tours);
