// SPDX-License-Identifier: GPL-3.0-or-later
#include "disque/remplacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <random>
#include <string_view>
#include <vector>

#include "commun/signaux.h"
#include "disque/fichier.h"
#include "disque/verrou.h"

namespace {

std::vector<std::string> nomsDesAttributs(int fd) {
    std::vector<std::string> noms;
    const ssize_t taille = flistxattr(fd, nullptr, 0);
    if (taille <= 0) return noms;
    std::vector<char> liste(static_cast<std::size_t>(taille));
    const ssize_t lus = flistxattr(fd, liste.data(), liste.size());
    for (ssize_t i = 0; i < lus; i += static_cast<ssize_t>(noms.back().size()) + 1) noms.emplace_back(&liste[i]);
    return noms;
}

// Les attributs étendus de l'ancien fichier, ACL comprises, et aucun autre ;
// false si l'un d'eux ne peut être recopié (les autres le sont quand même).
bool copierAttributs(int ancien, int nouveau) {
    bool tous = true;
    const std::vector<std::string> noms = nomsDesAttributs(ancien);
    for (const std::string& nom : noms) {
        const ssize_t taille = fgetxattr(ancien, nom.c_str(), nullptr, 0);
        if (taille < 0) {
            tous = false;
            continue;
        }
        std::vector<char> valeur(static_cast<std::size_t>(taille));
        if (fgetxattr(ancien, nom.c_str(), valeur.data(), valeur.size()) != taille ||
            fsetxattr(nouveau, nom.c_str(), valeur.data(), valeur.size(), 0) != 0)
            tous = false;
    }
    // Une ACL par défaut du dossier a pu en donner une au nouveau fichier.
    for (const std::string& nom : nomsDesAttributs(nouveau))
        if (std::find(noms.begin(), noms.end(), nom) == noms.end() && fremovexattr(nouveau, nom.c_str()) != 0)
            tous = false;
    return tous;
}

// Des lettres tirées au hasard, que personne ne peut prévoir.
constexpr std::string_view ALPHABET = "abcdefghijklmnopqrstuvwxyz0123456789";
std::string auHasard(std::size_t combien) {
    std::vector<unsigned char> octets(combien);
    if (getrandom(octets.data(), octets.size(), 0) != static_cast<ssize_t>(octets.size())) {
        std::random_device hasard;
        for (unsigned char& o : octets) o = static_cast<unsigned char>(hasard());
    }
    std::string lettres;
    for (unsigned char o : octets) lettres += ALPHABET[o % ALPHABET.size()];
    return lettres;
}

// Le nouveau fichier de données sous un nom : celui du fichier, la marque,
// des lettres au hasard.
constexpr std::string_view MARQUE_DU_NOUVEAU = ".nouveau-";
constexpr std::size_t LETTRES_AU_HASARD = 10;

bool estUnNomDeNouveau(std::string_view nom, const std::string& donnees) {
    const std::string debut = donnees + std::string(MARQUE_DU_NOUVEAU);
    if (nom.size() != debut.size() + LETTRES_AU_HASARD || nom.substr(0, debut.size()) != debut) return false;
    return nom.substr(debut.size()).find_first_not_of(ALPHABET) == std::string_view::npos;
}

// Une sortie sous un nom temporaire : « .NOM.candidatures-DÉMARRAGE-PID-LETTRES »,
// caché, à côté du nom demandé. Le démarrage (les huit premiers chiffres de
// boot_id) et le processus disent à une exécution suivante si son auteur
// peut encore l'écrire.
constexpr std::string_view MARQUE_DE_SORTIE = ".candidatures-";

std::string demarrageDeLaMachine() {
    std::ifstream f("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(f, id);
    return id.substr(0, std::min<std::size_t>(id.size(), 8));
}

std::string debutDeSortie(const std::string& nom) { return "." + nom + std::string(MARQUE_DE_SORTIE); }

// Le nom temporaire d'une sortie dont l'auteur ne peut plus l'écrire : écrit
// avant ce démarrage de la machine, ou par un processus qui ne tourne plus.
bool sortieAbandonnee(std::string_view temporaire, const std::string& nom) {
    const std::string debut = debutDeSortie(nom);
    if (temporaire.substr(0, debut.size()) != debut) return false;
    const std::string reste(temporaire.substr(debut.size()));
    const std::size_t tiret = reste.find('-'), second = reste.find('-', tiret + 1);
    if (tiret == std::string::npos || second == std::string::npos) return false;
    if (reste.substr(0, tiret) != demarrageDeLaMachine()) return true;
    const std::string pid = reste.substr(tiret + 1, second - tiret - 1);
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid.size() > 9) return false;
    return kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno == ESRCH;
}

// Le nom temporaire d'une sortie en cours, pour le gestionnaire des arrêts :
// une sortie de tout un fichier prend des minutes, et Ctrl-C (ou un autre
// arrêt demandé) pendant ce temps ne doit rien laisser à côté du nom
// demandé. Un dossier ouvert et un tableau fixe : le gestionnaire ne fait
// qu'unlinkat, puis le signal reprend son effet.
struct SortieEnCours {
    volatile sig_atomic_t active = 0;
    int dossier = -1;
    char nom[NAME_MAX + 1] = {};
    struct sigaction avant[std::size(SIGNAUX_D_ARRET)];
} enCours;

void effacerPuisSArreter(int signal) {
    if (enCours.active) (void)unlinkat(enCours.dossier, enCours.nom, 0);
    enCours.active = 0;
    for (std::size_t i = 0; i < std::size(SIGNAUX_D_ARRET); ++i)
        if (SIGNAUX_D_ARRET[i] == signal) (void)sigaction(signal, &enCours.avant[i], nullptr);
    (void)raise(signal);
}

void effacerAuxArrets(int dossier, const std::string& nom) {
    if (nom.size() > NAME_MAX) return;
    enCours.dossier = dossier;
    std::memcpy(enCours.nom, nom.c_str(), nom.size() + 1);
    struct sigaction a {};
    a.sa_handler = effacerPuisSArreter;
    sigemptyset(&a.sa_mask);
    for (std::size_t i = 0; i < std::size(SIGNAUX_D_ARRET); ++i) {
        (void)sigaction(SIGNAUX_D_ARRET[i], nullptr, &enCours.avant[i]);
        // Un signal ignoré au lancement (nohup, arrière-plan) le reste.
        if (enCours.avant[i].sa_handler != SIG_IGN) (void)sigaction(SIGNAUX_D_ARRET[i], &a, nullptr);
    }
    enCours.active = 1;
}

void neRienEffacerAuxArrets() {
    if (!enCours.active) return;
    enCours.active = 0;
    for (std::size_t i = 0; i < std::size(SIGNAUX_D_ARRET); ++i)
        (void)sigaction(SIGNAUX_D_ARRET[i], &enCours.avant[i], nullptr);
}

// Les noms d'un dossier qui vérifient garder, lus puis rendus.
template <typename Garder>
std::vector<std::string> nomsDuDossier(int dossier, Garder garder) {
    std::vector<std::string> noms;
    const int fd = openat(dossier, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return noms;
    DIR* d = fdopendir(fd);
    if (!d) {
        (void)close(fd);
        return noms;
    }
    while (const dirent* e = readdir(d))
        if (garder(std::string_view(e->d_name))) noms.emplace_back(e->d_name);
    (void)closedir(d);
    return noms;
}

// Les noms temporaires abandonnés d'une sortie de ce nom : des fichiers
// ordinaires à un seul lien, à cet utilisateur.
void effacerLesSortiesAbandonnees(int dossier, const std::string& nom) {
    for (const std::string& t : nomsDuDossier(dossier, [&](std::string_view n) { return sortieAbandonnee(n, nom); })) {
        struct stat st;
        if (fstatat(dossier, t.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
            st.st_uid == geteuid())
            (void)unlinkat(dossier, t.c_str(), 0);
    }
}

// Un nom pris à chaque essai ne peut l'être que par malveillance : au-delà,
// le remplacement échoue en le disant.
constexpr int ESSAIS_DE_NOM = 64;

}  // namespace

Remplacement::Remplacement(int dossier, std::string nom, SorteDeFichier sorte)
    : dossier_(dossier), nom_(std::move(nom)), sorte_(sorte) {}

Remplacement::~Remplacement() {
    if (publie_ || temporaire_.empty()) return;
    const SignauxRetenus retenus;
    (void)unlinkat(dossier_, temporaire_.c_str(), 0);
    if (sorte_ == SorteDeFichier::Sortie) neRienEffacerAuxArrets();
}

std::string Remplacement::nomTemporaire() const {
    if (sorte_ == SorteDeFichier::Donnees) return nom_ + std::string(MARQUE_DU_NOUVEAU) + auHasard(LETTRES_AU_HASARD);
    return debutDeSortie(nom_) + demarrageDeLaMachine() + "-" + std::to_string(getpid()) + "-" + auHasard(8);
}

std::string Remplacement::cheminParProc() const { return "/proc/self/fd/" + std::to_string(fd_.get()); }

int Remplacement::creer(mode_t droits) {
    if (sorte_ == SorteDeFichier::Sortie) effacerLesSortiesAbandonnees(dossier_, nom_);
    fd_.reset(openat(dossier_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, droits));
    if (fd_) return 0;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    for (int essai = 0; essai < ESSAIS_DE_NOM; ++essai) {
        const std::string essaye = nomTemporaire();
        // Les arrêts retenus le temps de créer le fichier et de noter son
        // nom : un Ctrl-C entre les deux le laisserait derrière.
        const SignauxRetenus retenus;
        fd_.reset(openat(dossier_, essaye.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, droits));
        if (fd_) {
            temporaire_ = essaye;
            if (sorte_ == SorteDeFichier::Sortie) effacerAuxArrets(dossier_, temporaire_);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

bool Remplacement::prendreLesProprietesDe(int ancien, const struct stat& actuel, bool toutes) {
    struct stat neuf;
    if (fstat(fd_.get(), &neuf) != 0) return false;
    // Le propriétaire d'abord : changer de propriétaire efface les bits
    // setuid et setgid, que fchmod remet.
    bool proprietaire = (neuf.st_uid == actuel.st_uid && neuf.st_gid == actuel.st_gid) ||
                        fchown(fd_.get(), actuel.st_uid, actuel.st_gid) == 0;
    if (!proprietaire && !toutes) proprietaire = fchown(fd_.get(), static_cast<uid_t>(-1), actuel.st_gid) == 0;
    if (!proprietaire && toutes) return false;
    // Une sortie n'a que faire des bits setuid, setgid et collant.
    const mode_t droits = actuel.st_mode & (toutes ? 07777 : 0777);
    if (fchmod(fd_.get(), droits) != 0 && toutes) return false;
    if (ancien < 0) return !toutes;
    return copierAttributs(ancien, fd_.get()) || !toutes;
}

int Remplacement::synchroniser() { return fsync(fd_.get()) == 0 ? 0 : errno; }

int Remplacement::nommer() {
    const std::string parProc = cheminParProc();
    for (int essai = 0; essai < ESSAIS_DE_NOM; ++essai) {
        const std::string essaye = nomTemporaire();
        // Sans CAP_DAC_READ_SEARCH, linkat refuse AT_EMPTY_PATH : /proc le permet.
        if (linkat(fd_.get(), "", dossier_, essaye.c_str(), AT_EMPTY_PATH) == 0 ||
            (errno != EEXIST && linkat(AT_FDCWD, parProc.c_str(), dossier_, essaye.c_str(), AT_SYMLINK_FOLLOW) == 0)) {
            temporaire_ = essaye;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int Remplacement::publier(int& dossier) {
    // Nommé puis renommé sans qu'un arrêt ne s'intercale : un nom
    // temporaire ne reste jamais derrière un arrêt demandé.
    const SignauxRetenus retenus;
    if (temporaire_.empty())
        if (const int e = nommer()) return e;
    if (renameat(dossier_, temporaire_.c_str(), dossier_, nom_.c_str()) != 0) return errno;
    publie_ = true;
    if (sorte_ == SorteDeFichier::Sortie) neRienEffacerAuxArrets();
    // Le renommage n'est durable qu'une fois le dossier synchronisé ; le
    // nouveau fichier est déjà en place : un échec se dit, il ne défait rien.
    dossier = fsync(dossier_) == 0 ? 0 : errno;
    return 0;
}

// Ce qu'une exécution tuée avant d'avoir renommé son nouveau fichier a laissé
// (là où il ne peut naître sans nom) : un fichier ordinaire à un seul lien,
// au nom de cette forme, à l'utilisateur ou au propriétaire du fichier de
// données. Rien d'autre n'est touché, et seulement verrou tenu : aucune
// autre exécution n'est en train d'écrire le sien.
void effacerLesRestes(int dossier, const std::string& nom, uid_t proprietaire) {
    for (const std::string& r : nomsDuDossier(dossier, [&](std::string_view n) { return estUnNomDeNouveau(n, nom); })) {
        struct stat st;
        if (fstatat(dossier, r.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
            (st.st_uid == geteuid() || st.st_uid == proprietaire))
            (void)unlinkat(dossier, r.c_str(), 0);
    }
}

namespace {

bool memeFichier(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Un nom à côté du fichier de données que le programme s'est réservé : son
// verrou, ses nouveaux fichiers, ou le fichier lui-même.
bool nomDuProgramme(int dossier, const std::string& nom, const std::string& donnees) {
    Descripteur dossierDesDonnees;
    std::string nomDesDonnees;
    struct stat st;
    int liens = 0;
    // Même absent, le fichier de données a son dossier et son nom.
    if (!suivreLeChemin(donnees, dossierDesDonnees, nomDesDonnees, st, liens) && !dossierDesDonnees) return false;
    struct stat a, b;
    if (fstat(dossier, &a) != 0 || fstat(dossierDesDonnees.get(), &b) != 0 || !memeFichier(a, b)) return false;
    return nom == nomDesDonnees || nom == nomDuVerrou(nomDesDonnees) ||
           nom.rfind(nomDesDonnees + std::string(MARQUE_DU_NOUVEAU), 0) == 0;
}

}  // namespace

int viserUneSortie(const std::string& chemin, const std::string& donnees, Sortie& s, std::string& raison) {
    struct stat st;
    int liens = 0;
    const bool trouve = suivreLeChemin(chemin, s.dossier, s.nom, st, liens);
    if (!trouve) {
        const int e = errno;
        // Un nom libre dans un dossier qui existe : une sortie nouvelle. Un
        // lien qui ne mène nulle part n'en est pas une.
        if (e != ENOENT || liens > 0 || !s.dossier) {
            raison = liens > 0 ? "lien symbolique qui ne mène à aucun fichier : " + cause(e) : cause(e);
            return e;
        }
        s.existe = false;
    } else if (!S_ISREG(st.st_mode)) {
        raison = std::string("c'est ") + sorteDeFichier(st.st_mode) + ", qui n'est pas remplacé";
        return EINVAL;
    } else {
        s.existe = true;
        s.ancien = st;
    }
    // Le fichier de données lui-même, sous ce nom ou un autre (un lien
    // physique), et les noms que le programme pose à côté de lui.
    struct stat d;
    if ((s.existe && ::stat(donnees.c_str(), &d) == 0 && memeFichier(d, st)) ||
        nomDuProgramme(s.dossier.get(), s.nom, donnees)) {
        raison = "c'est " + donnees + " ou un nom que le programme pose à côté de lui";
        return EEXIST;
    }
    if (s.existe) {
        if (faccessat(s.dossier.get(), s.nom.c_str(), W_OK, AT_EACCESS) != 0) {
            raison = "fichier protégé en écriture : il n'est pas remplacé";
            return EACCES;
        }
        // Pour ses attributs étendus ; sans droit de le lire, on fait sans.
        s.fd.reset(openat(s.dossier.get(), s.nom.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    }
    return 0;
}
