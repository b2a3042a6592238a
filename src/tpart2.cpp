// Le dialogue : une exécution charge le fichier de données, pose une question,
// fait une opération, réécrit le fichier et se termine.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <new>
#include <string>

#include "part2.h"
#include "part2_affichage.h"
#include "part2_chargement.h"
#include "part2_clavier.h"
#include "part2_fichier.h"
#include "part2_messages.h"
#include "part2_sauvegarde.h"
#include "part2_signaux.h"

namespace {

constexpr int STATUT_ECHEC = 255;
// Le fichier est enregistré, mais l'affichage n'a pas pu être écrit en entier.
constexpr int STATUT_AFFICHAGE_INCOMPLET = 1;

// Les arrêts demandés (Ctrl-C, Ctrl-\, terminal fermé, SIGTERM et les
// autres de part2_signaux.h). Tant que la dernière réponse d'une opération
// n'est pas tapée, ils terminent l'exécution sur-le-champ, sans rien écrire.
// Dès qu'elle l'est, l'opération est due : un arrêt coupe l'affichage (la
// sortie est détournée vers /dev/null), le fichier est enregistré, puis
// l'exécution se termine par ce signal.
volatile sig_atomic_t signalRecu = 0;
int sortieMuette = -1;
int sortieDOrigine = -1;
bool ignoreAuDepart[NSIG];

void surArret(int s) {
    if (!signalRecu) signalRecu = s;
    if (sortieMuette >= 0) dup2(sortieMuette, STDOUT_FILENO);
}

void retenirLesSignauxIgnores() {
    for (int s : SIGNAUX_D_ARRET) {
        struct sigaction avant;
        ignoreAuDepart[s] = sigaction(s, nullptr, &avant) == 0 && avant.sa_handler == SIG_IGN;
    }
}

// À appeler dès la dernière réponse lue, avant de toucher à la chaîne. Un
// signal ignoré au lancement (un travail en arrière-plan) le reste.
void operationDue() {
    if (sortieMuette >= 0) return;
    sortieMuette = open("/dev/null", O_WRONLY | O_CLOEXEC);
    sortieDOrigine = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    struct sigaction a {};
    a.sa_handler = surArret;
    a.sa_flags = SA_RESTART;  // une écriture en cours se termine, dans /dev/null
    a.sa_mask = signauxDArret();
    for (int s : SIGNAUX_D_ARRET)
        if (!ignoreAuDepart[s]) sigaction(s, &a, nullptr);
}

// Après un arrêt, ce qui restait à afficher part dans /dev/null ; les
// messages de la sauvegarde retrouvent la vraie sortie.
void retrouverLaSortie() {
    if (!signalRecu || sortieDOrigine < 0) return;
    (void)std::fflush(stdout);  // dans /dev/null
    dup2(sortieDOrigine, STDOUT_FILENO);
    std::clearerr(stdout);
}

// Le candidat dont l'utilisateur tape le nom, redemandé tant qu'aucun ne le
// porte ; rien à la fin de l'entrée.
MaillonCandidat* demanderCandidat(ListeCandidat l) {
    dire(message::NOM_DEMANDE);
    std::string nom;
    for (;;) {
        if (!lireMot(stdin, nom)) return nullptr;
        if (MaillonCandidat* m = recherchenom(l, nom.c_str())) return m;
        dire(message::NOM_INCONNU);
    }
}

// Après un ajout ou une modification, toute la population depuis ce candidat
// est affichée : pendant que le fichier s'écrit.
MaillonCandidat* populationAAfficher = nullptr;
// La mémoire a manqué pour l'affichage, alors que le fichier s'enregistrait.
bool affichageSansMemoire = false;

void ajouterCandidature(ListeCandidat l, MaillonCandidat* m) {
    std::optional<Choix> c = lirechx();
    if (!c) return;
    operationDue();
    m->candidat.choix = InsertTC(m->candidat.choix, *c);
    ++m->candidat.nbChoix;
    populationAAfficher = l;
}

void modifierCandidature(MaillonCandidat* m) {
    Candidat& c = m->candidat;
    // Sans choix, aucun département ne peut être trouvé : on ne le demande pas.
    if (!c.choix) {
        dire(message::AUCUNE_CANDIDATURE);
        return;
    }
    dire(message::DEPARTEMENT_A_MODIFIER);
    std::string departement;
    MaillonChoix* trouve = nullptr;
    for (;;) {
        if (!lireMot(stdin, departement)) return;
        if ((trouve = recherchechx(c.choix, departement.c_str()))) break;
        dire(message::DEPARTEMENT_INCONNU);
    }
    std::optional<Choix> nouveau = lirechx();
    if (!nouveau) return;
    operationDue();
    majchoix(trouve, *nouveau);
    populationAAfficher = m;
}

void supprimerCandidature(MaillonCandidat* m) {
    Candidat& c = m->candidat;
    dire(message::DEPARTEMENT_A_SUPPRIMER);
    std::string departement;
    if (!lireMot(stdin, departement)) return;
    operationDue();
    if (recherchechx(c.choix, departement.c_str())) {
        c.choix = suppressionchx(c.choix, departement.c_str());
        --c.nbChoix;
    }
    dire(message::NOUVELLE_LISTE);
    AffCandidatEtChoix(c);
}

void gestionCandidature(ListeCandidat l) {
    dire(message::MENU_GESTION);
    int reponse = 0;
    if (lireEntier(stdin, reponse) != Lecture::Lue || reponse < 1 || reponse > 3) return;
    // Sans candidat, aucun nom ne peut être trouvé : on ne le demande pas.
    if (!l) {
        dire(message::AUCUN_CANDIDAT);
        return;
    }
    MaillonCandidat* m = demanderCandidat(l);
    if (!m) return;
    if (reponse == 1) ajouterCandidature(l, m);
    if (reponse == 2) modifierCandidature(m);
    if (reponse == 3) supprimerCandidature(m);
}

void affichageCandidature(ListeCandidat l) {
    std::string ville, departement;
    dire(message::VILLE_A_LISTER);
    if (!lireMot(stdin, ville)) return;
    dire(message::DEPARTEMENT_A_LISTER);
    if (!lireMot(stdin, departement)) return;
    operationDue();
    AffCandid(recherchevilledpt(l, ville.c_str(), departement.c_str()), ville.c_str(), departement.c_str());
}

bool reponseDuMenu(Lecture lu, int reponse) { return lu == Lecture::Lue && reponse >= 1 && reponse <= 3; }

// Le fichier est enregistré : un affichage incomplet ne change plus rien
// aux données.
bool fichierEnregistre = false;

}  // namespace

int test() {
    static FichierDonnees fichier;
    std::string pourquoi;
    switch (ouvrirFichierDonnees(fichier, pourquoi)) {
        case Ouverture::Occupe: dire(message::FICHIER_OCCUPE); return STATUT_ECHEC;
        case Ouverture::PasUnFichier: dire(message::pasUnFichier(pourquoi)); return STATUT_ECHEC;
        case Ouverture::Absent:
            dire(message::FICHIER_ABSENT);
            if (!pourquoi.empty()) signaler("part2.don : " + pourquoi);
            return 0;
        // Un fichier est là, mais ne peut être lu : ce n'est pas une fin normale.
        case Ouverture::Illisible:
            dire(message::FICHIER_ABSENT);
            signaler("part2.don : " + pourquoi);
            return STATUT_ECHEC;
        case Ouverture::Ouvert: break;
    }
    // Le chargement ferme le flux qu'il lit : il en reçoit un à lui, et le
    // fichier reste ouvert jusqu'à la fin.
    const int copie = fcntl(fichier.fd, F_DUPFD_CLOEXEC, 0);
    std::FILE* f = copie >= 0 ? fdopen(copie, "r") : nullptr;
    if (!f) {
        const int e = errno;
        if (copie >= 0) (void)close(copie);
        dire(message::FICHIER_ABSENT);
        signaler("part2.don : " + cause(e));
        return STATUT_ECHEC;
    }
    int nbCandidats = 0;
    std::string refus;
    // Les maillons vivent jusqu'à la fin du processus, qui rend la mémoire
    // d'un coup : la chaîne n'est jamais libérée, et reste atteignable jusque-là.
    static ListeCandidat l = nullptr;
    // Aucune opération n'ajoute ni ne retire de candidat : la découpe de la
    // chaîne notée au chargement vaut jusqu'à la fin.
    static Decoupe decoupe;
    l = Chargementlistecandidat(f, nullptr, nbCandidats, refus, &decoupe, &fichier.empreinte);
    if (!refus.empty()) {
        dire(refus + "\n");
        return STATUT_ECHEC;
    }

    dire(message::MENU);
    int reponse = 0;
    Lecture lu = lireEntier(stdin, reponse);
    if (lu == Lecture::Lue) dire(std::to_string(reponse));
    while (lu != Lecture::Fin && !reponseDuMenu(lu, reponse)) {
        dire(message::ERREUR_DE_SAISIE);
        lu = lireEntier(stdin, reponse);
    }
    // La boucle ne s'arrête que sur une bonne réponse ou à la fin de l'entrée.
    if (lu == Lecture::Lue && reponse == 1) gestionCandidature(l);
    if (lu == Lecture::Lue && reponse == 2) affichageCandidature(l);

    operationDue();
    if (populationAAfficher) {
        const bool enregistre = Save(
            fichier, l, nbCandidats, decoupe,
            [] {
                try {
                    AffListeCandidat(populationAAfficher, decoupe);
                } catch (const std::bad_alloc&) {
                    affichageSansMemoire = true;
                }
            },
            [] {
                retrouverLaSortie();
                (void)std::fflush(stdout);  // une sortie qui ne s'écrit plus se voit à la fin, par ferror
            });
        if (!enregistre) return STATUT_ECHEC;
        fichierEnregistre = true;
        return 0;
    }
    retrouverLaSortie();
    // Ce qui est affiché est à l'écran avant la sauvegarde, pendant laquelle
    // un arrêt demandé attend ; une sortie qui ne s'écrit plus se voit à la
    // fin, par ferror.
    (void)std::fflush(stdout);
    if (!Save(fichier, l, nbCandidats, decoupe)) return STATUT_ECHEC;
    fichierEnregistre = true;
    return 0;
}

namespace {

// Le programme n'a ni option ni configuration : un argument demande l'aide ou
// la version, ou c'est une erreur. Dans aucun cas le fichier n'est ouvert.
// Rend le statut de sortie, ou -1 s'il n'y a pas d'argument.
int traiterArguments(int argc, char** argv) {
    if (argc < 2) return -1;
    const std::string premier = argv[1];
    if (argc == 2 && (premier == "--help" || premier == "-h")) {
        dire(message::USAGE);
    } else if (argc == 2 && premier == "--version") {
        dire("candidatures " CANDIDATURES_VERSION "\n");
    } else {
        const char* inconnu = premier == "--help" || premier == "-h" || premier == "--version" ? argv[2] : argv[1];
        signaler(std::string("argument inconnu « ") + inconnu + " » ; candidatures --help dit comment s'en servir");
        return 2;
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int statut = traiterArguments(argc, argv); statut >= 0) return statut;

    // Une écriture au-delà de la taille de fichier permise doit échouer, et
    // non tuer l'exécution avant qu'elle ait pu le dire ; un lecteur de la
    // sortie parti avant la fin (… | head) ne doit pas coûter l'opération.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    retenirLesSignauxIgnores();
    // Une ligne vidée à la fois ralentirait l'affichage d'un million de
    // candidats : la sortie n'est vidée qu'avant chaque lecture au clavier.
    static char tampon[1 << 16];
    std::setvbuf(stdout, tampon, _IOFBF, sizeof tampon);

    int statut = 0;
    try {
        statut = test();
    } catch (const std::bad_alloc&) {
        dire(message::MEMOIRE_EPUISEE);
        statut = STATUT_ECHEC;
    }
    errno = 0;
    const bool sortieEntiere = std::fflush(stdout) == 0 && !std::ferror(stdout);
    const int erreurSortie = affichageSansMemoire ? ENOMEM : errno;
    if (signalRecu && statut != STATUT_ECHEC) {
        // Le statut d'un arrêt par ce signal, que le shell lit comme 128 + signal.
        std::signal(signalRecu, SIG_DFL);
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, signalRecu);
        sigprocmask(SIG_UNBLOCK, &s, nullptr);
        raise(signalRecu);
        return 128 + signalRecu;
    }
    if ((!sortieEntiere || affichageSansMemoire) && statut != STATUT_ECHEC) {
        const std::string pourquoi = erreurSortie ? " (" + cause(erreurSortie) + ")" : "";
        signaler("l'affichage est incomplet, la sortie standard n'a pas pu être écrite" + pourquoi +
                 (fichierEnregistre ? " ; part2.don a bien été enregistré" : ""));
        statut = STATUT_AFFICHAGE_INCOMPLET;
    }
    return statut;
}
