// SPDX-License-Identifier: GPL-3.0-or-later
#include "generation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Writes made-up student records as text, one value per line except the four marks, which share a
// line. One generator draws and writes record by record; the other draws the whole set in memory,
// sorts the choices by department and the students by family name, then writes. Both take their
// draws from a single mt19937_64 seeded by graine, so adding, removing or moving a draw changes
// whatever is drawn after it. Output passes through a Sortie buffer that has to be emptied by hand
// at the end, and the result returned is false once a write or the flush has failed.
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

// The empty string has to stay last: genererFichierDuBureau leaves it out by drawing modulo size()
// - 1, while genererFichier can draw it and then writes an empty line.
const std::vector<std::string> prenoms = {
    "Jean",      "Marie",  "Léa",         "Chloé",        "Zoé",         "Hugo",     "Lucas",  "Inès",
    "Noé",       "Éloïse", "Jean Pierre", "Marie Claire", "Anne Sophie", "Jean-Luc", "Gaëlle", "Maël",
    "Loïc",      "Agnès",  "Hélène",      "Jérôme",       "Françoise",   "Benoît",   "Céline", "Raphaël",
    "Thaïs",     "Émile",  "Élodie",      "Mathéo",       "Camille",     "Jules",    "Louise", "Paul",
    "Ambre",     "Nathan", "Manon",       "Théo",         "Clément",     "Sarah",    "Ève",    "Pierre Yves",
    "Marie Ève", "Anaïs",  "Océane",      "Yanis",        "Lina",        "Adam",     "",
};

// 40 bases times 5 suffixes give 200 towns, grouped by suffix: index 1 is Lyon, index 41 is
// Lyon-Nord.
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

// Gathers lines so that fwrite is called on large blocks rather than on single lines. Nothing is
// flushed on destruction, so the owner must call vider() after the last line or lose the tail.
struct Sortie {
    std::FILE* flux;
    std::string bloc;
    bool ok = true;

    void ligne(const std::string& s) {
        bloc += s;
        bloc += '\n';
        // The test comes after the append, so a block can pass 65,536 bytes by part of a line, and
        // a line is never split between two blocks.
        if (bloc.size() > (1 << 16)) vider();
    }
    void vider() {
        // Once a write has failed, ok stays false and the short circuit skips later writes. The
        // block is still cleared, so memory stays bounded while the caller carries on to the end.
        ok = ok && std::fwrite(bloc.data(), 1, bloc.size(), flux) == bloc.size();
        bloc.clear();
    }
};

// Draws a whole number of hundredths from 0 to 2000, which avoids any floating-point rounding:
// 1305 gives "13.05", and the zero padding turns 1205 into "12.05" rather than "12.5".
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

// Requires choix.max >= choix.min, since the width max - min + 1 is used as a modulus. With n at 0
// only the count line is written. The stream is flushed but left open for the caller.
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
            // size() counts bytes, so an accented letter in UTF-8 weighs two. The longest entries
            // of noms take 9 bytes, and 9 + 1 + 9 = 19 just fits; a longer entry would make this
            // test start refusing pairs.
            if (compose.size() <= 19) nom = compose;
        }
        s.ligne(std::to_string(i + 1));
        s.ligne(nom);
        s.ligne(tirer(prenoms));
        s.ligne(note(g) + "\t " + note(g) + "\t " + note(g) + "\t " + note(g));
        // Both bounds are included: min 1 and max 3 give 1 + (0 to 2).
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
    // fwrite may leave data in the stdio buffer, so a full disk may show only at this flush.
    return s.ok && std::fflush(flux) == 0;
}

namespace {

// Des noms de famille plausibles au-delà des cent courants : deux ou trois
// syllabes, des accents, des noms composés ; tous distincts, 19 octets au
// plus, chacun un seul mot.
std::vector<std::string> nomsDeFamille(std::size_t combien, std::mt19937_64& g) {
    static const std::vector<std::string> debuts = {"Bou", "Cha", "Le",  "Ma", "Ro", "Gé",  "Du",  "Fa",  "Ber",
                                                    "Vil", "Mon", "Lé",  "Pé", "Dé", "Gau", "Bri", "Cor", "Fer",
                                                    "Gi",  "Lan", "Mar", "Pa", "Sa", "Tes", "Vé",  "Ab"};
    static const std::vector<std::string> milieux = {"",   "ri", "lan", "ber", "mo", "ne", "ta", "vi",
                                                     "lè", "ço", "rou", "ga",  "pi", "do", "sé"};
    static const std::vector<std::string> fins = {"t",    "ard", "ier",  "eau", "in",   "on",  "et",  "aud",
                                                  "ès",   "ot",  "ault", "oux", "elle", "and", "é",   "ac",
                                                  "enne", "ez",  "ier",  "ois", "y",    "is",  "ard", "ëlle"};
    // The common names go first because Zipf gives the lowest indices the most weight: they become
    // the most frequent ones.
    std::vector<std::string> tous(noms.begin(), noms.end());
    std::set<std::string> vus(tous.begin(), tous.end());
    // Ends only when combien distinct names exist, so combien must stay below what the syllables
    // can form: at most 26 × 15 × 22 = 8,580 without a hyphen ("ier" and "ard" appear twice among
    // the endings), more with the hyphenated ones.
    while (tous.size() < combien) {
        std::string n = debuts[g() % debuts.size()] + milieux[g() % milieux.size()] + fins[g() % fins.size()];
        if (g() % 10 == 0) n += "-" + noms[g() % noms.size()];
        // The length is tested first, so a name that is too long never enters vus:
        // "Gaulanenne-Chevalier" makes 20 bytes and is redrawn. insert().second is false for a
        // duplicate.
        if (n.size() <= 19 && vus.insert(n).second) tous.push_back(n);
    }
    return tous;
}

// Le rang d'un nom tiré selon une loi de Zipf d'exposant 1/2 : le premier
// revient quelques centaines de fois sur cent mille, comme les noms les plus
// portés, et des dizaines de milliers n'y sont qu'une fois ou deux.
struct Zipf {
    // Running sums of 1/sqrt(k + 1), not normalised: 1, 1.707, 2.284 for three names. They
    // increase strictly, as the binary search in tirer needs.
    std::vector<double> cumul;
    explicit Zipf(std::size_t n) : cumul(n) {
        double s = 0;
        for (std::size_t k = 0; k < n; ++k) cumul[k] = s += 1.0 / std::sqrt(static_cast<double>(k + 1));
    }
    // Finds the first sum that reaches u: with three names, u = 1.5 falls between 1 and 1.707 and
    // gives index 1. Needs at least one name, because cumul.back() is read.
    std::size_t tirer(std::mt19937_64& g) const {
        const double u = std::uniform_real_distribution<double>(0, cumul.back())(g);
        return static_cast<std::size_t>(std::lower_bound(cumul.begin(), cumul.end(), u) - cumul.begin());
    }
};

struct ChoixTire {
    std::uint16_t ville, departement;
    std::uint8_t code1, code2;
};

struct EtudiantTire {
    std::int32_t numero;
    std::uint32_t nom, prenom;  // rangs dans les noms triés, dans les prénoms
    std::uint16_t notes[4];     // en centièmes
    std::vector<ChoixTire> choix;
};

std::string centiemes(unsigned c) {
    char s[16];
    std::snprintf(s, sizeof s, "%u.%02u", c / 100, c % 100);
    return s;
}

}  // namespace

// n must not be negative, as it is converted to an unsigned size. The students are held in memory
// until the end because the sort by name needs them together.
bool genererFichierDuBureau(std::FILE* flux, std::int32_t n, std::uint64_t graine, NombreDeChoix choix) {
    std::mt19937_64 g(graine);
    // One family name for four students, but never fewer than the base list: 100,000 students give
    // 25,000 names.
    const std::size_t nbNoms = std::max<std::size_t>(noms.size(), static_cast<std::size_t>(n) / 4);
    std::vector<std::string> familles = nomsDeFamille(nbNoms, g);
    const Zipf zipf(familles.size());
    // L'ordre où le chargement range les noms (octet par octet, comme strcmp).
    std::vector<std::uint32_t> rangTrie(familles.size());
    {
        std::vector<std::uint32_t> ordre(familles.size());
        for (std::uint32_t i = 0; i < ordre.size(); ++i) ordre[i] = i;
        std::sort(ordre.begin(), ordre.end(), [&](auto a, auto b) { return familles[a] < familles[b]; });
        // Inverts the permutation: ordre maps sorted rank to original index, rangTrie the reverse.
        // For Zola, Blanc, Morin, ordre is 1, 2, 0 and rangTrie is 2, 0, 1.
        for (std::uint32_t r = 0; r < ordre.size(); ++r) rangTrie[ordre[r]] = r;
        std::vector<std::string> tries(familles.size());
        for (std::uint32_t i = 0; i < ordre.size(); ++i) tries[i] = familles[ordre[i]];
        familles = std::move(tries);
    }
    std::vector<EtudiantTire> e(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        EtudiantTire& x = e[static_cast<std::size_t>(i)];
        x.numero = i + 1;
        // Zipf returns an index in the order before sorting, while familles is now sorted. Without
        // rangTrie the most frequent names would be the first in byte order.
        x.nom = rangTrie[zipf.tirer(g)];
        x.prenom = static_cast<std::uint32_t>(g() % (prenoms.size() - 1));  // sans le prénom vide
        for (auto& c : x.notes) c = static_cast<std::uint16_t>(g() % 2001);
        // Un étudiant sur trente n'a encore aucun choix.
        const int nb =
            g() % 30 == 0 ? 0 : choix.min + static_cast<int>(g() % static_cast<unsigned>(choix.max - choix.min + 1));
        for (int k = 0; k < nb; ++k)
            x.choix.push_back({static_cast<std::uint16_t>(g() % villes.size()),
                               static_cast<std::uint16_t>(g() % departements.size()),
                               static_cast<std::uint8_t>(g() % 100), static_cast<std::uint8_t>(g() % 10)});
        // Compares the texts, since departements is not in alphabetical order. The order is by
        // bytes, so "Économie" comes after "Sociologie"; choices in the same department keep their
        // drawing order.
        std::stable_sort(x.choix.begin(), x.choix.end(), [](const ChoixTire& a, const ChoixTire& b) {
            return departements[a.departement] < departements[b.departement];
        });
    }
    // Comparing ranks is enough because familles is sorted and its names are distinct. Stability
    // keeps namesakes in increasing numero, though numbers no longer follow each other through the
    // file.
    std::stable_sort(e.begin(), e.end(), [](const EtudiantTire& a, const EtudiantTire& b) { return a.nom < b.nom; });
    Sortie s{flux, {}};
    s.ligne(std::to_string(n));
    for (const EtudiantTire& x : e) {
        s.ligne(std::to_string(x.numero));
        s.ligne(familles[x.nom]);
        s.ligne(prenoms[x.prenom]);
        s.ligne(centiemes(x.notes[0]) + "\t " + centiemes(x.notes[1]) + "\t " + centiemes(x.notes[2]) + "\t " +
                centiemes(x.notes[3]));
        s.ligne(std::to_string(x.choix.size()));
        for (const ChoixTire& c : x.choix) {
            s.ligne(villes[c.ville]);
            s.ligne(departements[c.departement]);
            s.ligne(std::to_string(c.code1));
            s.ligne(std::to_string(c.code2));
        }
    }
    s.vider();
    return s.ok && std::fflush(flux) == 0;
}
