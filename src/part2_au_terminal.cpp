// SPDX-License-Identifier: GPL-3.0-or-later
#include "part2_au_terminal.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "part2_clavier.h"
#include "part2_messages.h"
#include "part2_nombres.h"
#include "part2_pagination.h"

namespace {

// Keeps the terminal-mode flag and holds the exchanges that help a person pick a candidate.
// choisirParmiLesHomonymes gathers the candidates sharing a name, lists them through the pager,
// then asks until an answer matches or input ends. The display functions don't consult the flag
// themselves.
bool modeTerminal = false;

// ecrireNote returns the end of what it wrote, so the string is built from two pointers and needs
// no final zero.
std::string note(float v) {
    char octets[PLACE_VALEUR];
    return std::string(octets, ecrireNote(octets, octets + sizeof octets, v));
}

// Une ligne par homonyme : ce qui permet de les distinguer.
std::string ligneDHomonyme(const std::string& repere, const Candidat& c) {
    std::string l = "  " + repere + "  " + c.prenom + "  " + note(c.moyMaths) + " " + note(c.moyFrancais) + " " +
                    note(c.moyAnglais) + " " + note(c.moySpecialite);
    if (c.choix) l += std::string("  ") + c.choix->choix.ville + " " + c.choix->choix.departement;
    return l + "\n";
}

}  // namespace

bool enModeTerminal() { return modeTerminal; }
void retenirLeModeTerminal(bool terminal) { modeTerminal = terminal; }

// The walk stops at the first different name, so homonyms must be adjacent in the chain, with
// premier the first of them. A null premier comes back as null.
MaillonCandidat* choisirParmiLesHomonymes(MaillonCandidat* premier) {
    std::vector<MaillonCandidat*> homonymes;
    for (MaillonCandidat* m = premier; m && std::strcmp(m->candidat.nom, premier->candidat.nom) == 0; m = m->suivant)
        homonymes.push_back(m);
    if (homonymes.size() < 2) return premier;
    std::set<int> numeros;
    for (const MaillonCandidat* m : homonymes) numeros.insert(m->candidat.numero);
    // The set drops duplicates: numbers 7, 7 and 9 leave two entries for three homonyms, so a
    // position from 1 to 3 is asked for instead.
    const bool parPosition = numeros.size() < homonymes.size();
    {
        // Une longue liste passe par le pager ; une courte est dite, et revient
        // avec la question après Ctrl-Z puis fg.
        SortiePaginee liste;
        const std::string titre = message::homonymes(homonymes.size(), premier->candidat.nom, parPosition);
        (void)std::fputs(titre.c_str(), liste.flux());
        for (std::size_t i = 0; i < homonymes.size(); ++i) {
            const Candidat& c = homonymes[i]->candidat;
            const std::string l = ligneDHomonyme(parPosition ? std::to_string(i + 1) : std::to_string(c.numero), c);
            (void)std::fputs(l.c_str(), liste.flux());
        }
        liste.fermer([](const std::string& court) { dire(court); });
    }
    for (;;) {
        dire(parPosition ? message::POSITION_DEMANDEE : message::NUMERO_DEMANDE);
        int reponse = 0;
        const Lecture lu = lireEntier(clavier(), reponse);
        if (lu == Lecture::Fin) return nullptr;
        // Testing for at least 1 first keeps a negative answer from becoming a huge unsigned
        // value; position 1 is index 0.
        if (lu == Lecture::Lue && parPosition && reponse >= 1 && static_cast<std::size_t>(reponse) <= homonymes.size())
            return homonymes[static_cast<std::size_t>(reponse) - 1];
        // A number that no homonym has falls through, and the question is asked again.
        if (lu == Lecture::Lue && !parPosition)
            for (MaillonCandidat* m : homonymes)
                if (m->candidat.numero == reponse) return m;
    }
}

void montrerLesChoix(const Candidat& c) {
    dire(c.choix ? message::SES_CHOIX : message::AUCUN_CHOIX);
    for (ListeChoix l = c.choix; l; l = l->suivant)
        dire(std::string("  ") + l->choix.ville + "  " + l->choix.departement + "\n");
}

void montrerLesNomsProches(const std::vector<std::string>& noms) {
    if (noms.empty()) return;
    std::string l = message::NOMS_PROCHES;
    for (const std::string& n : noms) l += " " + n;
    dire(l + "\n");
}
