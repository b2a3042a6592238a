// SPDX-License-Identifier: GPL-3.0-or-later
#include "part2_messages.h"

#include <cstdio>
#include <string_view>

std::string message::pasUnFichier(const std::string& ce) {
    return "part2.don n'est pas un fichier de données : c'est " + ce + ", qui n'a pas été lu\n";
}

// entame selects the ending: true warns that the file may be incomplete, false says it is intact.
std::string message::nonReecrit(const std::string& cause, bool entame) {
    return "part2.don n'a pas été réécrit : " + cause +
           (entame ? " ; la réécriture sur place a été interrompue, le fichier peut être incomplet"
                   : " ; le fichier est intact");
}

std::string message::homonymes(std::size_t n, const std::string& nom, bool parPosition) {
    return std::to_string(n) + " étudiants s'appellent " + nom +
           (parPosition ? " (deux ont le même numéro : tapez la position)" : " : tapez le numéro du vôtre") + "\n";
}

// Either part may be empty. With "ana" and "10:00" the parentheses hold "ana, depuis 10:00"; with
// only the second, "depuis 10:00"; with neither, they are left out.
std::string message::enAttente(const std::string& utilisateur, const std::string& depuis) {
    std::string qui = utilisateur;
    if (!depuis.empty()) qui += (qui.empty() ? "depuis " : ", depuis ") + depuis;
    return "part2.don est tenu par une autre exécution" + (qui.empty() ? "" : " (" + qui + ")") +
           ".\nEn attente qu'elle le rende… (Ctrl-C pour abandonner)\n";
}

// No final newline here, unlike pasUnFichier or homonymes: signaler adds its own.
std::string message::valeurManquante(const std::string& option) {
    return "l'option " + option + " attend une valeur ; candidatures --help dit comment s'en servir";
}

std::string message::argumentManquant(const std::string& commande, const std::string& parametres) {
    return "candidatures " + commande + " attend " + parametres + " ; candidatures " + commande +
           " --help dit comment s'en servir";
}

std::string message::sortieIncomplete(const std::string& cause) {
    return "la sortie n'a pas pu être écrite en entier : " + cause;
}

std::string message::causeDuFichier(const std::string& cause) { return "part2.don : " + cause; }

std::string message::argumentInconnu(const std::string& argument) {
    return "argument inconnu « " + argument + " » ; candidatures --help dit comment s'en servir";
}

// An empty pourquoi drops the parentheses. enregistre adds that the data was saved, so a failed
// display is not mistaken for a failed save.
std::string message::affichageIncomplet(const std::string& pourquoi, bool enregistre) {
    return "l'affichage est incomplet, la sortie standard n'a pas pu être écrite" +
           (pourquoi.empty() ? "" : " (" + pourquoi + ")") + (enregistre ? " ; part2.don a bien été enregistré" : "");
}

namespace {

// What dire has written since its last newline, across calls: "Nom" then " : " leaves "Nom : ",
// and a text ending in a newline leaves it empty.
std::string derniereLigne;
// Grows with each dire once questionsRetenues is set, newlines included, until oublierLaQuestion
// empties it.
std::string question;
// Goes from false to true in retenirLesQuestions and never back.
bool questionsRetenues = false;

void retenir(std::string_view texte) {
    // Seul le terminal remontre la question ; ailleurs, rien ne l'oublierait.
    if (questionsRetenues) question.append(texte);
    // Only what follows the last newline replaces the old line; a text without one extends it.
    const std::size_t fin = texte.rfind('\n');
    if (fin == std::string_view::npos)
        derniereLigne.append(texte);
    else
        derniereLigne.assign(texte.substr(fin + 1));
}

}  // namespace

// The text is retained before it is written, and stays so even if the write fails, since the
// result is ignored here.
void dire(const char* texte) {
    retenir(texte);
    (void)std::fputs(texte, stdout);
}

// Written by length, so a zero byte inside the text does not cut it short.
void dire(const std::string& texte) {
    retenir(texte);
    (void)std::fwrite(texte.data(), 1, texte.size(), stdout);
}

// A reference to the live string, not a copy: the next dire changes what the caller sees.
const std::string& derniereLigneDite() { return derniereLigne; }
const std::string& texteDeLaQuestion() { return question; }
void oublierLaQuestion() { question.clear(); }
void retenirLesQuestions() { questionsRetenues = true; }
// Goes to stderr without passing through retenir, so an error message alters neither the last line
// nor the retained question.
void signaler(const std::string& texte) { (void)std::fprintf(stderr, "candidatures : %s\n", texte.c_str()); }
