// SPDX-License-Identifier: GPL-3.0-or-later
// Le fichier de données sur le disque : trouver le fichier que désigne le nom
// (liens suivis une fois pour toutes), l'ouvrir sans risque de bloquer, le
// réserver à cette exécution, et savoir au moment de l'écrire si un autre
// programme l'a changé entre-temps.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "disque/fichier.h"

#include "commun/fichier_nomme.h"
#include "disque/occupant.h"

namespace {

// Autant de liens en chaîne que le noyau en suivrait.
constexpr int LIENS_MAX = 40;

// Un dossier, lisible s'il le permet (il faut un dossier lisible pour le
// synchroniser et y retrouver les restes d'une exécution tuée) ; sinon
// ouvert pour y chercher seulement.
int ouvrirDossier(int depuis, const char* chemin) {
    int fd = openat(depuis, chemin, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) fd = openat(depuis, chemin, O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

// Un lien posé dans un dossier collant ouvert à tous en écriture (/tmp, un
// dossier partagé) n'est suivi que s'il est à l'utilisateur ou au
// propriétaire du dossier : la règle que le noyau applique lui-même
// (fs.protected_symlinks), puisque le programme suit les liens lui-même.
bool lienPermis(int dossier, const struct stat& lien) {
    struct stat d;
    if (fstat(dossier, &d) != 0) return false;
    const bool partage = (d.st_mode & S_ISVTX) && (d.st_mode & S_IWOTH);
    return !partage || lien.st_uid == geteuid() || lien.st_uid == d.st_uid;
}

// Ce qu'un lien refusé laisse dans errno : une valeur qu'aucun appel ici ne
// donne, pour que la cause soit dite exactement.
constexpr int LIEN_REFUSE = -1;

}  // namespace

// Chaque lien est lu et suivi depuis le dossier qui le contient : aucun
// chemin complet n'est jamais formé, si long soit-il.
bool suivreLeChemin(const std::string& donne, Descripteur& dossier, std::string& nom, struct stat& st, int& liens) {
    liens = 0;
    // Le dossier du nom donné (le dossier courant pour un nom sans dossier),
    // puis le nom dans ce dossier.
    const std::size_t barre = donne.rfind('/');
    const std::string dossierDonne = barre == std::string::npos ? "." : barre == 0 ? "/" : donne.substr(0, barre);
    dossier.reset(ouvrirDossier(AT_FDCWD, dossierDonne.c_str()));
    if (!dossier) return false;
    nom = barre == std::string::npos ? donne : donne.substr(barre + 1);
    if (nom.empty()) nom = ".";
    for (;;) {
        rafraichirLeNom(dossier.get(), nom.c_str());
        if (fstatat(dossier.get(), nom.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
        if (!S_ISLNK(st.st_mode)) return true;
        if (!lienPermis(dossier.get(), st)) {
            errno = LIEN_REFUSE;
            return false;
        }
        if (++liens > LIENS_MAX) {
            errno = ELOOP;
            return false;
        }
        std::vector<char> cible(PATH_MAX + 1);
        const ssize_t n = readlinkat(dossier.get(), nom.c_str(), cible.data(), cible.size());
        if (n < 0) return false;
        if (n == 0 || static_cast<std::size_t>(n) == cible.size()) {
            errno = n == 0 ? ENOENT : ENAMETOOLONG;
            return false;
        }
        std::string chemin(cible.data(), static_cast<std::size_t>(n));
        while (chemin.size() > 1 && chemin.back() == '/') chemin.pop_back();
        const std::size_t barre = chemin.rfind('/');
        if (barre == std::string::npos) {
            nom = chemin;
            continue;
        }
        const std::string vers = barre == 0 ? "/" : chemin.substr(0, barre);
        nom = chemin.substr(barre + 1);
        if (nom.empty()) nom = ".";
        const int suivant = ouvrirDossier(dossier.get(), vers.c_str());
        if (suivant < 0) return false;
        dossier.reset(suivant);
    }
}

namespace {

bool resoudreNom(Descripteur& dossier, std::string& nom, struct stat& st, int& liens) {
    return suivreLeChemin(fichierDeDonnees(), dossier, nom, st, liens);
}

// Le nom ne mène à aucun fichier : rien n'est là, ce n'est pas une panne.
bool rienSousCeNom(int erreur) { return erreur == ENOENT || erreur == ENOTDIR || erreur == ELOOP; }

}  // namespace

const char* sorteDeFichier(mode_t mode) {
    if (S_ISDIR(mode)) return "un dossier";
    if (S_ISFIFO(mode)) return "un tube nommé";
    if (S_ISSOCK(mode)) return "une prise réseau (socket)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "un périphérique";
    return "un fichier spécial";
}

namespace {

const char* causeEnClair(int erreur) {
    switch (erreur) {
        case ENOENT: return "fichier ou dossier absent";
        case EACCES:
        case EPERM: return "permission refusée";
        case ELOOP: return "trop de liens symboliques en chaîne (une boucle ?)";
        case ENAMETOOLONG: return "nom trop long";
        case ENOTDIR: return "un élément du chemin n'est pas un dossier";
        case ENOSPC: return "disque plein";
        case EDQUOT: return "quota de disque dépassé";
        case EROFS: return "système de fichiers en lecture seule";
        case EFBIG: return "fichier plus grand que la taille permise";
        case EIO: return "erreur d'entrée-sortie du disque";
        case ENOMEM: return "mémoire insuffisante";
        case EBUSY: return "fichier occupé";
        case EPIPE: return "le lecteur de la sortie est parti";
        case ETXTBSY: return "fichier occupé";
        case EMFILE:
        case ENFILE: return "trop de fichiers ouverts";
        case LIEN_REFUSE:
            return "lien symbolique d'un autre utilisateur dans un dossier collant ouvert à tous : il n'est pas suivi";
        default: return nullptr;
    }
}

}  // namespace

std::string cause(int erreur) {
    if (const char* texte = causeEnClair(erreur)) return texte;
    return "erreur du système n° " + std::to_string(erreur) + " (" + std::strerror(erreur) + ")";
}

namespace {

void toutFermer(FichierDonnees& f) {
    f.fichierVerrou.rendre();
    f.fd.reset();
    f.verrou.reset();
    f.dossier.reset();
    f.verrouTenu = false;
    f.ecrivable = true;
}

enum class Prise { Tenu, SansVerrou, Occupe, VerrouEtranger, Erreur };

// Entre deux regards sur un fichier qu'une autre exécution tient (Attente).
constexpr auto ENTRE_DEUX_REGARDS = std::chrono::milliseconds(100);

// Le fichier verrou, puis le verrou d'écriture du fichier lui-même (tout le
// fichier, sauf l'octet de la réécriture sur place). Le second appartient à
// la description de fichier ouverte (OFD) : il tient tant que ce
// descripteur est ouvert, quoi que le processus ouvre ou ferme d'autre sur
// le même fichier. Un verrou de lecture d'un autre programme n'y fait pas
// obstacle quand le fichier verrou est tenu.
Prise unEssaiDeVerrou(FichierDonnees& f, const struct stat& st, int& erreur) {
    const PriseDuVerrou fichier = f.fichierVerrou.prendre(f.dossier.get(), f.nom, st, f.verrou.get(), f.tenant, erreur);
    if (fichier == PriseDuVerrou::Occupe) return Prise::Occupe;
    if (fichier == PriseDuVerrou::PasUnFichier) return Prise::VerrouEtranger;
    if (fichier == PriseDuVerrou::Erreur) return Prise::Erreur;
    const bool fichierTenu = fichier == PriseDuVerrou::Tenu;
    struct flock verrou {};
    verrou.l_type = F_WRLCK;
    verrou.l_whence = SEEK_SET;
    verrou.l_len = OCTET_DE_REECRITURE;
    if (fcntl(f.verrou.get(), F_OFD_SETLK, &verrou) == 0) return Prise::Tenu;
    if (errno == EAGAIN || errno == EACCES) {
        struct flock autre = verrou;
        if (fcntl(f.verrou.get(), F_OFD_GETLK, &autre) != 0) return erreur = errno, Prise::Erreur;
        // Rendu entre-temps : on regarde à nouveau.
        if (autre.l_type == F_UNLCK) return f.fichierVerrou.rendre(), Prise::Occupe;
        const bool lecture = autre.l_type == F_RDLCK;
        if (lecture && fichierTenu) return Prise::Tenu;
        // Un verrou d'écriture : une exécution qui n'a pas pu poser de fichier
        // verrou, ou un autre programme. Un verrou de lecture sans fichier
        // verrou : rien d'autre ne retient une seconde exécution.
        const Occupant o = occupantDu(st, lecture);
        f.tenant = Tenant{o.utilisateur, "", o.depuis, o.processus, lecture};
        f.fichierVerrou.rendre();
        return Prise::Occupe;
    }
    // Un système de fichiers sans verrous : on fait sans.
    if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) return fichierTenu ? Prise::Tenu : Prise::SansVerrou;
    erreur = errno;
    f.fichierVerrou.rendre();
    return Prise::Erreur;
}

// Le fichier ouvert en écriture, s'il le permet, et verrouillé.
// Tenu par une autre exécution : avec une attente, on le lui dit, puis on
// attend qu'elle le rende (voir Attente).
Prise verrouiller(FichierDonnees& f, int& erreur, Attente* attente) {
    f.verrou.reset(openat(f.dossier.get(), f.nom.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!f.verrou) {
        // Qui ne peut écrire le fichier ne peut ni le réécrire ni bloquer
        // qui le peut.
        if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY) {
            f.ecrivable = false;
            return Prise::SansVerrou;
        }
        erreur = errno;
        return Prise::Erreur;
    }
    struct stat st;
    if (fstat(f.verrou.get(), &st) != 0) return erreur = errno, Prise::Erreur;
    // Le nom a changé de fichier entre les deux ouvertures.
    if (st.st_dev != f.lu.st_dev || st.st_ino != f.lu.st_ino) return erreur = EAGAIN, Prise::Erreur;
    const auto debut = std::chrono::steady_clock::now();
    for (bool dit = false;; std::this_thread::sleep_for(ENTRE_DEUX_REGARDS)) {
        if (attente && attente->retenus) attente->retenus->emplace();
        const Prise prise = unEssaiDeVerrou(f, st, erreur);
        if (prise != Prise::Occupe || !attente) return prise;
        if (attente->retenus) attente->retenus->reset();
        if (!dit && attente->avant) attente->avant(f.tenant);
        dit = true;
        if (attente->interrompue && attente->interrompue()) return attente->interrompu = true, prise;
        if (attente->delai && std::chrono::steady_clock::now() - debut >= *attente->delai) return prise;
    }
}

// Le nom mène-t-il encore au fichier ouvert ? Un éditeur a pu le remplacer
// par renommage entre l'ouverture et le verrou.
bool toujoursLeMemeNom(const struct stat& lu, int& erreur) {
    Descripteur dossier;
    std::string nom;
    struct stat st;
    int liens = 0;
    const bool trouve = resoudreNom(dossier, nom, st, liens);
    erreur = trouve ? 0 : errno;
    return trouve && st.st_dev == lu.st_dev && st.st_ino == lu.st_ino;
}

// Autant de nouveaux essais qu'un nom qui change de fichier pendant qu'on
// l'ouvre en demande raisonnablement.
constexpr int ESSAIS_MAX = 100;

// Un essai d'ouverture ; Ouvert avec recommencer : le nom a changé de
// fichier en cours de route, il faut regarder à nouveau.
struct Essai {
    IssueDuFichier issue;
    bool recommencer = false;
};

// Le nom suivi jusqu'au fichier, qui doit être un fichier ordinaire.
std::optional<IssueDuFichier> trouver(FichierDonnees& f, std::string& raison) {
    struct stat st;
    int liens = 0;
    if (!resoudreNom(f.dossier, f.nom, st, liens)) {
        const int e = errno;
        raison = liens > 0 && e != LIEN_REFUSE ? "lien symbolique qui ne mène à aucun fichier : " + cause(e)
                 : liens == 0 && e == ENOENT   ? ""
                                               : cause(e);
        return rienSousCeNom(e) ? IssueDuFichier::Absent : IssueDuFichier::Illisible;
    }
    // Un tube ou un périphérique ne se lit pas comme un fichier : l'ouvrir
    // pourrait bloquer, le lire ne jamais finir.
    if (!S_ISREG(st.st_mode)) {
        raison = sorteDeFichier(st.st_mode);
        return IssueDuFichier::PasUnFichier;
    }
    return std::nullopt;
}

bool ouvertSur(int sortie, const struct stat& fichier) {
    struct stat st;
    return fstat(sortie, &st) == 0 && st.st_dev == fichier.st_dev && st.st_ino == fichier.st_ino;
}

// La sortie standard ou d'erreur ouverte sur le fichier lui-même
// (« >> part2.don ») : ce qu'elle écrirait irait dans les données.
// raison le dit quand c'est la sortie d'erreur, où rien ne peut alors
// être dit.
bool sortieSurLeFichier(const struct stat& fichier, std::string& raison) {
    if (ouvertSur(STDERR_FILENO, fichier)) return raison = SORTIE_D_ERREUR_SUR_LE_FICHIER, true;
    return ouvertSur(STDOUT_FILENO, fichier);
}

// Entre apostrophes pour le shell.
std::string pourLeShell(const std::string& t) {
    std::string r = "'";
    for (char c : t) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

// Le nom du fichier verrou est pris par autre chose qu'un fichier : ce que
// c'est, où, et comment l'ôter. Rien ne peut être écrit tant qu'il est là.
std::string verrouEtranger(const FichierDonnees& f) {
    std::string dossier(PATH_MAX, '\0');
    const std::string parProc = "/proc/self/fd/" + std::to_string(f.dossier.get());
    const ssize_t n = readlink(parProc.c_str(), dossier.data(), dossier.size());
    dossier.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    const std::string chemin = (dossier.empty() ? std::string(".") : dossier) + "/" + nomDuVerrou(f.nom);
    const mode_t sorte = f.fichierVerrou.sorteTrouvee();
    return "son fichier verrou " + chemin + " est " +
           (S_ISLNK(sorte) ? std::string("un lien symbolique") : std::string(sorteDeFichier(sorte))) +
           ", non un fichier : rien ne peut être enregistré tant qu'il est là ; s'il ne sert à rien, ôtez-le (rm -r "
           "-- " +
           pourLeShell(chemin) + ")";
}

// Le fichier ouvert en lecture ; reserver : verrouillé aussi, le nom vérifié.
Essai essayer(FichierDonnees& f, std::string& raison, bool reserver, Attente* attente) {
    toutFermer(f);
    if (const std::optional<IssueDuFichier> refus = trouver(f, raison)) return {*refus};
    f.fd.reset(openat(f.dossier.get(), f.nom.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!f.fd) {
        const int e = errno;
        raison = cause(e);
        // Effacé ou remplacé entre-temps : on regarde à nouveau.
        return {rienSousCeNom(e) ? IssueDuFichier::Absent : IssueDuFichier::Illisible, e == ENOENT || e == ELOOP};
    }
    if (fstat(f.fd.get(), &f.lu) != 0) return raison = cause(errno), Essai{IssueDuFichier::Illisible};
    if (!S_ISREG(f.lu.st_mode)) return raison = sorteDeFichier(f.lu.st_mode), Essai{IssueDuFichier::PasUnFichier};
    if (sortieSurLeFichier(f.lu, raison)) return {IssueDuFichier::SortieSurLeFichier};
    if (!reserver) return {IssueDuFichier::Pret};
    int erreur = 0;
    const Prise prise = verrouiller(f, erreur, attente);
    if (prise == Prise::Occupe) return {IssueDuFichier::Occupe};
    if (prise == Prise::VerrouEtranger) return raison = verrouEtranger(f), Essai{IssueDuFichier::Illisible};
    if (prise == Prise::Erreur) return raison = cause(erreur), Essai{IssueDuFichier::Illisible, erreur == EAGAIN};
    f.verrouTenu = prise == Prise::Tenu;
    if (!toujoursLeMemeNom(f.lu, erreur)) {
        raison = erreur && !rienSousCeNom(erreur) ? cause(erreur)
                                                  : "le nom " + fichierDeDonnees() + " change sans cesse de fichier";
        return {IssueDuFichier::Illisible, !erreur || rienSousCeNom(erreur)};
    }
    // Ce qui est lu est l'état que la sauvegarde s'attend à retrouver : pris
    // une fois le verrou tenu, aucune autre exécution ne le change.
    rafraichir(f.fd.get());
    if (fstat(f.fd.get(), &f.lu) != 0) return raison = cause(errno), Essai{IssueDuFichier::Illisible};
    return {IssueDuFichier::Pret};
}

}  // namespace

namespace {

// Les essais, tant que le nom change de fichier en cours de route : après
// une attente, il mène souvent à un autre fichier, celui que l'autre
// exécution a mis à la place ; il est ouvert à son tour.
Issue ouvrir(FichierDonnees& f, bool reserver, Attente* attente) {
    Issue issue;
    for (int essai = 0;; ++essai) {
        issue.raison.clear();
        const Essai e = essayer(f, issue.raison, reserver, attente);
        issue.issue = e.issue;
        if (!e.recommencer || essai == ESSAIS_MAX) return issue;
    }
}

}  // namespace

Issue ouvrirFichierDonnees(FichierDonnees& f, Attente& attente) { return ouvrir(f, true, &attente); }

Issue ouvrirFichierDonnees(FichierDonnees& f, const AvantDAttendre& attendre) {
    if (!attendre) return ouvrir(f, true, nullptr);
    Attente attente{attendre, std::nullopt, {}, nullptr, false};
    return ouvrir(f, true, &attente);
}

Issue ouvrirEnLecture(FichierDonnees& f) { return ouvrir(f, false, nullptr); }

namespace {

struct flock octetDeReecriture(short type) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = OCTET_DE_REECRITURE;
    l.l_len = 1;
    return l;
}

}  // namespace

MarqueDeReecriture::MarqueDeReecriture(int ecriture) : fd(ecriture) {
    struct flock l = octetDeReecriture(F_WRLCK);
    // Sans verrous (un système de fichiers qui n'en a pas), la réécriture se
    // fait quand même : les lecteurs s'en remettent aux dates et à l'empreinte.
    (void)fcntl(fd, F_OFD_SETLK, &l);
}

MarqueDeReecriture::~MarqueDeReecriture() {
    struct flock l = octetDeReecriture(F_UNLCK);
    (void)fcntl(fd, F_OFD_SETLK, &l);
}

bool reecritureEnCours(int fd) {
    struct flock l = octetDeReecriture(F_RDLCK);
    return fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
}

void rendreLeVerrou(FichierDonnees& f) {
    f.fichierVerrou.rendre();
    f.verrou.reset();
    f.verrouTenu = false;
}

void rafraichir(int fd) {
    struct statx x;
    (void)statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &x);
}

void rafraichirLeNom(int dossier, const char* nom) {
    struct statx x;
    (void)statx(dossier, nom, AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &x);
}

bool memeEtat(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool datesGrossieres(const struct stat& st) { return st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0; }

bool memeChangementDEtat(const struct stat& a, const struct stat& b) {
    return a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

Verification verifierFichier(const FichierDonnees& f, bool contenu, int& erreur) {
    Descripteur dossier;
    std::string nom;
    struct stat st;
    int liens = 0;
    if (!resoudreNom(dossier, nom, st, liens)) {
        if (rienSousCeNom(errno)) return Verification::Change;
        erreur = errno;
        return Verification::Erreur;
    }
    if (!memeEtat(st, f.lu)) return Verification::Change;
    // Une date de changement d'état différente seule ne dit pas que le
    // contenu a changé (chmod, un lien de plus, un attribut d'un outil de
    // sauvegarde) : c'est le contenu qui le dit.
    if (!contenu || (memeChangementDEtat(st, f.lu) && !datesGrossieres(f.lu))) return Verification::Pareil;
    switch (comparerEmpreinte(f.fd.get(), st.st_size, f.empreinte, erreur)) {
        case Contenu::Pareil: return Verification::Pareil;
        case Contenu::Different: return Verification::Change;
        case Contenu::Illisible: return Verification::Erreur;
    }
    return Verification::Erreur;
}

namespace {

// Un chemin de /proc/self/mountinfo, ses blancs et barres obliques
// inverses écrits en octal (\040…).
std::string sansEchappement(const std::string& s) {
    std::string r;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto octal = [&](std::size_t j) { return j < s.size() && s[j] >= '0' && s[j] <= '7'; };
        if (s[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            r += static_cast<char>(std::stoi(s.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            r += s[i];
        }
    }
    return r;
}

}  // namespace

bool monteAilleurs(const struct stat& st) {
    std::ifstream f("/proc/self/mountinfo");
    const std::string appareil = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    for (std::string ligne; std::getline(f, ligne);) {
        std::istringstream champs(ligne);
        std::string id, parent, numeros, racine, point;
        if (!(champs >> id >> parent >> numeros >> racine >> point) || numeros != appareil) continue;
        // Seul un montage d'un fichier peut être ce fichier : sa racine n'est
        // pas celle du système de fichiers.
        if (racine == "/") continue;
        struct stat monte;
        if (::stat(sansEchappement(point).c_str(), &monte) == 0 && S_ISREG(monte.st_mode) &&
            monte.st_dev == st.st_dev && monte.st_ino == st.st_ino)
            return true;
    }
    return false;
}

struct stat etatDuFichier() {
    struct stat st {};
    rafraichirLeNom(AT_FDCWD, fichierDeDonnees().c_str());
    if (stat(fichierDeDonnees().c_str(), &st) != 0) st = {};
    return st;
}
