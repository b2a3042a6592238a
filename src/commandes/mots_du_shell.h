// SPDX-License-Identifier: GPL-3.0-or-later
// Les mots que la complétion du shell propose (candidatures --mots).
#pragma once

#include <string_view>
#include <vector>

// Les mots que le shell propose, une ligne chacun, d'après ceux déjà tapés
// (tapes, sans le mot en cours) : après « -- », rien (des textes), ni après
// --help ; après une option qui prend une valeur, ses valeurs permises, les
// villes ou les départements du fichier nommé (--ville, --departement), et
// rien d'autre (un nombre, un nom de fichier : le shell complète les
// fichiers lui-même) ; sinon, les commandes tant qu'aucune n'est donnée
// (sauf après --simple), puis les options de la commande qui ne le sont pas
// déjà, chacune une fois. « --option=valeur » arrive en un mot (d'un
// script) ou en trois (de bash).
int motsDuShell(const std::vector<std::string_view>& tapes);
