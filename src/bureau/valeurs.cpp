// SPDX-License-Identifier: GPL-3.0-or-later
#include "bureau/valeurs.h"

#include "bureau/messages.h"
#include "commun/affichable.h"
#include "commun/textes.h"
#include "lignes/nombres.h"

// Cuts a command line into words, then turns single words into record fields, notes, integers or
// choice places. The two text readers share one check of validity and length, and add their own
// rule before copying into the fixed-size field. A refusal returns false with its reason in faute,
// so callers test the result before using what was read.
bool decouperEnMots(std::string_view ligne, std::vector<std::string>& mots, std::string& faute) {
    mots.clear();
    std::size_t i = 0;
    for (;;) {
        while (i < ligne.size() && estBlanc(static_cast<unsigned char>(ligne[i]))) ++i;
        // Tested only where a word would start, so a # inside a word is kept: a#b is one word.
        if (i == ligne.size() || ligne[i] == '#') return true;
        std::string mot;
        // A quoted word may be empty, and ends at its closing quote even with no blank after it:
        // "ab"cd gives ab, then cd.
        if (ligne[i] == '"') {
            const std::size_t fin = ligne.find('"', i + 1);
            if (fin == std::string_view::npos) return faute = message::bureau::GUILLEMET_OUVERT, false;
            mot = ligne.substr(i + 1, fin - i - 1);
            i = fin + 1;
        } else {
            while (i < ligne.size() && !estBlanc(static_cast<unsigned char>(ligne[i]))) mot += ligne[i++];
        }
        mots.push_back(std::move(mot));
    }
}

namespace {

// Un texte pour le fichier : de l'UTF-8 valide, sans caractère de contrôle,
// 19 octets au plus.
bool texteRecevable(const std::string& v, const char* quoi, std::string& faute) {
    if (const char* defaut = defautDuTexte(v))
        return faute = std::string(quoi) + " « " + citee(v) + " » " + defaut, false;
    // Bytes count, not characters: ten é take 20 bytes in UTF-8 and are refused.
    if (v.size() > LONGUEUR_MAX_TEXTE)
        return faute = std::string(quoi) + " « " + citee(v) + " » dépasse 19 octets", false;
    return true;
}

}  // namespace

bool lireMotDeFiche(const std::string& v, char (&champ)[TAILLE_TEXTE], const char* quoi, std::string& faute) {
    if (!texteRecevable(v, quoi, faute)) return false;
    // Starting from false for an empty value refuses it without a separate test.
    bool mot = !v.empty();
    for (char c : v) mot = mot && !separeLesMots(static_cast<unsigned char>(c));
    if (!mot) return faute = std::string(quoi) + " « " + citee(v) + " » doit être un seul mot", false;
    return copierTexte(champ, v);
}

bool lireTexteDeFiche(const std::string& v, char (&champ)[TAILLE_TEXTE], const char* quoi, std::string& faute) {
    if (!texteRecevable(v, quoi, faute)) return false;
    // Blanks are removed only for this test; the copy below receives v unchanged.
    if (sansBlancs(v).empty()) return faute = std::string(quoi) + " est vide", false;
    return copierTexte(champ, v);
}

bool lireNoteDeFiche(const std::string& v, float& note, std::string& faute) {
    const std::size_t point = v.find('.');
    // For 12.50, 5 - 2 - 1 = 2 decimals pass; 12.505 has 3 and fails.
    const bool deuxDecimalesAuPlus = point == std::string::npos || v.size() - point - 1 <= 2;
    // Conversion comes first, so the range tests read note only once it has succeeded.
    if (!texteVersNote(v, note) || !deuxDecimalesAuPlus || v.find_first_of("+- ") != std::string::npos || note < 0 ||
        note > 20)
        return faute = "note « " + citee(v) + " » : de 0 à 20, deux décimales au plus, le point décimal", false;
    return true;
}

bool lireEntierDeFiche(const std::string& v, std::int32_t& entier, const char* quoi, std::string& faute) {
    if (texteVersEntier(v, entier) && sansBlancs(v).size() == v.size()) return true;
    return faute = std::string(quoi) + " « " + citee(v) + " » n'est pas un entier", false;
}

bool lirePlaceDeChoix(const std::string& v, std::int32_t nbChoix, std::int32_t& place, std::string& faute) {
    // With nbChoix at 0 no place can satisfy both bounds, hence the separate message below.
    if (texteVersEntier(v, place) && place >= 1 && place <= nbChoix && sansBlancs(v).size() == v.size()) return true;
    faute = nbChoix == 0 ? "l'étudiant n'a aucun choix"
                         : "choix « " + citee(v) + " » : de 1 à " + std::to_string(nbChoix) + " pour cet étudiant";
    return false;
}
