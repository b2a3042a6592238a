// SPDX-License-Identifier: GPL-3.0-or-later
#include "generation.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> noms = {
    "Martin",    "Bernard", "Thomas",   "Petit",   "Robert",   "Richard",  "Durand",   "Dubois",    "Moreau",
    "Laurent",   "Simon",   "Michel",   "Lefèvre", "Leroy",    "Roux",     "David",    "Bertrand",  "Morel",
    "Fournier",  "Girard",  "Bonnet",   "Dupont",  "Lambert",  "Fontaine", "Rousseau", "Vincent",   "Müller",
    "Lefebvre",  "Faure",   "André",    "Mercier", "Blanc",    "Guérin",   "Boyer",    "Garnier",   "Chevalier",
    "François",  "Legrand", "Gauthier", "Garcia",  "Perrin",   "Robin",    "Clément",  "Morin",     "Nicolas",
    "Henry",     "Roussel", "Mathieu",  "Gautier", "Masson",   "Marchand", "Duval",    "Denis",     "Dumont",
    "Marie",     "Lemaire", "Noël",     "Meyer",   "Dufour",   "Meunier",  "Brun",     "Blanchard", "Giraud",
    "Joly",      "Rivière", "Lucas",    "Brunet",  "Gaillard", "Barbier",  "Arnaud",   "Martinez",  "Gérard",
    "Roche",     "Renard",  "Schmitt",  "Roy",     "Leroux",   "Colin",    "Vidal",    "Caron",     "Picard",
    "Roger",     "Fabre",   "Aubert",   "Lemoine", "Renaud",   "Dumas",    "Lacroix",  "Olivier",   "Philippe",
    "Bourgeois", "Pierre",  "Benoît",   "Rey",     "Leclerc",  "Payet",    "Rolland",  "Leclercq",  "Guillaume",
    "Lecomte",   "Éluard",  "Ébrard",   "Œuvray",  "Çelik",    "abel",     "de_Vries", "Zola",      "Étienne",
};

const std::vector<std::string> prenoms = {
    "Jean",      "Marie",  "Léa",         "Chloé",        "Zoé",         "Hugo",     "Lucas",  "Inès",
    "Noé",       "Éloïse", "Jean Pierre", "Marie Claire", "Anne Sophie", "Jean-Luc", "Gaëlle", "Maël",
    "Loïc",      "Agnès",  "Hélène",      "Jérôme",       "Françoise",   "Benoît",   "Céline", "Raphaël",
    "Thaïs",     "Émile",  "Élodie",      "Mathéo",       "Camille",     "Jules",    "Louise", "Paul",
    "Ambre",     "Nathan", "Manon",       "Théo",         "Clément",     "Sarah",    "Ève",    "Pierre Yves",
    "Marie Ève", "Anaïs",  "Océane",      "Yanis",        "Lina",        "Adam",     "",
};

const std::vector<std::string> villes = [] {
    const std::vector<std::string> bases = {
        "Paris",    "Lyon",    "Marseille", "Toulouse", "Nice",    "Nantes",   "Strasbourg", "Montpellier",
        "Bordeaux", "Lille",   "Rennes",    "Reims",    "Toulon",  "Grenoble", "Dijon",      "Angers",
        "Nîmes",    "Brest",   "Limoges",   "Amiens",   "Tours",   "Metz",     "Besançon",   "Perpignan",
        "Orléans",  "Caen",    "Rouen",     "Mulhouse", "Nancy",   "Avignon",  "Poitiers",   "Pau",
        "Calais",   "Béziers", "Annecy",    "Chambéry", "Valence", "Quimper",  "Vannes",     "Lorient"};
    std::vector<std::string> v;
    for (const char* suffixe : {"", "-Nord", "-Sud", "-Est", "-Ouest"})
        for (const auto& b : bases) v.push_back(b + suffixe);
    return v;
}();

const std::vector<std::string> departements = {
    "Informatique",     "Mathématiques", "Génie civil",     "Droit",       "Médecine",       "Lettres modernes",
    "Physique",         "Chimie",        "Biologie",        "Économie",    "Histoire",       "Géographie",
    "Philosophie",      "Musique",       "Arts plastiques", "Psychologie", "Sociologie",     "Langues",
    "Génie électrique", "Sciences po",   "Architecture",    "Pharmacie",   "Kinésithérapie", "Électronique",
    "Mécanique",        "Agronomie",     "Gestion",         "Commerce",    "Journalisme",    "Cinéma",
};

struct Sortie {
    std::FILE* flux;
    std::string bloc;
    bool ok = true;

    void ligne(const std::string& s) {
        bloc += s;
        bloc += '\n';
        if (bloc.size() > (1 << 16)) vider();
    }
    void vider() {
        ok = ok && std::fwrite(bloc.data(), 1, bloc.size(), flux) == bloc.size();
        bloc.clear();
    }
};

std::string note(std::mt19937_64& g) {
    const unsigned centiemes = static_cast<unsigned>(g() % 2001);
    char s[16];
    std::snprintf(s, sizeof s, "%u.%02u", centiemes / 100, centiemes % 100);
    return s;
}

}  // namespace

bool genererFichier(std::FILE* flux, std::int32_t n, std::uint64_t graine) {
    return genererFichier(flux, n, graine, CHOIX_ORDINAIRES);
}

bool genererFichier(std::FILE* flux, std::int32_t n, std::uint64_t graine, NombreDeChoix choix) {
    std::mt19937_64 g(graine);
    auto tirer = [&](const std::vector<std::string>& v) -> const std::string& { return v[g() % v.size()]; };
    Sortie s{flux, {}};
    s.ligne(std::to_string(n));
    for (std::int32_t i = 0; i < n; ++i) {
        // Un nom sur quatre est composé, s'il tient en 19 octets.
        std::string nom = tirer(noms);
        if (g() % 4 == 0) {
            std::string compose = nom + "-" + tirer(noms);
            if (compose.size() <= 19) nom = compose;
        }
        s.ligne(std::to_string(i + 1));
        s.ligne(nom);
        s.ligne(tirer(prenoms));
        s.ligne(note(g) + "\t " + note(g) + "\t " + note(g) + "\t " + note(g));
        const int nbChoix = choix.min + static_cast<int>(g() % static_cast<unsigned>(choix.max - choix.min + 1));
        s.ligne(std::to_string(nbChoix));
        for (int k = 0; k < nbChoix; ++k) {
            s.ligne(tirer(villes));
            s.ligne(tirer(departements));
            s.ligne(std::to_string(g() % 100));
            s.ligne(std::to_string(g() % 10));
        }
    }
    s.vider();
    return s.ok && std::fflush(flux) == 0;
}
