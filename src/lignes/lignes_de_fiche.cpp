// SPDX-License-Identifier: GPL-3.0-or-later
#include "lignes/lignes_de_fiche.h"
#include "commun/fichier_nomme.h"

#include <array>
#include <charconv>
#include <string>

#include "commun/textes.h"
#include "lignes/formes_rapides.h"
#include "lignes/nombres.h"

namespace {

// Les octets qui ne peuvent figurer dans un mot (nom, ville), en table pour
// les millions de mots d'un gros fichier.
constexpr auto horsMot = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = separeLesMots(c);
    return t;
}();

}  // namespace

// Ce qui a été lu, tel qu'on peut l'afficher dans un message d'une ligne :
// ce qui ne se voit pas (un blanc en bord de texte, une tabulation, un
// octet de commande, une marque d'ordre des octets) est écrit en clair.
std::string citation(std::string_view lu) {
    if (lu.empty()) return "ligne vide lue";
    constexpr std::size_t MAX = 40;
    bool coupe = lu.size() > MAX;
    if (coupe) {
        std::size_t n = MAX;
        while (n > 0 && (static_cast<unsigned char>(lu[n]) & 0xC0) == 0x80) --n;
        lu = lu.substr(0, n);
    }
    const std::size_t premier = lu.find_first_not_of(' ');
    const std::size_t dernier = coupe ? lu.size() : lu.find_last_not_of(' ') + 1;
    std::string s = "« ";
    for (std::size_t i = 0; i < lu.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(lu[i]);
        if (lu.substr(i, 3) == "\xEF\xBB\xBF") {
            s += "<BOM>";
            i += 2;
        } else if (c == ' ' && (i < premier || i >= dernier)) {
            s += "<espace>";
        } else if (c == '\t') {
            s += "<tab>";
        } else if (c == '\r') {
            s += "<CR>";
        } else if (c == '\0') {
            s += "<NUL>";
        } else if (c < 0x20 || c == 0x7F) {
            static constexpr char chiffres[] = "0123456789ABCDEF";
            s += std::string("<0x") + chiffres[c >> 4] + chiffres[c & 15] + ">";
        } else {
            s += static_cast<char>(c);
        }
    }
    s += coupe ? "… » lu" : " » lu";
    return s;
}

bool refuser(Chargement& ch, const char* attendu, const std::string& lu) {
    ch.refus = fichierDeDonnees() + ", ligne " + std::to_string(ch.r.numero) + " : " + attendu + ", " + lu;
    return false;
}

bool erreurDeLecture(Chargement& ch) {
    ch.refus = fichierDeDonnees() + ", ligne " + std::to_string(ch.r.numero + 1) + " : erreur de lecture du fichier";
    return false;
}

bool ligneTropLongue(Chargement& ch) {
    ch.refus = fichierDeDonnees() + ", ligne " + std::to_string(ch.r.numero) + " : ligne de plus de " +
               std::to_string(LONGUEUR_MAX_LIGNE) + " octets";
    return false;
}

namespace {

// La ligne suivante, ou le refus qui dit ce qu'elle aurait dû être.
bool ligneSuivante(Chargement& ch, std::string_view& ligne, const char* attendu) {
    if (lireLigne(ch.r, ligne)) return true;
    if (ch.r.tropLongue) return ligneTropLongue(ch);
    if (ch.r.erreur) return erreurDeLecture(ch);
    ++ch.r.numero;
    return refuser(ch, attendu, "fin du fichier lue");
}

// Écrit, un entier n'a ni zéro en tête ni signe devant zéro.
bool entierCommeEcrit(const char* debut) {
    const char* chiffres = debut + (*debut == '-');
    return *chiffres != '0' || (chiffres == debut && chiffres[1] == '\n');
}

}  // namespace

bool ligneEntier(Chargement& ch, std::int32_t& v, const char* attendu, bool positif) {
    const char* debut = ch.r.tampon.get() + ch.r.debut;
    if (lireEntierSimple(ch.r, v, !positif)) {
        ch.commeEcrit = ch.commeEcrit && entierCommeEcrit(debut);
        return true;
    }
    std::string_view ligne;
    if (!ligneSuivante(ch, ligne, attendu)) return false;
    if (!texteVersEntier(ligne, v) || (positif && v < 0)) return refuser(ch, attendu, citation(ligne));
    char ecrit[PLACE_VALEUR];
    const char* fin = std::to_chars(ecrit, ecrit + sizeof ecrit, v).ptr;
    ch.commeEcrit = ch.commeEcrit && ch.r.finDeLigneSimple &&
                    ligne == std::string_view(ecrit, static_cast<std::size_t>(fin - ecrit));
    return true;
}

namespace {

// La ligne des notes telle que le programme l'écrit (des blancs et des
// tabulations entre des notes sans signe), lue d'un seul passage ; false,
// sans rien consommer, pour toute autre forme.
// Mesuré : docs/journal-des-mesures.md, « Astuce : formes rapides des lignes courantes ».
bool lireNotesSimples(LecteurLignes& r, float* notes[4]) {
    const char* p = r.tampon.get() + r.debut;
    const char* fin = r.tampon.get() + r.fin;
    for (int i = 0; i < 4; ++i) {
        while (p < fin && (*p == ' ' || *p == '\t')) ++p;
        if (!(p = lireNoteSimple(p, fin, *notes[i]))) return false;
        if (*p != ' ' && *p != '\t' && !(i == 3 && *p == '\n')) return false;
    }
    while (p < fin && (*p == ' ' || *p == '\t')) ++p;
    if (p == fin || *p != '\n' || static_cast<std::size_t>(p - (r.tampon.get() + r.debut)) > LONGUEUR_MAX_LIGNE)
        return false;
    r.debut = static_cast<std::size_t>(p + 1 - r.tampon.get());
    ++r.numero;
    return true;
}

}  // namespace

// Quatre notes séparées de blancs, et rien d'autre sur la ligne : la forme
// de la ligne des notes, pour le chargement comme pour qui cherche où
// commence un candidat au milieu du fichier.
FauteDeNotes quatreNotes(std::string_view reste, float* notes[4]) {
    for (int i = 0; i < 4; ++i) {
        while (!reste.empty() && estBlanc(reste.front())) reste.remove_prefix(1);
        std::size_t n = 0;
        while (n < reste.size() && !estBlanc(reste[n])) ++n;
        if (n == 0) return {"note attendue", {}};
        if (!texteVersNote(reste.substr(0, n), *notes[i])) return {"note attendue", reste.substr(0, n)};
        reste.remove_prefix(n);
    }
    reste = sansBlancs(reste);
    if (!reste.empty()) return {"fin de ligne après quatre notes attendue", reste};
    return {};
}

namespace {

// Ce que la sauvegarde écrit : quatre notes à deux décimales, sans zéro en
// tête, séparées d'une tabulation et d'un blanc. Une note de cette forme
// d'au plus cinq chiffres avant le point se relit et se réécrit à
// l'identique (le float le plus proche de n centièmes en est à moins d'un
// demi-centième) : pas besoin de la remettre en forme pour le savoir.
bool notesCommeEcrites(std::string_view ligne) {
    const auto chiffre = [&](std::size_t i) { return i < ligne.size() && ligne[i] >= '0' && ligne[i] <= '9'; };
    std::size_t i = 0;
    for (int n = 0; n < 4; ++n) {
        if (n > 0 && ligne.substr(i, 2) != "\t ") return false;
        i += n > 0 ? 2 : 0;
        const std::size_t debut = i;
        while (chiffre(i)) ++i;
        const std::size_t entiers = i - debut;
        if (entiers == 0 || entiers > 5 || (entiers > 1 && ligne[debut] == '0')) return false;
        if (i >= ligne.size() || ligne[i] != '.' || !chiffre(i + 1) || !chiffre(i + 2)) return false;
        i += 3;
    }
    return i == ligne.size();
}

// Les notes comme la sauvegarde les écrit.
std::string notesEcrites(float* notes[4]) {
    std::string s;
    for (int n = 0; n < 4; ++n) {
        char octets[PLACE_VALEUR];
        if (n > 0) s += "\t ";
        s.append(octets, ecrireNote(octets, octets + sizeof octets, *notes[n]));
    }
    return s;
}

}  // namespace

bool ligneNotes(Chargement& ch, float* notes[4]) {
    const char* debut = ch.r.tampon.get() + ch.r.debut;
    if (lireNotesSimples(ch.r, notes)) {
        const char* fin = ch.r.tampon.get() + ch.r.debut - 1;  // la fin de ligne
        ch.commeEcrit =
            ch.commeEcrit && notesCommeEcrites(std::string_view(debut, static_cast<std::size_t>(fin - debut)));
        return true;
    }
    std::string_view ligne;
    if (!ligneSuivante(ch, ligne, "quatre notes attendues")) return false;
    const FauteDeNotes faute = quatreNotes(ligne, notes);
    if (!faute.attendu) {
        ch.commeEcrit = ch.commeEcrit && ch.r.finDeLigneSimple && ligne == notesEcrites(notes);
        return true;
    }
    if (faute.lu.empty()) return refuser(ch, faute.attendu, "fin de ligne lue");
    // La faute la plus courante : une note écrite à la française.
    const bool virgule =
        faute.attendu == std::string_view("note attendue") && faute.lu.find(',') != std::string_view::npos;
    return refuser(ch, faute.attendu, citation(faute.lu) + (virgule ? " : le séparateur décimal est le point" : ""));
}

// Un mot seul sur sa ligne (nom, ville) : ni vide, ni blanc, 19 octets au plus.
bool ligneMot(Chargement& ch, char (&champ)[TAILLE_TEXTE], const char* attendu) {
    if (lireTexteSimple(ch.r, champ, true)) return true;
    std::string_view ligne;
    if (!ligneSuivante(ch, ligne, attendu)) return false;
    bool mot = !ligne.empty();
    for (char c : ligne) mot &= !horsMot[static_cast<unsigned char>(c)];
    if (!mot || !copierTexte(champ, ligne)) return refuser(ch, attendu, citation(ligne));
    ch.commeEcrit = ch.commeEcrit && ch.r.finDeLigneSimple;
    return true;
}

// Le reste d'une ligne (prénom, département) : blancs permis, 19 octets au
// plus. Ni zéro, qui couperait le texte, ni retour chariot : à la fin d'un
// texte, réécrit puis relu, il passerait pour une fin de ligne Windows, et
// le texte changerait.
bool ligneTexte(Chargement& ch, char (&champ)[TAILLE_TEXTE], const char* attendu) {
    if (lireTexteSimple(ch.r, champ, false)) return true;
    std::string_view ligne;
    if (!ligneSuivante(ch, ligne, attendu)) return false;
    constexpr std::string_view interdits("\0\r", 2);
    if (ligne.find_first_of(interdits) != std::string_view::npos || !copierTexte(champ, ligne))
        return refuser(ch, attendu, citation(ligne));
    ch.commeEcrit = ch.commeEcrit && ch.r.finDeLigneSimple;
    return true;
}

bool lireC(Chargement& ch, Choix& c) {
    return ligneMot(ch, c.ville, "ville attendue (un mot de 1 à 19 octets)") &&
           ligneTexte(ch, c.departement, "département attendu (19 octets au plus)") &&
           ligneEntier(ch, c.code1, "premier code attendu (entier)", false) &&
           ligneEntier(ch, c.code2, "second code attendu (entier)", false);
}
