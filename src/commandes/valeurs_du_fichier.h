// SPDX-License-Identifier: GPL-3.0-or-later
// Les villes ou les départements que tient le fichier de données, chacun
// une fois, triés : ce que la complétion du shell propose après --ville et
// --departement.
#pragma once

#include <string>
#include <vector>

enum class Lieu { Ville, Departement };

// Un fichier qui ne se lit pas n'en donne aucun, sans rien dire : Tab n'est
// pas le moment d'un message.
std::vector<std::string> valeursDuFichier(Lieu lieu);
