// Le dialogue : une exécution charge le fichier de données, pose une question,
// fait une opération, réécrit le fichier et se termine.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <new>
#include <string>

#include "part2.h"

namespace {

constexpr int STATUT_ECHEC = 255;

void dire(const char* texte) { std::fputs(texte, stdout); }

// Le candidat dont l'utilisateur tape le nom, redemandé tant qu'aucun ne le
// porte ; rien à la fin de l'entrée.
MaillonCandidat* demanderCandidat(ListeCandidat l) {
    dire("Veuillez renseigner votre nom d'étudiant\n");
    std::string nom;
    for (;;) {
        if (!lireMot(stdin, nom)) return nullptr;
        if (MaillonCandidat* m = recherchenom(l, nom.c_str())) return m;
        dire("nom inconnu veuillez saisir à nouveau\n");
    }
}

void ajouterCandidature(ListeCandidat l, MaillonCandidat* m) {
    std::optional<Choix> c = lirechx();
    if (!c) return;
    m->candidat.choix = InsertTC(m->candidat.choix, *c);
    ++m->candidat.nbChoix;
    AffListeCandidat(l);
}

void modifierCandidature(MaillonCandidat* m) {
    Candidat& c = m->candidat;
    // Sans choix, aucun département ne peut être trouvé : on ne le demande pas.
    if (!c.choix) {
        dire("aucune candidature pour cet étudiant\n");
        return;
    }
    dire("Entrer le nom du departement de l candidature concernée\n");
    std::string departement;
    MaillonChoix* trouve = nullptr;
    for (;;) {
        if (!lireMot(stdin, departement)) return;
        if ((trouve = recherchechx(c.choix, departement.c_str()))) break;
        dire("departement inconnu veuillez saisir à nouveau\n");
    }
    std::optional<Choix> nouveau = lirechx();
    if (!nouveau) return;
    majchoix(trouve, *nouveau);
    AffListeCandidat(m);
}

void supprimerCandidature(MaillonCandidat* m) {
    Candidat& c = m->candidat;
    dire("Entrer le nom du departement que vous souhaitez supprimer\n");
    std::string departement;
    if (!lireMot(stdin, departement)) return;
    if (recherchechx(c.choix, departement.c_str())) {
        c.choix = suppressionchx(c.choix, departement.c_str());
        --c.nbChoix;
    }
    dire("Voici votre nouvelle liste de candidature\n");
    AffCandidatEtChoix(c);
}

void gestionCandidature(ListeCandidat l) {
    dire("Menu : \n(1) Ajouter une Candidature\n (2) Modifier une Candidature\n (3) Supprimer une "
         "Candidature");
    int reponse = 0;
    if (lireEntier(stdin, reponse) != Lecture::Lue || reponse < 1 || reponse > 3) return;
    // Sans candidat, aucun nom ne peut être trouvé : on ne le demande pas.
    if (!l) {
        dire("aucun candidat dans le fichier\n");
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
    dire("Entrer le nom de la ville dans laquelle se trouve le departement d'étude\n");
    if (!lireMot(stdin, ville)) return;
    dire("Entrer le nom du departement dont vous souhaitez afficher les candidats\n");
    if (!lireMot(stdin, departement)) return;
    AffCandid(recherchevilledpt(l, ville.c_str(), departement.c_str()), ville.c_str(),
              departement.c_str());
}

bool reponseDuMenu(Lecture lu, int reponse) {
    return lu == Lecture::Lue && reponse >= 1 && reponse <= 3;
}

enum class Ouverture { Ouvert, Absent, Occupe };

// Ouvre le fichier de données et le réserve à cette exécution jusqu'à sa
// fin : deux exécutions à la fois perdraient la modification de la première
// à se terminer. Le verrou tient au fichier ouvert ; la réécriture met un
// autre fichier à sa place, aussi vérifie-t-on, une fois le verrou pris, que
// le nom désigne encore le fichier verrouillé.
Ouverture ouvrirEtReserver(int& fd) {
    for (;;) {
        fd = open(NOM_FICHIER, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return Ouverture::Absent;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) {
                close(fd);
                return Ouverture::Occupe;
            }
            // Un système de fichiers sans verrous : on fait sans.
            return Ouverture::Ouvert;
        }
        struct stat ouvert, nomme;
        if (fstat(fd, &ouvert) == 0 && stat(NOM_FICHIER, &nomme) == 0 && ouvert.st_dev == nomme.st_dev &&
            ouvert.st_ino == nomme.st_ino)
            return Ouverture::Ouvert;
        close(fd);
    }
}

}  // namespace

int test() {
    int fd = -1;
    const Ouverture ouverture = ouvrirEtReserver(fd);
    if (ouverture == Ouverture::Occupe) {
        dire("part2.don est utilisé par une autre exécution du programme, veuillez réessayer plus tard\n");
        return STATUT_ECHEC;
    }
    // Le chargement ferme le flux qu'il lit : il en reçoit un à lui, et le
    // verrou reste à fd jusqu'à la fin.
    std::FILE* f = ouverture == Ouverture::Ouvert ? fdopen(dup(fd), "r") : nullptr;
    if (!f) {
        dire("prob ouverture fichier\n");
        return 0;
    }
    int nbCandidats = 0;
    std::string refus;
    // Les maillons vivent jusqu'à la fin du processus, qui rend la mémoire
    // d'un coup : la chaîne n'est jamais libérée, et reste atteignable jusque-là.
    static ListeCandidat l = nullptr;
    l = Chargementlistecandidat(f, nullptr, nbCandidats, refus);
    if (!refus.empty()) {
        std::printf("%s\n", refus.c_str());
        return STATUT_ECHEC;
    }

    dire("Menu :\n(1) Gestion Candidature\n(2) Affichage Candidature\n");
    int reponse = 0;
    Lecture lu = lireEntier(stdin, reponse);
    if (lu == Lecture::Lue) std::printf("%d", reponse);
    while (lu != Lecture::Fin && !reponseDuMenu(lu, reponse)) {
        dire("Erreur de saisie veuillez refaire votre choix ! \n(1) Gestion Candidature\n(2) "
             "Affichage Candidature\n(3) Quitter\n");
        lu = lireEntier(stdin, reponse);
    }
    // La boucle ne s'arrête que sur une bonne réponse ou à la fin de l'entrée.
    if (lu == Lecture::Lue && reponse == 1) gestionCandidature(l);
    if (lu == Lecture::Lue && reponse == 2) affichageCandidature(l);

    Save(l, nbCandidats);
    close(fd);
    return 0;
}

int main() {
    // Une écriture au-delà de la taille de fichier permise doit échouer, et
    // non tuer l'exécution avant qu'elle ait pu le dire.
    std::signal(SIGXFSZ, SIG_IGN);
    // Une ligne vidée à la fois ralentirait l'affichage d'un million de
    // candidats : la sortie n'est vidée qu'avant chaque lecture au clavier.
    static char tampon[1 << 16];
    std::setvbuf(stdout, tampon, _IOFBF, sizeof tampon);

    int statut = 0;
    try {
        statut = test();
    } catch (const std::bad_alloc&) {
        dire("pb malloc");
        statut = STATUT_ECHEC;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("candidatures : écriture impossible sur la sortie standard\n", stderr);
        if (statut == 0) statut = STATUT_ECHEC;
    }
    return statut;
}
