// SPDX-License-Identifier: GPL-3.0-or-later
#include "disque/nouveau.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string_view>
#include <vector>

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
// false si l'un d'eux ne peut être recopié.
bool copierAttributs(int ancien, int nouveau) {
    const std::vector<std::string> noms = nomsDesAttributs(ancien);
    for (const std::string& nom : noms) {
        const ssize_t taille = fgetxattr(ancien, nom.c_str(), nullptr, 0);
        if (taille < 0) return false;
        std::vector<char> valeur(static_cast<std::size_t>(taille));
        if (fgetxattr(ancien, nom.c_str(), valeur.data(), valeur.size()) != taille ||
            fsetxattr(nouveau, nom.c_str(), valeur.data(), valeur.size(), 0) != 0)
            return false;
    }
    // Une ACL par défaut du dossier a pu en donner une au nouveau fichier.
    for (const std::string& nom : nomsDesAttributs(nouveau))
        if (std::find(noms.begin(), noms.end(), nom) == noms.end() && fremovexattr(nouveau, nom.c_str()) != 0)
            return false;
    return true;
}

// Le nom d'un nouveau fichier le temps de prendre la place de l'ancien :
// celui du fichier, la marque, puis des lettres tirées au hasard, que
// personne ne peut prévoir ni occuper d'avance.
constexpr std::string_view MARQUE_DU_NOUVEAU = ".nouveau-";
constexpr std::size_t LETTRES_AU_HASARD = 10;
constexpr std::string_view ALPHABET = "abcdefghijklmnopqrstuvwxyz0123456789";
// Un nom pris à chaque essai ne peut l'être que par malveillance : au-delà,
// la sauvegarde échoue en le disant.
constexpr int ESSAIS_DE_NOM = 64;

std::string nomAuHasard(const FichierDonnees& f) {
    unsigned char octets[LETTRES_AU_HASARD];
    if (getrandom(octets, sizeof octets, 0) != static_cast<ssize_t>(sizeof octets)) {
        std::random_device hasard;
        for (unsigned char& o : octets) o = static_cast<unsigned char>(hasard());
    }
    std::string nom = f.nom + std::string(MARQUE_DU_NOUVEAU);
    for (unsigned char o : octets) nom += ALPHABET[o % ALPHABET.size()];
    return nom;
}

bool estUnNomDeNouveau(std::string_view nom, const FichierDonnees& f) {
    const std::string debut = f.nom + std::string(MARQUE_DU_NOUVEAU);
    if (nom.size() != debut.size() + LETTRES_AU_HASARD || nom.substr(0, debut.size()) != debut) return false;
    return nom.substr(debut.size()).find_first_not_of(ALPHABET) == std::string_view::npos;
}

}  // namespace

// Ce qu'une exécution tuée avant d'avoir renommé son nouveau fichier a laissé
// (là où il ne peut naître sans nom) : un fichier ordinaire à un seul lien,
// au nom de cette forme, à l'utilisateur ou au propriétaire du fichier de
// données. Rien d'autre n'est touché, et seulement verrou tenu : aucune
// autre exécution n'est en train d'écrire le sien.
void effacerLesRestes(const FichierDonnees& f) {
    if (!f.verrouTenu) return;
    const int fd = openat(f.dossier.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dossier = fdopendir(fd);
    if (!dossier) {
        (void)close(fd);
        return;
    }
    while (const dirent* e = readdir(dossier)) {
        struct stat st;
        if (!estUnNomDeNouveau(e->d_name, f) || fstatat(f.dossier.get(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(st.st_mode) && st.st_nlink == 1 && (st.st_uid == geteuid() || st.st_uid == f.lu.st_uid))
            (void)unlinkat(f.dossier.get(), e->d_name, 0);
    }
    (void)closedir(dossier);
}

NouveauFichier::~NouveauFichier() {
    if (!publie_ && !nom_.empty()) (void)unlinkat(f_.dossier.get(), nom_.c_str(), 0);
}

int NouveauFichier::creer() {
    fd_.reset(openat(f_.dossier.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (fd_) return 0;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    for (int essai = 0; essai < ESSAIS_DE_NOM; ++essai) {
        const std::string essaye = nomAuHasard(f_);
        fd_.reset(openat(f_.dossier.get(), essaye.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd_) {
            nom_ = essaye;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

bool NouveauFichier::prendreLesProprietesDe(int ancien, const struct stat& actuel) {
    struct stat neuf;
    if (fstat(fd_.get(), &neuf) != 0) return false;
    // Le propriétaire d'abord : changer de propriétaire efface les bits
    // setuid et setgid, que fchmod remet.
    if ((neuf.st_uid != actuel.st_uid || neuf.st_gid != actuel.st_gid) &&
        fchown(fd_.get(), actuel.st_uid, actuel.st_gid) != 0)
        return false;
    return fchmod(fd_.get(), actuel.st_mode & 07777) == 0 && copierAttributs(ancien, fd_.get());
}

int NouveauFichier::nommer() {
    const std::string parProc = "/proc/self/fd/" + std::to_string(fd_.get());
    for (int essai = 0; essai < ESSAIS_DE_NOM; ++essai) {
        const std::string essaye = nomAuHasard(f_);
        // Sans CAP_DAC_READ_SEARCH, linkat refuse AT_EMPTY_PATH : /proc le permet.
        if (linkat(fd_.get(), "", f_.dossier.get(), essaye.c_str(), AT_EMPTY_PATH) == 0 ||
            (errno != EEXIST &&
             linkat(AT_FDCWD, parProc.c_str(), f_.dossier.get(), essaye.c_str(), AT_SYMLINK_FOLLOW) == 0)) {
            nom_ = essaye;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int NouveauFichier::publier(int& dossier) {
    if (nom_.empty())
        if (const int e = nommer()) return e;
    if (renameat(f_.dossier.get(), nom_.c_str(), f_.dossier.get(), f_.nom.c_str()) != 0) return errno;
    publie_ = true;
    // Le renommage n'est durable qu'une fois le dossier synchronisé ; le
    // nouveau fichier est déjà en place : un échec se dit, il ne défait rien.
    dossier = fsync(f_.dossier.get()) == 0 ? 0 : errno;
    return 0;
}
