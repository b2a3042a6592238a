// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandes/filtres.h"

#include <algorithm>
#include <atomic>

#include "commandes/noms_numerotes.h"
#include "commun/messages.h"
#include "commun/pliage.h"

namespace {

// Ce que chaque fil a déjà vu pour un filtre : un texte n'est plié et
// comparé qu'à sa première rencontre.
// Mesuré : docs/journal-des-mesures.md, « Les filtres sur des noms numérotés ».
struct DejaVus {
    std::uint64_t filtre = 0;
    NomsNumerotes noms;
};

bool parmiLesPlies(const std::vector<std::string>& plies, const char (&texte)[TAILLE_TEXTE], std::uint64_t filtre,
                   DejaVus& vus) {
    if (plies.empty()) return true;
    if (vus.filtre != filtre) vus = DejaVus{filtre, {}};
    return vus.noms.gardes[vus.noms.numeroDe(texte, plies)] != 0;
}

std::atomic<std::uint64_t> filtresFaits = 0;

}  // namespace

bool FiltreDesLieux::garde(const Choix& c) const {
    thread_local DejaVus villesVues, departementsVus;
    return parmiLesPlies(villes, c.ville, numero, villesVues) &&
           parmiLesPlies(departements, c.departement, numero, departementsVus);
}

bool FiltreDesLieux::gardeLeCandidat(const Candidat& c) const {
    for (ListeChoix l = c.choix; l; l = l->suivant)
        if (garde(l->choix)) return true;
    return false;
}

FiltreDesLieux filtreDe(const LigneDeCommande& ligne) {
    FiltreDesLieux f;
    f.numero = ++filtresFaits;
    for (const std::string& v : valeursDe(ligne, "--ville")) f.villes.push_back(plier(v));
    for (const std::string& d : valeursDe(ligne, "--departement")) f.departements.push_back(plier(d));
    return f;
}

void direQuePersonneNEstGarde() { signaler("aucun étudiant ne correspond à ces filtres"); }
