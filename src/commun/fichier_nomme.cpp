// SPDX-License-Identifier: GPL-3.0-or-later
#include "commun/fichier_nomme.h"

#include <utility>

namespace {
std::string& nom() {
    static std::string n = NOM_PAR_DEFAUT;
    return n;
}
}  // namespace

void nommerLeFichierDeDonnees(std::string chemin) { nom() = std::move(chemin); }

const std::string& fichierDeDonnees() { return nom(); }
