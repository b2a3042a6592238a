// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogue/au_terminal.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "commun/messages.h"
#include "commun/textes.h"
#include "ecran/affichage.h"
#include "ecran/clavier.h"
#include "ecran/pagination.h"
#include "lignes/champs.h"
#include "lignes/nombres.h"

namespace {

// Lets a person pick a candidate or one of their choices, and shows a record around a change.
// Candidates sharing a name or a number are gathered as pointers to links of the caller's chain,
// then go through one routine that lists them and asks until an answer fits or the input ends. A
// returned pointer thus stays valid only while its link does. The mode flag is merely stored here:
// no function in this file tests it, so callers decide when to use them.
bool modeTerminal = false;

// The overload follows the field's type; since the number is skipped at compile time below, this
// one can be left without a caller.
[[maybe_unused]] std::string enTexte(std::int32_t v) { return std::to_string(v); }
std::string enTexte(const char (&v)[TAILLE_TEXTE]) { return v; }
std::string enTexte(float v) { return noteEnTexte(v); }

// Une ligne par homonyme : ce qui permet de les distinguer, les colonnes du
// candidat (lignes/champs.h) après son repère (numéro ou position), deux
// blancs entre elles, un entre deux notes ; le nom seulement pour des
// candidats qui n'ont en commun que leur numéro.
std::string ligneDHomonyme(const std::string& repere, const Candidat& c, bool avecNom) {
    std::string l = "  " + repere;
    // Starting from a sort other than Note gives the first column two blanks; a note gets a single
    // blank only when the column before it was a note too.
    Sorte precedente = Sorte::Entier;
    pourChaqueChamp([&]<std::size_t I>() {
        constexpr DefinitionDeChamp d = CHAMPS[I];
        // Tested at compile time, so a field left out needs no enTexte overload for its type.
        if constexpr (d.colonneDesSorties && d.champ != Champ::Numero) {
            // Leaves the lambda for this field only, without touching precedente.
            if (d.champ == Champ::Nom && !avecNom) return;
            l += precedente == Sorte::Note && d.sorte == Sorte::Note ? " " : "  ";
            l += enTexte(valeurDe<d.champ>(c));
            precedente = d.sorte;
        }
    });
    if (c.choix) l += std::string("  ") + c.choix->choix.ville + " " + c.choix->choix.departement;
    return l + "\n";
}

}  // namespace

bool enModeTerminal() { return modeTerminal; }
void retenirLeModeTerminal(bool terminal) { modeTerminal = terminal; }

namespace {

// Plusieurs candidats listés sous ce titre ; l'utilisateur tape le numéro du
// sien, ou sa position quand deux ont le même numéro.
MaillonCandidat* choisirParmi(const std::vector<MaillonCandidat*>& liste, const std::string& titre, bool parPosition,
                              bool avecNom) {
    {
        // Une longue liste passe par le pager ; une courte est dite, et revient
        // avec la question après Ctrl-Z puis fg.
        SortiePaginee sortie;
        (void)std::fputs(titre.c_str(), sortie.flux());
        for (std::size_t i = 0; i < liste.size(); ++i) {
            const Candidat& c = liste[i]->candidat;
            const std::string l =
                ligneDHomonyme(parPosition ? std::to_string(i + 1) : std::to_string(c.numero), c, avecNom);
            (void)std::fputs(l.c_str(), sortie.flux());
        }
        // Closed before the first question is asked, so the list is out before an answer is
        // awaited.
        sortie.fermer([](const std::string& court) { dire(court); });
    }
    for (;;) {
        dire(parPosition ? message::POSITION_DEMANDEE : message::NUMERO_DEMANDE);
        int reponse = 0;
        const Lecture lu = lireEntier(clavier(), reponse);
        if (lu == Lecture::Fin) return nullptr;
        // Positions count from 1: with three candidates, 3 gives liste[2], while 0 and 4 fall
        // through to the refusal and a new question.
        if (lu == Lecture::Lue && parPosition && reponse >= 1 && static_cast<std::size_t>(reponse) <= liste.size())
            return liste[static_cast<std::size_t>(reponse) - 1];
        // The first match is enough, because callers ask by number only when all the numbers
        // listed differ.
        if (lu == Lecture::Lue && !parPosition)
            for (MaillonCandidat* m : liste)
                if (m->candidat.numero == reponse) return m;
        dire(message::pasDansLaListe(lu == Lecture::Lue ? std::to_string(reponse) : ""));
    }
}

}  // namespace

MaillonCandidat* choisirParmiLesHomonymes(MaillonCandidat* premier) {
    std::vector<MaillonCandidat*> homonymes;
    // Stops at the first different name, so homonyms are found only if they follow one another in
    // the chain. With a null premier nothing is gathered and null is returned.
    for (MaillonCandidat* m = premier; m && std::strcmp(m->candidat.nom, premier->candidat.nom) == 0; m = m->suivant)
        homonymes.push_back(m);
    if (homonymes.size() < 2) return premier;
    std::set<int> numeros;
    for (const MaillonCandidat* m : homonymes) numeros.insert(m->candidat.numero);
    // The set drops repeats: numbers 4, 7, 7 leave two entries for three candidates, so a number
    // would be ambiguous and positions are used.
    const bool parPosition = numeros.size() < homonymes.size();
    return choisirParmi(homonymes, message::homonymes(homonymes.size(), premier->candidat.nom, parPosition),
                        parPosition, false);
}

bool choisirParNumero(ListeCandidat population, const std::string& chiffres, MaillonCandidat*& choisi) {
    choisi = nullptr;
    std::vector<MaillonCandidat*> trouves;
    // Ten digits always fit a long long, so stoll cannot overflow; a value beyond int simply
    // matches nobody. chiffres must be non-empty and all digits, or stoll throws.
    if (chiffres.size() <= 10) {
        const long long numero = std::stoll(chiffres);
        for (MaillonCandidat* m = population; m; m = m->suivant)
            if (m->candidat.numero == numero) trouves.push_back(m);
    }
    if (trouves.empty()) {
        dire(message::aucunNumero(chiffres));
        return false;
    }
    choisi = trouves.size() == 1 ? trouves.front()
                                 : choisirParmi(trouves, message::memeNumero(trouves.size(), chiffres), true, true);
    return true;
}

MaillonChoix* choixDesigne(const Candidat& c, const std::string& reponse) {
    if (queDesChiffres(reponse)) {
        // "2" drops to 1, then 0, and returns the second link. "0", or more than nine digits,
        // starts at 0: the decrement wraps to the largest size_t, no link matches and the reply is
        // refused.
        std::size_t place = reponse.size() <= 9 ? std::stoul(reponse) : 0;
        for (MaillonChoix* l = c.choix; l; l = l->suivant)
            if (--place == 0) return l;
        dire(message::pasDansLaListe(reponse));
        return nullptr;
    }
    MaillonChoix* trouve = nullptr;
    int combien = 0;
    // Reached only by replies that are not all digits; the department must match exactly. Counting
    // goes on after the first match so that a department held by several choices is refused rather
    // than guessed.
    for (MaillonChoix* l = c.choix; l; l = l->suivant)
        if (reponse == l->choix.departement) {
            if (!trouve) trouve = l;
            ++combien;
        }
    if (combien > 1) {
        dire(message::plusieursChoix(combien, reponse));
        return nullptr;
    }
    if (!trouve) dire(message::DEPARTEMENT_INCONNU);
    return trouve;
}

bool confirme(const std::string& question) {
    dire(question);
    return lireOuiNon(clavier());
}

CandidatTelQuIlEtait telQuIlEst(const Candidat& c) {
    CandidatTelQuIlEtait e;
    e.candidat = c;
    // The copied pointer would still lead to the live chain, whose links may change or go; the
    // choices are copied by value instead.
    e.candidat.choix = nullptr;
    for (ListeChoix l = c.choix; l; l = l->suivant) e.choix.push_back(l->choix);
    return e;
}

void montrer(const CandidatTelQuIlEtait& e) {
    // Une chaîne le temps de l'afficher, ses maillons à elle.
    std::vector<MaillonChoix> maillons(e.choix.size());
    // The vector has its final size already, so the addresses linking one element to the next stay
    // valid.
    for (std::size_t i = 0; i < maillons.size(); ++i)
        maillons[i] = {e.choix[i], i + 1 < maillons.size() ? &maillons[i + 1] : nullptr};
    Candidat c = e.candidat;
    // Tested explicitly because data() of an empty vector need not be null.
    c.choix = maillons.empty() ? nullptr : maillons.data();
    AffCandidatEtChoix(c);
}

void montrerLesChoix(const Candidat& c) {
    dire(c.choix ? message::SES_CHOIX : message::AUCUN_CHOIX);
    int place = 0;
    // Numbers run from 1 in chain order, the same count choixDesigne makes; the two must stay in
    // step.
    for (ListeChoix l = c.choix; l; l = l->suivant)
        dire("  " + std::to_string(++place) + "  " + l->choix.ville + "  " + l->choix.departement + "\n");
}

void montrerLesNomsProches(const std::vector<std::string>& noms) {
    if (noms.empty()) return;
    std::string l = message::NOMS_PROCHES;
    for (const std::string& n : noms) l += " " + n;
    dire(l + "\n");
}
