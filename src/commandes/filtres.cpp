// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandes/filtres.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "commun/messages.h"
#include "commun/pliage.h"

namespace {

// Une ville ou un département est l'un des quelques centaines que le
// fichier tient, chacun des millions de fois : chaque fil garde ce qu'il a
// déjà comparé pour ce filtre, plutôt que de plier chaque choix.
// Les textes déjà vus, copiés tels quels (TAILLE_TEXTE octets, sans rien
// prendre au tas) : les maillons d'un candidat écarté au chargement sont
// rendus aussitôt, une vue sur eux ne tiendrait pas.
// Mesuré : docs/journal-des-mesures.md, « statistiques : des numéros plutôt que des textes ».
using Texte = std::array<char, TAILLE_TEXTE>;

struct HacheDeTexte {
    std::size_t operator()(const Texte& t) const {
        return std::hash<std::string_view>{}(std::string_view(t.data(), strnlen(t.data(), t.size())));
    }
};

struct DejaVus {
    std::uint64_t filtre = 0;
    std::unordered_map<Texte, bool, HacheDeTexte> dedans;
};

bool parmiLesPlies(const std::vector<std::string>& plies, const char (&texte)[TAILLE_TEXTE], std::uint64_t filtre,
                   DejaVus& vus) {
    if (plies.empty()) return true;
    if (vus.filtre != filtre) vus = DejaVus{filtre, {}};
    Texte t{};
    std::memcpy(t.data(), texte, strnlen(texte, TAILLE_TEXTE));
    if (const auto v = vus.dedans.find(t); v != vus.dedans.end()) return v->second;
    const bool dedans = std::find(plies.begin(), plies.end(),
                                  plier(std::string_view(t.data(), strnlen(t.data(), t.size())))) != plies.end();
    vus.dedans.emplace(t, dedans);
    return dedans;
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
