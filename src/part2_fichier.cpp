// Le fichier de données sur le disque : trouver le fichier que désigne le nom
// (liens suivis une fois pour toutes), l'ouvrir sans risque de bloquer, le
// réserver à cette exécution, et savoir au moment de l'écrire si un autre
// programme l'a changé entre-temps.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "part2_fichier.h"

namespace {

// Autant de liens en chaîne que le noyau en suivrait.
constexpr int LIENS_MAX = 40;

// Un dossier, lisible s'il le permet (il faut un dossier lisible pour le
// verrouiller et le synchroniser) ; sinon ouvert pour y chercher seulement.
int ouvrirDossier(int depuis, const char* chemin) {
    int fd = openat(depuis, chemin, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) fd = openat(depuis, chemin, O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

void remplacerDossier(int& dossier, int nouveau) {
    if (dossier >= 0) (void)close(dossier);
    dossier = nouveau;
}

// Chaque lien est lu et suivi depuis le dossier qui le contient : aucun
// chemin complet n'est jamais formé, si long soit-il.
bool resoudreNom(int& dossier, std::string& nom, struct stat& st, int& liens) {
    remplacerDossier(dossier, ouvrirDossier(AT_FDCWD, "."));
    if (dossier < 0) return false;
    nom = NOM_FICHIER;
    for (liens = 0;;) {
        if (fstatat(dossier, nom.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
        if (!S_ISLNK(st.st_mode)) return true;
        if (++liens > LIENS_MAX) {
            errno = ELOOP;
            return false;
        }
        std::vector<char> cible(PATH_MAX + 1);
        const ssize_t n = readlinkat(dossier, nom.c_str(), cible.data(), cible.size());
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
        const int suivant = ouvrirDossier(dossier, vers.c_str());
        if (suivant < 0) return false;
        remplacerDossier(dossier, suivant);
    }
}

const char* sorteDeFichier(mode_t mode) {
    if (S_ISDIR(mode)) return "un dossier";
    if (S_ISFIFO(mode)) return "un tube nommé";
    if (S_ISSOCK(mode)) return "une prise réseau (socket)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "un périphérique";
    return "un fichier spécial";
}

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
        default: return nullptr;
    }
}

}  // namespace

std::string cause(int erreur) {
    if (const char* texte = causeEnClair(erreur)) return texte;
    return "erreur du système n° " + std::to_string(erreur) + " (" + std::strerror(erreur) + ")";
}

Ouverture ouvrirFichierDonnees(FichierDonnees& f, std::string& pourquoi) {
    struct stat st;
    int liens = 0;
    if (!resoudreNom(f.dossier, f.nom, st, liens)) {
        const int e = errno;
        if (liens == 0)
            pourquoi = e == ENOENT ? "" : cause(e);
        else
            pourquoi = "lien symbolique qui ne mène à aucun fichier : " + cause(e);
        return Ouverture::Absent;
    }
    // Un tube ou un périphérique ne se lit pas comme un fichier : l'ouvrir
    // pourrait bloquer, le lire ne jamais finir.
    if (!S_ISREG(st.st_mode)) {
        pourquoi = sorteDeFichier(st.st_mode);
        return Ouverture::PasUnFichier;
    }
    f.fd = openat(f.dossier, f.nom.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (f.fd < 0) {
        pourquoi = cause(errno);
        return Ouverture::Absent;
    }
    if (fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        pourquoi = sorteDeFichier(st.st_mode);
        return Ouverture::PasUnFichier;
    }
    // Le verrou tient au dossier, qu'un renommage du fichier par un autre
    // programme ne remplace pas ; un dossier illisible ne peut être
    // verrouillé : c'est alors le fichier ouvert qui l'est.
    const auto verrouiller = [](int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno; };
    f.verrou = f.dossier;
    int refus = verrouiller(f.verrou);
    if (refus == EBADF) refus = verrouiller(f.verrou = f.fd);
    if (refus == EWOULDBLOCK) return Ouverture::Occupe;
    // Un système de fichiers sans verrous : on fait sans.
    f.verrouTenu = refus == 0;
    // Ce qui est lu est l'état que la sauvegarde s'attend à retrouver.
    if (fstat(f.fd, &f.lu) != 0) {
        pourquoi = cause(errno);
        return Ouverture::Absent;
    }
    // Le verrou pris, un nouveau fichier laissé par une exécution tuée au
    // moment de lui donner son nom ne peut plus servir à personne.
    if (f.verrouTenu && f.verrou == f.dossier) {
        struct stat reste;
        const std::string nouveau = nomDuNouveauFichier(f);
        if (fstatat(f.dossier, nouveau.c_str(), &reste, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(reste.st_mode))
            (void)unlinkat(f.dossier, nouveau.c_str(), 0);
    }
    return Ouverture::Ouvert;
}

std::string nomDuNouveauFichier(const FichierDonnees& f) { return f.nom + ".nouveau"; }

bool memeEtat(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool toujoursLeFichierLu(const FichierDonnees& f) {
    int dossier = -1;
    std::string nom;
    struct stat st;
    int liens = 0;
    const bool trouve = resoudreNom(dossier, nom, st, liens);
    if (dossier >= 0) (void)close(dossier);
    return trouve && memeEtat(st, f.lu);
}
