// SPDX-License-Identifier: GPL-3.0-or-later
#include "ecran/terminal.h"

#include <readline/history.h>
#include <readline/readline.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "commun/messages.h"
#include "commun/pliage.h"
#include "ecran/clavier.h"
#include "vitesse/fils.h"

namespace {

// Ce que readline a rendu et que le dialogue n'a pas encore lu.
std::string reste;

// Après Ctrl-Z puis fg (SIGCONT), la question et ce qui était tapé reviennent
// à l'écran : la question entière, sauf sa dernière ligne, que readline
// réaffiche avec la réponse commencée.
volatile sig_atomic_t repris = 0;

void surReprise(int) { repris = 1; }

// Ctrl-C pendant qu'une ligne se tape, quand il l'abandonne : la ligne est
// effacée, l'invite revient.
volatile sig_atomic_t interrompu = 0;
bool ctrlCAbandonneLaLigne = false;

void surCtrlC(int) { interrompu = 1; }

int revenirALaQuestion() {
    if (interrompu && ctrlCAbandonneLaLigne && RL_ISSTATE(RL_STATE_READCMD)) {
        interrompu = 0;
        rl_point = rl_end;
        rl_redisplay();
        (void)std::fputs("^C\n", rl_outstream);
        rl_replace_line("", 0);
        rl_on_new_line();
        rl_redisplay();
        return 0;
    }
    if (!repris) return 0;
    repris = 0;
    const std::string& q = texteDeLaQuestion();
    (void)std::fputs("\n", rl_outstream);
    (void)std::fwrite(q.data(), 1, q.size() - derniereLigneDite().size(), rl_outstream);
    rl_on_new_line_with_prompt();
    rl_forced_update_display();
    return 0;
}

// Une ligne de readline, sa fin de ligne rendue, à chaque fois que le
// dialogue a tout lu : ce qu'il tape sur une ligne sert encore aux questions
// suivantes. La question est déjà à l'écran (dire) ; readline n'en reçoit que
// la ligne en cours, pour la réafficher quand il le faut. Les réponses restent
// en mémoire le temps de l'exécution (la flèche du haut), jamais dans un
// fichier.
std::string proposition;

int insererLaProposition() {
    (void)rl_insert_text(proposition.c_str());
    proposition.clear();
    rl_startup_hook = nullptr;
    return 0;
}

ssize_t lireUneLigne(void*, char* octets, std::size_t taille) {
    if (reste.empty()) {
        (void)std::fflush(stdout);
        rl_already_prompted = 1;
        if (!proposition.empty()) rl_startup_hook = insererLaProposition;
        char* ligne = readline(derniereLigneDite().c_str());
        if (!ligne) return 0;  // Ctrl-D sur une réponse vide : la fin de l'entrée
        oublierLaQuestion();
        if (*ligne) add_history(ligne);
        reste = ligne;
        reste += '\n';
        std::free(ligne);
    }
    const std::size_t n = reste.size() < taille ? reste.size() : taille;
    std::memcpy(octets, reste.data(), n);
    reste.erase(0, n);
    return static_cast<ssize_t>(n);
}

// --- La complétion ---

struct Donnees {
    ListeCandidat population = nullptr;
    Parties connues;
    const Candidat* candidat = nullptr;
};
Donnees donnees;

// Les valeurs distinctes d'une sorte, pliées et triées : (plié, tel quel).
using Index = std::vector<std::pair<std::string, std::string>>;
Index noms, villes, departements;
bool indexFaits = false;

Index trier(const std::set<std::string>& valeurs) {
    Index i;
    for (const std::string& v : valeurs) i.emplace_back(plier(v), v);
    std::sort(i.begin(), i.end());
    return i;
}

using Vues = std::unordered_set<std::string_view>;

// Les valeurs distinctes d'une partie de la chaîne : des vues sur les champs
// des maillons, sans copie.
struct Partie {
    Vues noms, villes, departements;
};

void collecter(ListeCandidat debut, ListeCandidat fin, Partie& p) {
    for (ListeCandidat m = debut; m != fin; m = m->suivant) {
        p.noms.emplace(m->candidat.nom);
        for (ListeChoix c = m->candidat.choix; c; c = c->suivant) {
            p.villes.emplace(c->choix.ville);
            p.departements.emplace(c->choix.departement);
        }
    }
}

Index reunir(const std::vector<Partie>& parties, Vues Partie::*sorte) {
    std::set<std::string> tous;
    for (const Partie& p : parties) tous.insert((p.*sorte).begin(), (p.*sorte).end());
    return trier(tous);
}

// Les noms, villes et départements distincts, partie par partie sur l'équipe
// de fils, réunis par le fil qui finit la dernière partie ; pendant() est
// fait pendant ce temps par celui qui appelle, puis il aide à finir.
void faireLesIndex(const std::function<void()>& pendant) {
    if (indexFaits) return pendant();
    indexFaits = true;
    std::vector<ListeCandidat> debuts = {donnees.population};
    if (!donnees.connues.empty()) debuts.assign(donnees.connues.begin(), donnees.connues.end());
    std::vector<Partie> parties(debuts.size());
    std::atomic<std::size_t> restantes = debuts.size();
    const auto parPartie = [&](std::size_t p) {
        collecter(debuts[p], p + 1 < debuts.size() ? debuts[p + 1] : nullptr, parties[p]);
        if (--restantes > 0) return;
        noms = reunir(parties, &Partie::noms);
        villes = reunir(parties, &Partie::villes);
        departements = reunir(parties, &Partie::departements);
    };
    enParallelePendant(debuts.size(), parPartie, [&] {
        pendant();
        return true;
    });
}

void faireLesIndex() {
    faireLesIndex([] {});
}

std::function<void()> avantDeCompleterLaQuestion;

// Ce qui se propose à la question en cours : une table, non sa copie (celle
// des noms en tient des dizaines de milliers à l'échelle nationale).

const Index& indexEnCours() {
    static const Index rien;
    static Index siens;
    // Au menu, rien à compléter : les tables se font peut-être en ce moment.
    if (questionEnCours() == Question::Autre) return rien;
    if (avantDeCompleterLaQuestion) avantDeCompleterLaQuestion();
    faireLesIndex();
    switch (questionEnCours()) {
        case Question::Nom: return noms;
        case Question::Ville: return villes;
        case Question::Departement:
            if (donnees.candidat) {
                std::set<std::string> departementsSiens;
                for (ListeChoix c = donnees.candidat->choix; c; c = c->suivant)
                    departementsSiens.emplace(c->choix.departement);
                siens = trier(departementsSiens);
                return siens;
            }
            return departements;
        case Question::Autre: break;
    }
    return rien;
}

// Ce qui se propose : les valeurs qui commencent par ce qui est tapé, casse
// et accents ignorés. Tab n'ajoute jamais qu'à ce qui est tapé : quand
// toutes commencent par le texte tel quel, ce qu'elles ont en commun au-delà
// vient s'y ajouter ; sinon (elles ne s'accordent qu'une fois pliées) la
// ligne reste telle quelle et un second Tab les montre. Le texte tapé
// lui-même n'est jamais montré parmi elles.
Index commandes;

// Les commandes, pour un début de ligne en minuscules qui en commence une ;
// sinon les valeurs de la question.
const Index& aProposer(const std::string& tape) {
    const bool commeUneCommande =
        questionEnCours() == Question::Nom && !tape.empty() &&
        std::all_of(tape.begin(), tape.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
        std::any_of(commandes.begin(), commandes.end(), [&](const auto& c) { return c.first.rfind(tape, 0) == 0; });
    return commeUneCommande ? commandes : indexEnCours();
}

char** completer(const char* texte, int, int) {
    rl_attempted_completion_over = 1;
    // Une réponse est toute la ligne : rien à taper après la valeur.
    rl_completion_append_character = '\0';
    const std::string tape = texte;
    const std::string debut = plier(tape);
    std::vector<const std::string*> trouvees;
    for (const auto& [plie, tel] : aProposer(tape))
        if (plie.compare(0, debut.size(), debut) == 0) trouvees.push_back(&tel);
    if (trouvees.empty()) return nullptr;
    const bool commeTapees = std::all_of(trouvees.begin(), trouvees.end(),
                                         [&](const std::string* t) { return t->compare(0, tape.size(), tape) == 0; });
    std::string remplacement = tape;
    if (commeTapees) {
        remplacement = *trouvees.front();
        for (const std::string* t : trouvees) {
            std::size_t k = 0;
            while (k < remplacement.size() && k < t->size() && remplacement[k] == (*t)[k]) ++k;
            remplacement.resize(k);
        }
    }
    // Une seule, qui prolonge ce qui est tapé : elle prend sa place. Sinon,
    // le remplacement d'abord, puis chacune, comme readline les attend.
    const bool seule = trouvees.size() == 1 && commeTapees;
    const std::size_t n = seule ? 1 : trouvees.size() + 1;
    char** resultat = static_cast<char**>(std::malloc((n + 1) * sizeof(char*)));
    if (!resultat) return nullptr;
    resultat[0] = strdup(seule ? trouvees.front()->c_str() : remplacement.c_str());
    for (std::size_t i = 1; i < n; ++i) resultat[i] = strdup(trouvees[i - 1]->c_str());
    resultat[n] = nullptr;
    return resultat;
}

// La liste de ce qui se propose, en français : au-delà de
// rl_completion_query_items, on demande d'abord.
void montrerLesPossibles(char** possibles, int combien, int plusLongue) {
    if (combien >= rl_completion_query_items) {
        (void)std::fputs(message::afficherLesPossibles(combien).c_str(), rl_outstream);
        (void)std::fflush(rl_outstream);
        const int c = rl_read_key();
        (void)std::fputs("\n", rl_outstream);
        if (c != 'o' && c != 'O' && c != 'y' && c != 'Y' && c != ' ') {
            rl_on_new_line();
            rl_forced_update_display();
            return;
        }
    }
    rl_display_match_list(possibles, combien, plusLongue);
    rl_forced_update_display();
}

// --- Une valeur nouvelle, confirmée ---

// Le nombre de caractères (octets d'un texte plié) à changer, ajouter ou
// ôter pour passer de a à b.
std::size_t distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> ligne(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) ligne[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonale = ligne[0];
        ligne[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t avant = ligne[j];
            ligne[j] = std::min({ligne[j] + 1, ligne[j - 1] + 1, diagonale + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonale = avant;
        }
    }
    return ligne[b.size()];
}

// Les combien valeurs de l'index les plus proches de v, pliées comme la
// complétion les compare ; à égalité, dans l'ordre de l'index.
std::vector<std::string> plusProches(const Index& index, const std::string& v, std::size_t combien) {
    const std::string plie = plier(v);
    std::vector<std::pair<std::size_t, std::size_t>> distances;  // (distance, rang)
    for (std::size_t i = 0; i < index.size(); ++i) distances.emplace_back(distance(plie, index[i].first), i);
    const std::size_t k = std::min(combien, distances.size());
    std::partial_sort(distances.begin(), distances.begin() + static_cast<std::ptrdiff_t>(k), distances.end());
    std::vector<std::string> proches;
    for (std::size_t i = 0; i < k; ++i) proches.push_back(index[distances[i].second].second);
    return proches;
}

// Une ville ou un département qu'aucun candidat n'a encore : montré avec les
// trois plus proches, et gardé seulement si la personne le confirme (une
// faute de frappe deviendrait sinon une valeur que la complétion offrirait
// à tous).
bool confirmerSiNouveau(Question q, const std::string& valeur) {
    if (q != Question::Ville && q != Question::Departement) return true;
    faireLesIndex();
    const Index& index = q == Question::Ville ? villes : departements;
    for (const auto& [plie, tel] : index)
        if (tel == valeur) return true;
    dire(message::nouvelleValeur(q == Question::Ville, valeur, plusProches(index, valeur, 3)));
    poserLaQuestion(Question::Autre);
    const bool garder = lireOuiNon(clavier());
    poserLaQuestion(q);
    return garder;
}

}  // namespace

void completerAvec(ListeCandidat population, Parties connues, const Candidat* candidat) {
    if (donnees.population != population) indexFaits = false;
    donnees = {population, connues, candidat};
}

void completerAussiLesCommandes(const std::vector<std::string>& noms) {
    commandes.clear();
    for (const std::string& n : noms) commandes.emplace_back(n, n + " ");
    std::sort(commandes.begin(), commandes.end());
}

void proposerALaProchaineLigne(std::string texte) { proposition = std::move(texte); }

void avantDeCompleter(std::function<void()> f) { avantDeCompleterLaQuestion = std::move(f); }

void indexerPendant(const std::function<void()>& premiereQuestion) { faireLesIndex(premiereQuestion); }

std::vector<std::string> nomsProches(const std::string& tape) {
    faireLesIndex();
    const std::string plie = plier(tape);
    std::vector<std::string> proches;
    for (const auto& [p, tel] : noms)
        if (p == plie && proches.size() < 10) proches.push_back(tel);
    for (const auto& [p, tel] : noms)
        if (p != plie && p.compare(0, plie.size(), plie) == 0 && proches.size() < 10) proches.push_back(tel);
    return proches;
}

bool auTerminal() {
    const char* term = std::getenv("TERM");
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && !(term && std::strcmp(term, "dumb") == 0);
}

bool passerAuTerminal() {
    // Seul le jeu de caractères vient de l'environnement (readline en a besoin
    // pour l'UTF-8) : les notes s'écrivent et se lisent toujours avec un point.
    (void)std::setlocale(LC_CTYPE, "");
    retenirLesQuestions();
    direAUnePersonne();
    rl_readline_name = "candidatures";
    rl_instream = stdin;
    rl_outstream = stdout;
    // Tab complète à partir des données, jamais des noms de fichiers.
    rl_attempted_completion_function = completer;
    rl_completion_display_matches_hook = montrerLesPossibles;
    // Sans « --More-- » anglais au milieu d'une longue liste.
    rl_variable_bind("page-completions", "off");
    // Une réponse est toute la ligne : la complétion la prend entière, depuis
    // un guillemet ouvrant s'il y en a un.
    rl_completer_quote_characters = "\"";
    rl_completer_word_break_characters = const_cast<char*>("");
    rl_signal_event_hook = revenirALaQuestion;
    // Sans SA_RESTART : la lecture du terminal est interrompue, et readline
    // appelle revenirALaQuestion.
    struct sigaction reprise {};
    reprise.sa_handler = surReprise;
    sigemptyset(&reprise.sa_mask);
    (void)sigaction(SIGCONT, &reprise, nullptr);
    cookie_io_functions_t fonctions{};
    fonctions.read = lireUneLigne;
    std::FILE* f = fopencookie(nullptr, "r", fonctions);
    if (!f) return false;
    lireDepuis(f, true);
    confirmerLesNouveautes(confirmerSiNouveau);
    return true;
}

void abandonnerLaLigneSurCtrlC() {
    ctrlCAbandonneLaLigne = true;
    // Le « ^C » est écrit au bout de la ligne abandonnée, non par readline
    // là où est le curseur.
    rl_variable_bind("echo-control-characters", "off");
    struct sigaction a {};
    a.sa_handler = surCtrlC;
    sigemptyset(&a.sa_mask);
    (void)sigaction(SIGINT, &a, nullptr);
}

bool ctrlCRecu() {
    const bool recu = interrompu;
    interrompu = 0;
    return recu;
}

bool oublierCeQuiAEteTape() {
    int enAttente = 0;
    if (ioctl(STDIN_FILENO, FIONREAD, &enAttente) != 0) enAttente = 0;
    (void)tcflush(STDIN_FILENO, TCIFLUSH);
    return enAttente > 0;
}
