// SPDX-License-Identifier: GPL-3.0-or-later
// Réponses au clavier, lues comme scanf lit %d et %s : les blancs sont ceux
// du C, et ce qui reste sur la ligne attend les lectures suivantes.
#include <cstdint>
#include <string_view>
#include <utility>

#include "commun/messages.h"
#include "commun/textes.h"
#include "ecran/clavier.h"
#include "part2.h"

namespace {

std::FILE* entreeDuDialogue = nullptr;
Question enCours = Question::Autre;
bool motsEntreGuillemets = false;
bool lignesEntieres = false;
ConfirmerUnNouveau confirmer;

// D'une ligne entière, les premiers octets suffisent : une réponse valide
// tient en 19, et les blancs de fin ne comptent pas.
constexpr std::size_t OCTETS_GARDES_D_UNE_LIGNE = 256;

bool estChiffre(int c) { return c >= '0' && c <= '9'; }

// Le premier caractère qui n'est pas un blanc, EOF à la fin de l'entrée. La
// question posée est d'abord mise à l'écran.
int premierCaractere(std::FILE* entree) {
    // Une sortie qui ne s'écrit plus se voit à la fin, par ferror.
    (void)std::fflush(stdout);
    int c;
    do c = getc_unlocked(entree);
    while (separeLesMots(c));
    return c;
}

void rendre(int c, std::FILE* entree) {
    if (c != EOF) ungetc(c, entree);
}

// Un mot entre guillemets : jusqu'au guillemet qui le ferme, ou à la fin de
// la ligne s'il n'y en a pas.
int lireEntreGuillemets(std::FILE* entree, std::string& mot) {
    int c = getc_unlocked(entree);
    for (; c != EOF && c != '"' && c != '\n'; c = getc_unlocked(entree))
        if (mot.size() < TAILLE_TEXTE) mot += static_cast<char>(c);
    return c == '"' ? getc_unlocked(entree) : c;
}

}  // namespace

Question questionEnCours() { return enCours; }
void poserLaQuestion(Question q) { enCours = q; }

std::FILE* clavier() { return entreeDuDialogue ? entreeDuDialogue : stdin; }

void lireDepuis(std::FILE* entree, bool auTerminal) {
    entreeDuDialogue = entree;
    motsEntreGuillemets = auTerminal;
    lignesEntieres = auTerminal;
}

void confirmerLesNouveautes(ConfirmerUnNouveau c) { confirmer = std::move(c); }

bool nouveauteConfirmee(Question q, const std::string& valeur) { return !confirmer || confirmer(q, valeur); }

namespace {

// Le reste de la ligne en cours, lu et laissé.
void finirLaLigne(std::FILE* entree) {
    int c;
    do c = getc_unlocked(entree);
    while (c != EOF && c != '\n');
}

// Au terminal, la ligne entière est la réponse, sans ses blancs de tête et de
// fin ; entre guillemets, ce qu'ils entourent.
void lireLaLigne(std::FILE* entree, int c, std::string& mot) {
    std::string ligne;
    for (; c != EOF && c != '\n'; c = getc_unlocked(entree))
        if (ligne.size() < OCTETS_GARDES_D_UNE_LIGNE) ligne += static_cast<char>(c);
    std::string_view v = sansBlancs(ligne);
    if (v.size() >= 1 && v.front() == '"') {
        v.remove_prefix(1);
        v = v.substr(0, v.find('"'));
    }
    mot.assign(v.substr(0, TAILLE_TEXTE));
}

}  // namespace

Lecture lireEntier(std::FILE* entree, int& valeur) {
    int c = premierCaractere(entree);
    if (c == EOF) return Lecture::Fin;
    const bool negatif = c == '-';
    if (c == '-' || c == '+') c = getc_unlocked(entree);
    if (!estChiffre(c)) {
        while (c != EOF && !separeLesMots(c)) c = getc_unlocked(entree);
        rendre(c, entree);
        if (lignesEntieres) finirLaLigne(entree);
        return Lecture::Invalide;
    }
    std::int64_t v = 0;
    bool horsLimites = false;
    for (; estChiffre(c); c = getc_unlocked(entree)) {
        v = v * 10 + (c - '0');
        if (v > INT32_MAX + std::int64_t{1}) {
            horsLimites = true;
            v = 0;
        }
    }
    rendre(c, entree);
    // Au terminal, une réponse est une ligne : ce qui suit le nombre ne sert
    // à aucune question suivante.
    if (lignesEntieres) finirLaLigne(entree);
    if (negatif) v = -v;
    if (horsLimites || v > INT32_MAX || v < INT32_MIN) return Lecture::Invalide;
    valeur = static_cast<int>(v);
    return Lecture::Lue;
}

bool lireMot(std::FILE* entree, std::string& mot) {
    mot.clear();
    int c = premierCaractere(entree);
    if (c == EOF) return false;
    if (lignesEntieres) {
        lireLaLigne(entree, c, mot);
        return true;
    }
    if (c == '"' && motsEntreGuillemets) {
        rendre(lireEntreGuillemets(entree, mot), entree);
        return true;
    }
    // Un mot de plus de 19 octets ne correspond à rien et est redemandé :
    // garder son vingtième octet suffit à le savoir, quelle que soit la
    // longueur de ce qui est tapé ou envoyé.
    for (; c != EOF && !separeLesMots(c); c = getc_unlocked(entree))
        if (mot.size() < TAILLE_TEXTE) mot += static_cast<char>(c);
    rendre(c, entree);
    return true;
}

bool lireOuiNon(std::FILE* entree) {
    (void)std::fflush(stdout);
    int c = getc_unlocked(entree);
    if (c == EOF) return false;
    std::string reponse;
    if (c != '\n') lireLaLigne(entree, c, reponse);
    return reponse == "o" || reponse == "O" || reponse == "oui" || reponse == "Oui" || reponse == "OUI";
}

namespace {

// Un mot qui ne tient pas dans son champ est refusé, jamais coupé ; un mot
// qui doit rester un mot (la ville, lue comme un mot dans le fichier) ne
// prend pas de blanc, même entre guillemets.
// Au terminal, une valeur qu'aucun candidat n'a encore est confirmée avant
// d'être prise ; refusée, la question est posée à nouveau.
bool lireTexte(char (&champ)[TAILLE_TEXTE], bool unSeulMot, const char* question) {
    std::string mot;
    for (;;) {
        if (!lireMot(clavier(), mot)) return false;
        bool blanc = mot.empty();
        for (char c : mot) blanc = blanc || separeLesMots(static_cast<unsigned char>(c));
        if (unSeulMot && blanc) {
            dire(message::VILLE_EN_UN_MOT);
            continue;
        }
        if (!copierTexte(champ, mot)) {
            dire(message::SAISIE_TROP_LONGUE);
            continue;
        }
        if (!confirmer || confirmer(questionEnCours(), mot)) return true;
        dire(question);
    }
}

}  // namespace

std::optional<Choix> lirechx() {
    Choix c{};
    dire(message::VILLE_DEMANDEE);
    poserLaQuestion(Question::Ville);
    if (!lireTexte(c.ville, true, message::VILLE_DEMANDEE)) return std::nullopt;
    dire(message::DEPARTEMENT_DEMANDE);
    poserLaQuestion(Question::Departement);
    if (!lireTexte(c.departement, false, message::DEPARTEMENT_DEMANDE)) return std::nullopt;
    return c;
}
