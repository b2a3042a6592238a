// SPDX-License-Identifier: GPL-3.0-or-later
#include "disque/verrou.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <thread>

#include "disque/occupant.h"

namespace {

constexpr const char* SUFFIXE = ".verrou";
constexpr const char* ENTETE = "candidatures";
// Un fichier verrou au contenu illisible (l'exécution qui le créait a été
// tuée avant de l'avoir rempli) n'est repris qu'après ce temps : une
// exécution qui vient de le créer l'écrit dans la milliseconde.
constexpr std::time_t AGE_D_UN_VERROU_VIDE = 10;
// Ce que peut dire un fichier verrou ; au-delà, ce n'en est pas un.
constexpr std::size_t TAILLE_MAX = 4096;

std::string premiereLigne(const char* chemin) {
    std::ifstream f(chemin);
    std::string ligne;
    std::getline(f, ligne);
    return ligne;
}

// Ce qui distingue cette machine et cet espace de processus d'une autre :
// deux machines peuvent porter le même nom, un conteneur a ses propres
// numéros de processus.
struct Machine {
    std::string nom, demarrage, espace;
    bool operator==(const Machine&) const = default;
};

Machine cetteMachine() {
    Machine m;
    char nom[HOST_NAME_MAX + 1] = {};
    if (gethostname(nom, sizeof nom - 1) == 0) m.nom = nom;
    m.demarrage = premiereLigne("/proc/sys/kernel/random/boot_id");
    char espace[64] = {};
    const ssize_t n = readlink("/proc/self/ns/pid", espace, sizeof espace - 1);
    if (n > 0) m.espace.assign(espace, static_cast<std::size_t>(n));
    return m;
}

// Ce que le fichier verrou dit de qui le tient.
struct Contenu {
    Machine machine;
    // Le fichier de données tenu, tel que le chemin de l'exécution le voit.
    unsigned long long appareil = 0, inoeud = 0;
    long processus = 0;
    unsigned long long lancement = 0;
    uid_t uid = 0;
    std::string utilisateur;
    std::time_t depuis = 0;
    bool complet = false;
};

std::string enTexte(const Contenu& c) {
    std::ostringstream t;
    t << ENTETE << "\nmachine " << c.machine.nom << "\ndemarrage " << c.machine.demarrage << "\nespace "
      << c.machine.espace << "\nfichier " << c.appareil << ' ' << c.inoeud << "\nprocessus " << c.processus
      << "\nlancement " << c.lancement << "\nutilisateur " << c.uid << ' ' << c.utilisateur << "\ndepuis " << c.depuis
      << "\nfin\n";
    return t.str();
}

Contenu lu(const std::string& texte) {
    Contenu c;
    std::istringstream t(texte);
    std::string ligne;
    if (!std::getline(t, ligne) || ligne != ENTETE) return c;
    while (std::getline(t, ligne)) {
        const std::size_t blanc = ligne.find(' ');
        const std::string cle = ligne.substr(0, blanc);
        const std::string valeur = blanc == std::string::npos ? "" : ligne.substr(blanc + 1);
        try {
            if (cle == "machine")
                c.machine.nom = valeur;
            else if (cle == "demarrage")
                c.machine.demarrage = valeur;
            else if (cle == "espace")
                c.machine.espace = valeur;
            else if (cle == "processus")
                c.processus = std::stol(valeur);
            else if (cle == "fichier") {
                const std::size_t b = valeur.find(' ');
                c.appareil = std::stoull(valeur.substr(0, b));
                c.inoeud = b == std::string::npos ? 0 : std::stoull(valeur.substr(b + 1));
            } else if (cle == "lancement")
                c.lancement = std::stoull(valeur);
            else if (cle == "depuis")
                c.depuis = static_cast<std::time_t>(std::stoll(valeur));
            else if (cle == "utilisateur") {
                const std::size_t b = valeur.find(' ');
                c.uid = static_cast<uid_t>(std::stoul(valeur.substr(0, b)));
                c.utilisateur = b == std::string::npos ? "" : valeur.substr(b + 1);
            } else if (cle == "fin")
                c.complet = c.processus > 0;
        } catch (...) {
            return Contenu{};
        }
    }
    return c;
}

Contenu celuiDeCetteExecution(const struct stat& donnees) {
    Contenu c;
    c.machine = cetteMachine();
    c.appareil = donnees.st_dev;
    c.inoeud = donnees.st_ino;
    c.processus = getpid();
    c.lancement = lancementDe(c.processus).value_or(0);
    c.uid = geteuid();
    c.utilisateur = nomDeLUtilisateur(c.uid);
    c.depuis = std::time(nullptr);
    return c;
}

// L'heure du démarrage de cette machine (btime, /proc/stat), ou 0.
std::time_t demarrageDeCetteMachine() {
    std::ifstream f("/proc/stat");
    for (std::string cle; f >> cle;) {
        if (cle == "btime") {
            long long secondes = 0;
            return f >> secondes ? static_cast<std::time_t>(secondes) : 0;
        }
        f.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

// Personne ne tient le verrou d'écriture du fichier de données ouvert en fd.
bool donneesLibres(int fd) {
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    return fd >= 0 && fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type == F_UNLCK;
}

// Le processus qui a écrit c tourne-t-il toujours ? Sur une autre machine
// (ou dans un autre espace de processus), on ne peut le savoir. Au nom de
// cette machine, d'un autre démarrage : il ne tourne plus s'il a pris le
// verrou avant que la machine ne démarre, et que le fichier de données
// (fdDonnees) n'est tenu par personne ; pris après, c'est une autre machine
// du même nom (un clone), peut-être vivante.
enum class Vie { Vivant, Mort, Inconnue };
Vie vie(const Contenu& c, int fdDonnees) {
    const Machine ici = cetteMachine();
    if (c.machine.demarrage.empty()) return Vie::Inconnue;
    if (c.machine.nom == ici.nom && c.machine.demarrage != ici.demarrage) {
        const std::time_t demarrage = demarrageDeCetteMachine();
        return demarrage > 0 && c.depuis < demarrage && donneesLibres(fdDonnees) ? Vie::Mort : Vie::Inconnue;
    }
    if (!(c.machine == ici)) return Vie::Inconnue;
    const std::optional<unsigned long long> lancement = lancementDe(c.processus);
    return lancement && *lancement == c.lancement ? Vie::Vivant : Vie::Mort;
}

Tenant tenantDe(const Contenu& c, const struct stat& st) {
    Tenant t;
    if (c.complet) {
        t.utilisateur = c.utilisateur.empty() ? nomDeLUtilisateur(c.uid) : c.utilisateur;
        if (!(c.machine == cetteMachine())) t.machine = c.machine.nom.empty() ? "?" : c.machine.nom;
        t.depuis = heureEnClair(c.depuis);
        t.processus = c.processus;
    } else {
        t.utilisateur = nomDeLUtilisateur(st.st_uid);
        t.depuis = heureEnClair(st.st_mtim.tv_sec);
    }
    return t;
}

std::string lireTout(int fd) {
    std::string texte(TAILLE_MAX, '\0');
    const ssize_t n = pread(fd, texte.data(), texte.size(), 0);
    texte.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return texte;
}

struct flock toutLeFichier(short type) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    return l;
}

// Pour un arrêt demandé : de quoi effacer le fichier verrou sans rien
// allouer, posé avant que le gestionnaire ne puisse le lire.
struct VerrouPourLesArrets {
    volatile sig_atomic_t actif = 0;
    int dossier = -1;
    char nom[NAME_MAX + 1] = {};
    dev_t appareil = 0;
    ino_t inoeud = 0;
} pourLesArrets;

bool toujoursLeMeme(int dossier, const char* nom, dev_t appareil, ino_t inoeud) {
    struct stat st;
    return fstatat(dossier, nom, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == appareil && st.st_ino == inoeud;
}

// Le dossier ne permet pas de poser le fichier verrou, ou le disque de
// l'écrire : l'exécution fait sans.
bool sansFichierPossible(int erreur) {
    return erreur == EACCES || erreur == EPERM || erreur == EROFS || erreur == ENOSPC || erreur == EDQUOT ||
           erreur == EFBIG || erreur == EOPNOTSUPP || erreur == EINVAL;
}

}  // namespace

std::string nomDuVerrou(const std::string& nomDonnees) { return nomDonnees + SUFFIXE; }

bool dossierSansEffacement(int dossier) {
    struct statx x {};
    if (statx(dossier, "", AT_EMPTY_PATH, 0, &x) != 0) return false;
    const unsigned long long attributs = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
    return (x.stx_attributes_mask & attributs) && (x.stx_attributes & attributs);
}

FichierVerrou::~FichierVerrou() { rendre(); }

FichierVerrou::FichierVerrou(FichierVerrou&& autre) noexcept
    : fd_(std::move(autre.fd_)),
      dossier_(autre.dossier_),
      nom_(std::move(autre.nom_)),
      appareil_(autre.appareil_),
      inoeud_(autre.inoeud_) {}

FichierVerrou& FichierVerrou::operator=(FichierVerrou&& autre) noexcept {
    if (this == &autre) return *this;
    rendre();
    fd_ = std::move(autre.fd_);
    dossier_ = autre.dossier_;
    nom_ = std::move(autre.nom_);
    appareil_ = autre.appareil_;
    inoeud_ = autre.inoeud_;
    return *this;
}

namespace {

// Ce qu'on fait d'un fichier verrou trouvé en place.
enum class Regard { Repris, Occupe, SansFichier, Erreur };

// Effacé seulement si le nom mène toujours au fichier regardé, qui dit
// toujours ce qu'on y a lu.
Regard efface(int dossier, const std::string& nomVerrou, int fd, const struct stat& st, const std::string& texte,
              int& erreur) {
    if (!toujoursLeMeme(dossier, nomVerrou.c_str(), st.st_dev, st.st_ino) || lireTout(fd) != texte ||
        unlinkat(dossier, nomVerrou.c_str(), 0) == 0 || errno == ENOENT)
        return Regard::Repris;
    if (sansFichierPossible(errno)) return Regard::SansFichier;
    erreur = errno;
    return Regard::Erreur;
}

// Un fichier verrou est là : celui d'une exécution qui tourne (Occupe,
// tenant dit qui), ou un reste, effacé (Repris : on essaie à nouveau de le
// créer).
Regard regarder(int dossier, const std::string& nomVerrou, int fdDonnees, Tenant& tenant, int& erreur) {
    Descripteur autre(openat(dossier, nomVerrou.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (!autre) {
        if (errno == ENOENT) return Regard::Repris;
        // Un fichier verrou qu'on ne peut ouvrir : on ne peut savoir si son
        // exécution tourne ; il est dit avec ce que le dossier en montre.
        if ((errno == EACCES || errno == EPERM) && fstatat(dossier, nomVerrou.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            tenant = tenantDe(Contenu{}, st);
            return Regard::Occupe;
        }
        erreur = errno;
        return Regard::Erreur;
    }
    if (fstat(autre.get(), &st) != 0) return erreur = errno, Regard::Erreur;
    const std::string texte = lireTout(autre.get());
    const Contenu c = lu(texte);
    tenant = tenantDe(c, st);
    // Son exécution tient encore le verrou de ses octets : elle tourne, ici.
    // Sinon, ce verrou pris, toute autre exécution qui le reprendrait d'ici
    // attend qu'on l'ait effacé.
    struct flock l = toutLeFichier(F_WRLCK);
    if (fcntl(autre.get(), F_OFD_SETLK, &l) != 0 && (errno == EAGAIN || errno == EACCES)) return Regard::Occupe;
    // Seul un verrou dont l'exécution ne peut plus tourner est repris, quel
    // que soit le fichier de données qu'il dit tenir : une exécution qui a
    // ouvert l'ancien fichier avant qu'un collègue ne le remplace ne voit
    // pas, dans le verrou de qui tient le nouveau, un reste à effacer.
    const bool abandonne =
        c.complet ? vie(c, fdDonnees) == Vie::Mort : st.st_mtim.tv_sec + AGE_D_UN_VERROU_VIDE < std::time(nullptr);
    return abandonne ? efface(dossier, nomVerrou, autre.get(), st, texte, erreur) : Regard::Occupe;
}

}  // namespace

PriseDuVerrou FichierVerrou::tenirLeNouveau(Descripteur fd, int dossier, const std::string& nomVerrou,
                                            const struct stat& donnees, mode_t droits, int& erreur) {
    struct stat st;
    if (fstat(fd.get(), &st) != 0) return erreur = errno, PriseDuVerrou::Erreur;
    // Qui n'est pas root ne peut donner le fichier qu'à lui-même : le groupe
    // du fichier de données suffit alors à ses collègues. Sans l'un ni
    // l'autre, le fichier verrou reste à qui l'a créé, ce qui ne retient
    // personne qui peut écrire le fichier de données.
    [[maybe_unused]] const bool donne = (st.st_uid == donnees.st_uid && st.st_gid == donnees.st_gid) ||
                                        fchown(fd.get(), donnees.st_uid, donnees.st_gid) == 0 ||
                                        fchown(fd.get(), static_cast<uid_t>(-1), donnees.st_gid) == 0;
    // Les droits exacts, hors du masque de création ; à défaut, ceux de la
    // création, plus étroits.
    [[maybe_unused]] const bool exacts = fchmod(fd.get(), droits) == 0;
    // Sur ce noyau, le verrou des octets dit aussitôt aux autres qu'il est
    // tenu ; qui le regarde juste après sa création le prend un instant : on
    // le lui laisse.
    struct flock l = toutLeFichier(F_WRLCK);
    for (int i = 0; i < 100 && fcntl(fd.get(), F_OFD_SETLK, &l) != 0 && errno == EAGAIN; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string texte = enTexte(celuiDeCetteExecution(donnees));
    if (pwrite(fd.get(), texte.data(), texte.size(), 0) != static_cast<ssize_t>(texte.size())) {
        const int e = errno ? errno : ENOSPC;
        (void)unlinkat(dossier, nomVerrou.c_str(), 0);
        if (sansFichierPossible(e)) return PriseDuVerrou::SansFichier;
        return erreur = e, PriseDuVerrou::Erreur;
    }
    fd_ = std::move(fd);
    dossier_ = dossier;
    nom_ = nomVerrou;
    appareil_ = st.st_dev;
    inoeud_ = st.st_ino;
    pourLesArrets.actif = 0;
    pourLesArrets.dossier = dossier;
    std::memcpy(pourLesArrets.nom, nomVerrou.c_str(), nomVerrou.size() + 1);
    pourLesArrets.appareil = appareil_;
    pourLesArrets.inoeud = inoeud_;
    pourLesArrets.actif = 1;
    return PriseDuVerrou::Tenu;
}

PriseDuVerrou FichierVerrou::prendre(int dossier, const std::string& nom, const struct stat& donnees, int fdDonnees,
                                     Tenant& tenant, int& erreur) {
    rendre();
    if (dossierSansEffacement(dossier)) return PriseDuVerrou::SansFichier;
    const std::string nomVerrou = nomDuVerrou(nom);
    if (nomVerrou.size() > NAME_MAX) return PriseDuVerrou::SansFichier;
    // Lire et écrire pour ceux qui peuvent écrire le fichier de données,
    // rien pour les autres.
    const mode_t ecriture = donnees.st_mode & 0222;
    const mode_t droits = ecriture | (ecriture << 1);
    // Un verrou abandonné repris laisse la place : on essaie à nouveau.
    for (int essai = 0; essai < 16; ++essai) {
        Descripteur fd(openat(dossier, nomVerrou.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, droits));
        if (fd) return tenirLeNouveau(std::move(fd), dossier, nomVerrou, donnees, droits, erreur);
        if (errno != EEXIST) {
            if (sansFichierPossible(errno)) return PriseDuVerrou::SansFichier;
            return erreur = errno, PriseDuVerrou::Erreur;
        }
        // Un lien symbolique, un dossier, un tube sous ce nom : ce n'est pas
        // un verrou qu'une exécution aurait laissé, on n'y touche pas.
        struct stat trouve;
        if (fstatat(dossier, nomVerrou.c_str(), &trouve, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(trouve.st_mode)) {
            sorteTrouvee_ = trouve.st_mode;
            return PriseDuVerrou::PasUnFichier;
        }
        switch (regarder(dossier, nomVerrou, fdDonnees, tenant, erreur)) {
            case Regard::Repris: break;
            case Regard::Occupe: return PriseDuVerrou::Occupe;
            case Regard::SansFichier: return PriseDuVerrou::SansFichier;
            case Regard::Erreur: return PriseDuVerrou::Erreur;
        }
    }
    return erreur = EEXIST, PriseDuVerrou::Erreur;
}

bool FichierVerrou::toujoursTenu() const { return !fd_ || toujoursLeMeme(dossier_, nom_.c_str(), appareil_, inoeud_); }

void FichierVerrou::rendre() {
    if (!fd_) return;
    pourLesArrets.actif = 0;
    if (toujoursLeMeme(dossier_, nom_.c_str(), appareil_, inoeud_)) (void)unlinkat(dossier_, nom_.c_str(), 0);
    fd_.reset();
}

void effacerLeVerrouALArret() {
    if (!pourLesArrets.actif) return;
    pourLesArrets.actif = 0;
    if (toujoursLeMeme(pourLesArrets.dossier, pourLesArrets.nom, pourLesArrets.appareil, pourLesArrets.inoeud))
        (void)unlinkat(pourLesArrets.dossier, pourLesArrets.nom, 0);
}
