// SPDX-License-Identifier: GPL-3.0-or-later
#include "commun/fichier_nomme.h"

#include <cstdlib>
#include <utility>

namespace {
// Keeps the run's data file path in one string, set by nommerLeFichierDeDonnees and read by
// fichierDeDonnees; fichierVoulu only works out which name applies and stores nothing.
std::string& nom() {
    static std::string n = NOM_PAR_DEFAUT;
    return n;
}
}  // namespace

void nommerLeFichierDeDonnees(std::string chemin) { nom() = std::move(chemin); }

const std::string& fichierDeDonnees() { return nom(); }

std::string fichierVoulu(const std::string& parLOption) {
    if (!parLOption.empty()) return parLOption;
    const char* variable = std::getenv(VARIABLE_DU_FICHIER);
    return variable && *variable ? variable : NOM_PAR_DEFAUT;
}
