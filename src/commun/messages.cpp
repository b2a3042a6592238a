// SPDX-License-Identifier: GPL-3.0-or-later
#include "commun/messages.h"

#include "commun/affichable.h"
#include "commun/fichier_nomme.h"

#include <cstdio>
#include <string_view>

// Composes the French sentences the program shows and sends them to the screen or to the error
// output. The functions of message only build and return strings; those that name the data file
// ask fichierDeDonnees() at each call, so the file has to be named before them. Printing goes
// through dire(), which first hands the text to retenir() so that the unfinished line and the
// current question can be read back later. That memory and the two mode flags are globals of the
// file, shared by the functions at its end. signaler() writes to stderr and leaves that memory
// alone.
std::string message::pasUnFichier(const std::string& ce) {
    return fichierDeDonnees() + " n'est pas un fichier de données : c'est " + ce + ", qui n'a pas été lu\n";
}

// entame alone decides what the user is told about the contents: pass true as soon as the rewrite
// in place has changed a byte, or the message calls the file intact. Ends without a newline, which
// signaler() adds.
std::string message::nonReecrit(const std::string& cause, bool entame) {
    return fichierDeDonnees() + " n'a pas été réécrit : " + cause +
           (entame ? " ; la réécriture sur place a été interrompue, le fichier peut être incomplet"
                   : " ; le fichier est intact");
}

std::string message::dossierNonSynchronise(const std::string& cause) {
    return fichierDeDonnees() +
           " est enregistré, mais son dossier n'a pas pu être synchronisé sur le disque : " + cause +
           " ; le changement se voit, mais pourrait ne pas survivre à une panne ou à une coupure de courant";
}

std::string message::nouvelleValeur(bool ville, const std::string& valeur, const std::vector<std::string>& proches) {
    std::string t = std::string(ville ? "Nouvelle ville « " : "Nouveau département « ") + valeur + " » ?";
    if (!proches.empty()) {
        t += ville ? " Villes proches :" : " Départements proches :";
        // The first name follows the colon after a space, the others after a comma: for the town
        // Lyon with Laon and Lens, « Nouvelle ville « Lyon » ? Villes proches : Laon, Lens. ».
        for (std::size_t i = 0; i < proches.size(); ++i) t += (i ? ", " : " ") + proches[i];
        t += ".";
    }
    // No newline at the end: the answer is typed on this line, and derniereLigneDite() then
    // returns just « Garder « Lyon » (o/N) », not the sentence above it.
    return t + "\nGarder « " + valeur + " » (o/N) ";
}

std::string message::afficherLesPossibles(int combien) {
    return "\nAfficher les " + std::to_string(combien) + " possibilités ? (o/n)";
}

std::string message::pasDansLaListe(const std::string& numero) {
    return (numero.empty() ? std::string("Cette réponse") : numero) + " n'est pas dans la liste.\n";
}

std::string message::aucunNumero(const std::string& numero) { return "Aucun étudiant n'a le numéro " + numero + ".\n"; }

// The plural is fixed in the text, here as in plusieursChoix() and homonymes(), so n is expected
// to be 2 or more.
std::string message::memeNumero(std::size_t n, const std::string& numero) {
    return std::to_string(n) + " étudiants ont le numéro " + numero + " : tapez la position du vôtre\n";
}

std::string message::plusieursChoix(int n, const std::string& departement) {
    return std::to_string(n) + " choix sont en " + departement + " : tapez le numéro du vôtre dans la liste.\n";
}

std::string message::homonymes(std::size_t n, const std::string& nom, bool parPosition) {
    return std::to_string(n) + " étudiants s'appellent " + nom +
           (parPosition ? " (deux ont le même numéro : tapez la position)" : " : tapez le numéro du vôtre") + "\n";
}

namespace {

// « alice sur poste-2, processus 1234, depuis 10:32 » : ce qu'on en sait.
std::string qui(const message::Qui& q, bool avecProcessus) {
    // Any field may be unknown, so each separator depends on what is already in t: machine poste-2
    // alone gives « sur poste-2 », processus 1234 and depuis 10:32 give « processus 1234, depuis
    // 10:32 ». With nothing known the result is empty.
    std::string t = q.utilisateur;
    if (!q.machine.empty()) t += (t.empty() ? "sur " : " sur ") + q.machine;
    if (avecProcessus && q.processus > 0)
        t += (t.empty() ? "processus " : ", processus ") + std::to_string(q.processus);
    if (!q.depuis.empty()) t += (t.empty() ? "depuis " : ", depuis ") + q.depuis;
    return t;
}

// The leading space belongs to the result, so callers append it directly and an empty t leaves
// neither a stray space nor « () ».
std::string entreParentheses(const std::string& t) { return t.empty() ? "" : " (" + t + ")"; }

// Un verrou d'une autre machine, ou d'un fichier verrou qu'on ne peut lire :
// personne ici ne peut savoir s'il est abandonné.
// debut : « S'il » en tête de phrase, « s'il » après un point-virgule.
std::string siAbandonne(const message::Qui& q, const char* debut) {
    // A process number without a machine name gets no advice. The empty string tells enAttente()
    // and tenuPar() to drop the sentence along with its punctuation.
    if (q.machine.empty() && q.processus > 0) return "";
    return debut + std::string(" ne tourne plus") + (q.machine.empty() ? std::string() : " sur " + q.machine) +
           ", effacez " + fichierDeDonnees() + ".verrou pour continuer";
}

}  // namespace

std::string message::enAttente(const Qui& q) {
    if (q.lecture)
        return fichierDeDonnees() + " est retenu par le verrou de lecture d'un autre programme" +
               entreParentheses(qui(q, true)) + ".\nEn attente qu'il soit levé… (Ctrl-C pour abandonner)\n";
    const std::string abandon = siAbandonne(q, "S'il");
    // The process number is shown only next to a machine name, whereas tenuPar() gives it whenever
    // it is above 0.
    return fichierDeDonnees() + " est tenu par une autre exécution" + entreParentheses(qui(q, !q.machine.empty())) +
           ".\n" + (abandon.empty() ? "" : abandon + ".\n") + "En attente qu'elle le rende… (Ctrl-C pour abandonner)\n";
}

std::string message::tenuPar(const Qui& q) {
    std::string t = q.lecture
                        ? fichierDeDonnees() + " est retenu par le verrou de lecture d'un autre programme" +
                              entreParentheses(qui(q, true))
                        : fichierDeDonnees() + " est tenu par une autre exécution" + entreParentheses(qui(q, true));
    const std::string abandon = siAbandonne(q, "s'il");
    // The condition reads (q.lecture || abandon.empty()): a read lock held by another program
    // never leads to the advice to erase the .verrou file.
    return q.lecture || abandon.empty() ? t : t + " ; " + abandon;
}

std::string message::version(const std::string& numero, const std::string& contact) {
    // Adjacent literals are joined by the compiler into one; a + is needed only around numero and
    // contact.
    return "candidatures " + numero +
           "\n"
           "Copyright (C) 2026 les auteurs de candidatures (voir AUTHORS).\n"
           "Licence GPLv3+ : GNU GPL version 3 ou ultérieure <https://gnu.org/licenses/gpl.html>.\n"
           "Ceci est un logiciel libre. Vous êtes libre de le modifier et de le redistribuer.\n"
           "Ce logiciel n'est accompagné d'ABSOLUMENT AUCUNE GARANTIE, dans les limites permises par la loi.\n"
           "\n"
           "Signalez les bogues à <" +
           contact + ">.\n";
}

std::string message::valeurManquante(const std::string& option) {
    return "l'option " + option + " attend une valeur ; candidatures --help dit comment s'en servir";
}

std::string message::argumentManquant(const std::string& commande, const std::string& parametres) {
    return "candidatures " + commande + " attend " + parametres + " ; candidatures " + commande +
           " --help dit comment s'en servir";
}

std::string message::classeurImpossible(const std::string& chemin, const std::string& cause) {
    return "le classeur " + chemin + " ne peut pas être écrit : " + cause + " (rien n'a été lu)";
}

std::string message::classeurIncomplet(const std::string& cause) {
    return "le classeur n'a pas pu être écrit en entier : " + cause + " ; rien n'est resté sous son nom";
}

std::string message::sortieIncomplete(const std::string& cause) {
    return "la sortie n'a pas pu être écrite en entier : " + cause;
}

std::string message::causeDuFichier(const std::string& cause) { return fichierDeDonnees() + " : " + cause; }

std::string message::argumentInconnu(const std::string& argument) {
    return "argument inconnu « " + argument + " » ; candidatures --help dit comment s'en servir";
}

// Both additions are optional and independent; with a cause and enregistre true, the line ends «
// (cause) ; part2.don a bien été enregistré ».
std::string message::affichageIncomplet(const std::string& pourquoi, bool enregistre) {
    return "l'affichage est incomplet, la sortie standard n'a pas pu être écrite" +
           (pourquoi.empty() ? "" : " (" + pourquoi + ")") +
           (enregistre ? " ; " + fichierDeDonnees() + " a bien été enregistré" : "");
}

std::string message::fichierEnregistre() { return fichierDeDonnees() + " est enregistré.\n"; }

std::string message::fichierLibre() { return fichierDeDonnees() + " est libre : on continue.\n"; }

std::string message::lectureSeule() {
    return "Vous ne pouvez pas écrire " + fichierDeDonnees() +
           " (protégé en écriture) : seules la liste (2) et la sortie (3) sont possibles.\n";
}

// Any slash counts as a folder, so ./part2.don gets the shorter sentence.
std::string message::aucunFichier() {
    // Un nom sans dossier est cherché dans le dossier courant : on le dit.
    return fichierDeDonnees().find('/') == std::string::npos ? "aucun fichier de ce nom dans le dossier courant"
                                                             : "aucun fichier de ce nom";
}

// The 30 seconds are plain text here and in lectureEnAttente(): a change of the waiting time has
// to reach both.
std::string message::reecritureSansFin() {
    return fichierDeDonnees() + " était encore en cours de réécriture au bout de 30 secondes, rien n'a été affiché";
}

std::string message::lectureEnAttente() {
    return fichierDeDonnees() + " est en cours de réécriture : la lecture attend qu'elle finisse (30 secondes au plus)";
}

std::string message::sortieSurLeFichier() {
    return "la sortie va dans " + fichierDeDonnees() +
           " lui-même : rien n'a été lu ni écrit (redirigez-la vers un autre fichier)";
}

std::string message::classeurSurLeFichier() {
    return "--sortie nomme " + fichierDeDonnees() + " lui-même : rien n'a été lu ni écrit (nommez un autre fichier)";
}

std::string message::fichierOccupe() {
    return fichierDeDonnees() + " est utilisé par une autre exécution du programme, veuillez réessayer plus tard\n";
}

std::string message::modifieAilleurs() {
    return fichierDeDonnees() + " a été modifié par un autre programme pendant l'exécution : rien n'a été écrit\n";
}

std::string message::sansNom() {
    return fichierDeDonnees() +
           " n'a plus de nom : un autre chemin l'a remplacé (le fichier ouvert ne se voit plus "
           "sous ce nom ; un montage lié du fichier seul mène encore à l'ancien)";
}

std::string message::verrouPerdu() {
    return fichierDeDonnees() +
           ".verrou a été effacé ou remplacé pendant l'exécution (une autre exécution peut tenir le fichier)";
}

namespace {

// Plain globals without a lock: dire() and the functions below expect one thread at a time.
std::string derniereLigne;
std::string question;
bool questionsRetenues = false;
bool aUnePersonne = false;

void retenir(std::string_view texte) {
    // Seul le terminal remontre la question ; ailleurs, rien ne l'oublierait.
    if (questionsRetenues) question.append(texte);
    // After a newline only what follows it is kept, so a text ending in a newline leaves
    // derniereLigne empty; without one the text extends the line, which lets a question be said in
    // several calls.
    const std::size_t fin = texte.rfind('\n');
    if (fin == std::string_view::npos)
        derniereLigne.append(texte);
    else
        derniereLigne.assign(texte.substr(fin + 1));
}

}  // namespace

void dire(const char* texte) {
    // The explicit std::string selects the other overload; passing texte itself would call this
    // function again without end.
    if (aUnePersonne) return dire(std::string(texte));
    retenir(texte);
    (void)std::fputs(texte, stdout);
}

void dire(const std::string& texte) {
    if (aUnePersonne) {
        // What is remembered is the converted text, so a question shown again matches the screen.
        // affichable() keeps newlines, which retenir() relies on to find the last line.
        const std::string ecrit = affichable(texte);
        retenir(ecrit);
        (void)std::fwrite(ecrit.data(), 1, ecrit.size(), stdout);
        return;
    }
    retenir(texte);
    (void)std::fwrite(texte.data(), 1, texte.size(), stdout);
}

// Nothing here sets the flag back: the mode lasts until the program ends.
void direAUnePersonne() { aUnePersonne = true; }

const std::string& derniereLigneDite() { return derniereLigne; }
// A reference to the live text, not a copy: dire() appends to it while questions are retained.
// Copy it and call oublierLaQuestion() before saying it again, or the question is stored twice.
const std::string& texteDeLaQuestion() { return question; }
// derniereLigne is left as it is; only a later dire() changes it.
void oublierLaQuestion() { question.clear(); }
// What was said before this call is not recovered; question starts with the next dire().
void retenirLesQuestions() { questionsRetenues = true; }
// texte goes through %s, so a percent sign in a path or a cause is printed as it is. The newline
// is added here: pass a text without one.
void signaler(const std::string& texte) { (void)std::fprintf(stderr, "candidatures : %s\n", texte.c_str()); }
