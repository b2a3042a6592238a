// Écriture du fichier de données. D'ordinaire le nouveau contenu va dans un
// fichier sans nom du même dossier, vérifié, synchronisé sur le disque, qui
// prend les propriétaire, groupe, droits et attributs étendus de l'ancien,
// puis reçoit son nom par-dessus l'ancien : une panne ou un arrêt à
// n'importe quel moment laisse l'ancien fichier ou le nouveau, entier, et
// rien à côté. Quand le nouveau fichier ne pourrait pas être le même que
// l'ancien (dossier où l'on ne peut créer ni renommer, propriétaire qu'on ne
// peut garder, autres liens physiques), le fichier est réécrit sur place, le
// nouveau contenu tout prêt d'avance et la place réservée sur le disque.
// Dans les deux cas, rien n'est écrit si un autre programme a changé le
// fichier depuis son chargement.
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "part2.h"
#include "part2_fichier.h"
#include "part2_fils.h"
#include "part2_messages.h"
#include "part2_mise_en_forme.h"
#include "part2_sauvegarde.h"
#include "part2_signaux.h"
#include "part2_tampon.h"

namespace {

void ecrireCandidat(Tampon& t, const MaillonCandidat* m) { ajouterFicheDuFichier(t, m->candidat); }

void mettreEnForme(Tampon& t, ListeCandidat l, int nbCandidats, unsigned nbFils, const Decoupe* decoupe) {
    ajouterEntier(t, nbCandidats);
    ajouter(t, '\n');
    ecrireChaine(t, l, nbFils, ecrireCandidat, decoupe);
    vider(t);
}

// Le contenu entier du fichier ; 0 ou l'errno de la première écriture ratée.
int ecrireContenu(std::FILE* flux, ListeCandidat l, int nbCandidats, unsigned nbFils, const Decoupe* decoupe) {
    Tampon t(flux);
    mettreEnForme(t, l, nbCandidats, nbFils, decoupe);
    if (std::fflush(flux) != 0 && !t.erreur) t.erreur = errno ? errno : EIO;
    return t.erreur;
}

// Les candidats de debut jusqu'à fin (exclu), mis en forme et comparés à
// partir de c.position (ou seulement comptés, sans fichier) ; false à la
// première différence.
bool comparerPartie(Comparaison& c, ListeCandidat debut, ListeCandidat fin) {
    Tampon t(c);
    for (; debut != fin && !t.erreur; debut = debut->suivant) ecrireCandidat(t, debut);
    vider(t);
    return !t.erreur && c.egal;
}

// Une chaîne restée dans l'ordre du fichier chargé, dont la découpe dit où
// commence chaque partie dans le fichier : toutes les parties sont comparées
// à la fois, chacune à sa place. Le fichier est pareil quand chacune y est
// telle quelle et finit là où commence la suivante (la dernière, à la fin du
// fichier), la première commençant juste après l'en-tête.
bool partiesEnPlace(const FichierDonnees& f, off_t finEnTete, const Decoupe& d) {
    const std::size_t parties = d.debuts.size();
    if (d.positions.front() != finEnTete) return false;
    std::atomic<bool> egal = true;
    enParallele(parties, [&](std::size_t p) {
        if (!egal.load(std::memory_order_relaxed)) return;
        Comparaison c{f.fd, d.positions[p]};
        const bool derniere = p + 1 == parties;
        if (!comparerPartie(c, d.debuts[p], derniere ? nullptr : d.debuts[p + 1]) ||
            c.position != (derniere ? f.lu.st_size : d.positions[p + 1]))
            egal.store(false, std::memory_order_relaxed);
    });
    return egal;
}

// Le fichier tient-il déjà, octet pour octet, ce que la réécriture y mettrait ?
// Sur un gros fichier, les parties mises en forme d'une tournée sont
// comparées à la fois, chacune à sa place, connue une fois la tournée faite.
bool dejaEnregistre(const FichierDonnees& f, ListeCandidat l, int nbCandidats, const Decoupe* decoupe) {
    Comparaison c{f.fd};
    {
        Tampon t(c);
        ajouterEntier(t, nbCandidats);
        ajouter(t, '\n');
        vider(t);
        if (t.erreur || !c.egal) return false;
    }
    if (decoupe && !decoupe->debuts.empty() && decoupe->debuts.front() == l &&
        decoupe->positions.size() == decoupe->debuts.size() && filsPourTaille(f.lu.st_size) > 1)
        return partiesEnPlace(f, c.position, *decoupe);
    // Un fichier qui n'était pas dans l'ordre, ou d'une autre forme, diffère
    // dès ses premiers candidats : on le voit sans parcourir la chaîne.
    {
        ListeCandidat fin = l;
        for (std::size_t k = 0; k < CANDIDATS_PAR_PARTIE && fin; ++k) fin = fin->suivant;
        Comparaison debut = c;
        if (!comparerPartie(debut, l, fin)) return false;
    }
    bool partagee = false;
    const bool egal = parTournees(
        l, filsPourTaille(f.lu.st_size), ecrireCandidat,
        [&](const std::vector<std::string>& faites, std::size_t n) {
            std::vector<Comparaison> places(n, Comparaison{f.fd});
            for (std::size_t i = 0; i < n; ++i) {
                places[i].position = c.position;
                c.position += static_cast<off_t>(faites[i].size());
            }
            if (c.position > f.lu.st_size) return false;
            enParallele(n, [&](std::size_t i) { comparerOctets(places[i], faites[i].data(), faites[i].size()); });
            return std::all_of(places.begin(), places.end(), [](const Comparaison& p) { return p.egal; });
        },
        partagee, decoupe);
    if (!partagee) return comparerPartie(c, l, nullptr) && c.position == f.lu.st_size;
    return egal && c.position == f.lu.st_size;
}

// Un arrêt demandé pendant la sauvegarde attend qu'elle soit faite, ou
// qu'elle ait échoué proprement.
struct SignauxRetenus {
    sigset_t avant;
    SignauxRetenus() {
        const sigset_t retenus = signauxDArret();
        sigprocmask(SIG_BLOCK, &retenus, &avant);
    }
    ~SignauxRetenus() { sigprocmask(SIG_SETMASK, &avant, nullptr); }
};

enum class Issue { Fait, SurPlace, ModifieAilleurs, Echec };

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

// Ce qu'une exécution tuée avant d'avoir renommé son nouveau fichier a laissé
// (là où il ne peut naître sans nom) : un fichier ordinaire à un seul lien,
// au nom de cette forme, à l'utilisateur ou au propriétaire du fichier de
// données. Rien d'autre n'est touché, et seulement verrou tenu : aucune
// autre exécution n'est en train d'écrire le sien.
void effacerLesRestes(const FichierDonnees& f) {
    if (!f.verrouTenu) return;
    const int fd = openat(f.dossier, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dossier = fdopendir(fd);
    if (!dossier) {
        (void)close(fd);
        return;
    }
    while (const dirent* e = readdir(dossier)) {
        struct stat st;
        if (!estUnNomDeNouveau(e->d_name, f) || fstatat(f.dossier, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode) && st.st_nlink == 1 && (st.st_uid == geteuid() || st.st_uid == f.lu.st_uid))
            (void)unlinkat(f.dossier, e->d_name, 0);
    }
    (void)closedir(dossier);
}

// Le nouveau fichier, sans nom dans le dossier tant qu'il n'est pas complet ;
// là où le système de fichiers ne le permet pas, sous un nom au hasard,
// créé sans suivre de lien et sans rien écraser (nom reçoit ce nom).
int creerNouveau(const FichierDonnees& f, std::string& nom) {
    nom.clear();
    const int fd = openat(f.dossier, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    for (int essai = 0; essai < ESSAIS_DE_NOM; ++essai) {
        const std::string essaye = nomAuHasard(f);
        const int n = openat(f.dossier, essaye.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (n >= 0) nom = essaye;
        if (n >= 0 || errno != EEXIST) return n;
    }
    return -1;
}

// Un nom au hasard pour le fichier sans nom fd ; 0, ou l'errno de l'échec.
int nommer(int fd, const FichierDonnees& f, std::string& nom) {
    const std::string parProc = "/proc/self/fd/" + std::to_string(fd);
    for (int essai = 0; essai < ESSAIS_DE_NOM; ++essai) {
        const std::string essaye = nomAuHasard(f);
        // Sans CAP_DAC_READ_SEARCH, linkat refuse AT_EMPTY_PATH : /proc le permet.
        if (linkat(fd, "", f.dossier, essaye.c_str(), AT_EMPTY_PATH) == 0 ||
            (errno != EEXIST && linkat(AT_FDCWD, parProc.c_str(), f.dossier, essaye.c_str(), AT_SYMLINK_FOLLOW) == 0)) {
            nom = essaye;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// Le fichier est-il toujours celui qui a été lu, contenu compris, juste
// avant qu'on ne le remplace ou ne le réécrive ?
Issue avantDeToucher(const FichierDonnees& f, int& erreur) {
    switch (verifierFichier(f, true, erreur)) {
        case Verification::Pareil: return Issue::Fait;
        case Verification::Change: return Issue::ModifieAilleurs;
        case Verification::Erreur: break;
    }
    return Issue::Echec;
}

// Un renommage que le dossier refuse (dossier collant, fichier monté à part)
// laisse la voie de la réécriture sur place.
bool renommageImpossible(int erreur) {
    return erreur == EBUSY || erreur == EXDEV || erreur == EPERM || erreur == EACCES;
}

Issue remplacer(const FichierDonnees& f, int ecriture, const struct stat& actuel, ListeCandidat l, int nbCandidats,
                const Decoupe* decoupe, int& erreur, const std::function<void()>& ecrit) {
    std::string nom;
    const int fd = creerNouveau(f, nom);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM) return Issue::SurPlace;
        erreur = errno;
        return Issue::Echec;
    }
    std::FILE* flux = fdopen(fd, "w");
    if (!flux) {
        erreur = errno;
        (void)close(fd);
        if (!nom.empty()) (void)unlinkat(f.dossier, nom.c_str(), 0);
        return Issue::Echec;
    }
    const auto abandonner = [&](Issue issue) {
        (void)std::fclose(flux);  // un fichier abandonné
        if (!nom.empty()) (void)unlinkat(f.dossier, nom.c_str(), 0);
        return issue;
    };
    struct stat neuf;
    if (fstat(fd, &neuf) != 0) return erreur = errno, abandonner(Issue::Echec);
    // Le propriétaire d'abord : changer de propriétaire efface les bits
    // setuid et setgid, que fchmod remet.
    if ((neuf.st_uid != actuel.st_uid || neuf.st_gid != actuel.st_gid) && fchown(fd, actuel.st_uid, actuel.st_gid) != 0)
        return abandonner(Issue::SurPlace);
    if (fchmod(fd, actuel.st_mode & 07777) != 0 || !copierAttributs(ecriture, fd)) return abandonner(Issue::SurPlace);
    if ((erreur = ecrireContenu(flux, l, nbCandidats, filsPourTaille(actuel.st_size), decoupe)) != 0)
        return abandonner(Issue::Echec);
    if (ecrit) ecrit();
    if (fsync(fd) != 0) return erreur = errno, abandonner(Issue::Echec);
    if (const Issue avant = avantDeToucher(f, erreur); avant != Issue::Fait) return abandonner(avant);
    if (nom.empty()) {
        erreur = nommer(fd, f, nom);
        // Un nom que le dossier refuse laisse la réécriture sur place ; un nom
        // que d'autres occupent ne l'y mène jamais.
        if (erreur == EEXIST) return abandonner(Issue::Echec);
        if (erreur) return abandonner(Issue::SurPlace);
    }
    if (renameat(f.dossier, nom.c_str(), f.dossier, f.nom.c_str()) != 0) {
        erreur = errno;
        return abandonner(renommageImpossible(erreur) ? Issue::SurPlace : Issue::Echec);
    }
    if (std::fclose(flux) != 0) {
        // Le contenu est déjà synchronisé et en place : rien n'est perdu.
    }
    // Le renommage n'est durable qu'une fois le dossier synchronisé ; le
    // nouveau fichier est déjà en place, un échec ici ne change plus rien.
    (void)fsync(f.dossier);
    return Issue::Fait;
}

// taille octets écrits à partir de l'octet depuis ; ecrits dit combien l'ont
// été, même en cas d'échec.
bool ecrireTout(int fd, const char* octets, std::size_t taille, off_t depuis, std::size_t& ecrits) {
    for (ecrits = 0; ecrits < taille;) {
        const ssize_t n = pwrite(fd, octets + ecrits, taille - ecrits, depuis + static_cast<off_t>(ecrits));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        ecrits += static_cast<std::size_t>(n);
    }
    return true;
}

// Là où réécrire un bloc en prend un neuf (copie sur écriture), réserver la
// croissance ne suffit pas : tout le nouveau contenu doit tenir dans la place
// libre.
bool copieSurEcriture(int fd) {
    struct statfs sf;
    if (fstatfs(fd, &sf) != 0) return false;
    constexpr long ZFS_SUPER_MAGIC = 0x2fc12fc1;
    constexpr long BCACHEFS_SUPER_MAGIC = 0xca451a4e;
    return sf.f_type == BTRFS_SUPER_MAGIC || sf.f_type == ZFS_SUPER_MAGIC || sf.f_type == BCACHEFS_SUPER_MAGIC;
}

// La place que le nouveau contenu demande, là avant que le premier octet de
// l'ancien ne soit écrit : réservée (fallocate), ou, sans fallocate, la
// croissance écrite au-delà de l'ancienne fin et synchronisée. 0, ou l'errno
// de l'échec ; entame si l'ancien contenu n'a pu être rendu tel quel.
int reserverLaPlace(int fd, off_t ancienne, const char* octets, std::size_t taille, bool& entame) {
    if (copieSurEcriture(fd)) {
        struct statvfs sv;
        if (fstatvfs(fd, &sv) != 0) return errno;
        if (static_cast<unsigned long long>(sv.f_bavail) * sv.f_frsize < taille) return ENOSPC;
    }
    if (static_cast<off_t>(taille) <= ancienne) return 0;
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(taille)) == 0) return 0;
    if (errno != EOPNOTSUPP) return errno;
    std::size_t ecrits = 0;
    if (ecrireTout(fd, octets + ancienne, taille - static_cast<std::size_t>(ancienne), ancienne, ecrits) &&
        fsync(fd) == 0)
        return 0;
    const int erreur = errno ? errno : EIO;
    entame = ftruncate(fd, ancienne) != 0;
    return erreur;
}

// Sur place, une panne au milieu de l'écriture laisserait un fichier à
// moitié réécrit : tout ce qui peut échouer sans rien toucher est fait avant
// le premier octet écrit (contenu mis en forme, taille permise, place
// réservée sur le disque). entame dit si l'ancien contenu a été changé.
Issue reecrireSurPlace(const FichierDonnees& f, int ecriture, const struct stat& actuel, ListeCandidat l,
                       int nbCandidats, const Decoupe* decoupe, int& erreur, bool& entame) {
    char* octets = nullptr;
    std::size_t taille = 0;
    std::FILE* memoire = open_memstream(&octets, &taille);
    if (!memoire) return erreur = errno, Issue::Echec;
    erreur = ecrireContenu(memoire, l, nbCandidats, filsPourTaille(actuel.st_size), decoupe);
    if (std::fclose(memoire) != 0 && !erreur) erreur = errno ? errno : ENOMEM;
    const std::unique_ptr<char, decltype(&std::free)> garde(octets, &std::free);
    if (erreur) return Issue::Echec;
    rlimit limite;
    if (getrlimit(RLIMIT_FSIZE, &limite) == 0 && limite.rlim_cur != RLIM_INFINITY && taille > limite.rlim_cur)
        return erreur = EFBIG, Issue::Echec;
    // Réserver la place change la date du fichier : on s'assure avant qu'il
    // est encore celui qu'on a lu.
    if (const Issue avant = avantDeToucher(f, erreur); avant != Issue::Fait) return avant;
    if ((erreur = reserverLaPlace(ecriture, actuel.st_size, octets, taille, entame)) != 0) return Issue::Echec;
    std::size_t ecrits = 0;
    errno = 0;
    if (!ecrireTout(ecriture, octets, taille, 0, ecrits) || ftruncate(ecriture, static_cast<off_t>(taille)) != 0 ||
        fsync(ecriture) != 0) {
        erreur = errno ? errno : EIO;
        // Rien de l'ancien contenu n'a été écrit : la croissance réservée
        // retirée, le fichier est tel qu'il était.
        entame = ecrits > 0 || ftruncate(ecriture, actuel.st_size) != 0;
        return Issue::Echec;
    }
    return Issue::Fait;
}

}  // namespace

Enregistrement enregistrer(const FichierDonnees& f, ListeCandidat l, int nbCandidats, std::string& pourquoi,
                           const Decoupe* decoupe, const std::function<void()>& ecrit) {
    int erreur = 0;
    switch (verifierFichier(f, false, erreur)) {
        case Verification::Pareil: break;
        case Verification::Change: return Enregistrement::ModifieAilleurs;
        case Verification::Erreur: pourquoi = message::nonReecrit(cause(erreur), false); return Enregistrement::Echec;
    }
    // Le système décide, comme pour toute ouverture en écriture, si cet
    // utilisateur peut écrire ce fichier ; l'ouvrir ainsi n'y change rien.
    const int ecriture = openat(f.dossier, f.nom.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (ecriture < 0) {
        pourquoi = message::nonReecrit(errno == EACCES || errno == EPERM ? "fichier protégé en écriture" : cause(errno),
                                       false);
        return Enregistrement::Echec;
    }
    struct stat actuel;
    if (fstat(ecriture, &actuel) != 0 || !memeEtat(actuel, f.lu)) {
        (void)close(ecriture);
        return Enregistrement::ModifieAilleurs;
    }
    // Rien à changer : le fichier garde son inœud et sa date, sans fichier
    // nouveau, ni synchronisation, ni renommage.
    if (dejaEnregistre(f, l, nbCandidats, decoupe)) {
        (void)close(ecriture);
        return Enregistrement::Fait;
    }
    effacerLesRestes(f);
    bool entame = false;
    Issue issue =
        actuel.st_nlink == 1 ? remplacer(f, ecriture, actuel, l, nbCandidats, decoupe, erreur, ecrit) : Issue::SurPlace;
    if (issue == Issue::SurPlace)
        issue = reecrireSurPlace(f, ecriture, actuel, l, nbCandidats, decoupe, erreur, entame);
    // Ce qui a été écrit par ce descripteur est déjà synchronisé.
    (void)close(ecriture);
    switch (issue) {
        case Issue::Fait: return Enregistrement::Fait;
        case Issue::ModifieAilleurs: return Enregistrement::ModifieAilleurs;
        default: pourquoi = message::nonReecrit(cause(erreur), entame); return Enregistrement::Echec;
    }
}

namespace {

// Les messages d'un enregistrement manqué ; ils sont à l'écran avant qu'un
// arrêt retenu ne prenne effet.
bool direEnregistrement(Enregistrement e, const std::string& pourquoi) {
    if (e == Enregistrement::ModifieAilleurs) dire(message::MODIFIE_AILLEURS);
    if (e == Enregistrement::Echec) {
        dire(message::REECRITURE_IMPOSSIBLE);
        signaler(pourquoi);
    }
    (void)std::fflush(stdout);  // une sortie qui ne s'écrit plus se voit à la fin
    return e == Enregistrement::Fait;
}

}  // namespace

bool Save(const FichierDonnees& f, ListeCandidat l, int nbCandidats, const Decoupe& decoupe) {
    const SignauxRetenus retenus;
    std::string pourquoi;
    const Enregistrement e = enregistrer(f, l, nbCandidats, pourquoi, &decoupe);
    return direEnregistrement(e, pourquoi);
}

bool Save(const FichierDonnees& f, ListeCandidat l, int nbCandidats, const Decoupe& decoupe,
          const std::function<void()>& afficher, const std::function<void()>& avantLesMessages) {
    Enregistrement e = Enregistrement::Echec;
    std::string pourquoi;
    std::exception_ptr exception;
    // Le nouveau fichier écrit, il reste à le synchroniser sur le disque :
    // l'affichage se fait pendant ce temps, sans disputer les cœurs à
    // l'écriture.
    std::atomic<bool> ecrit = false;
    const auto signalerEcrit = [&] {
        ecrit = true;
        ecrit.notify_all();
    };
    std::jthread fil;
    try {
        fil = std::jthread([&] {
            const SignauxRetenus retenus;
            try {
                e = enregistrer(f, l, nbCandidats, pourquoi, &decoupe, signalerEcrit);
            } catch (...) {
                exception = std::current_exception();
            }
            signalerEcrit();
        });
    } catch (const std::system_error&) {
        afficher();
        avantLesMessages();
        return Save(f, l, nbCandidats, decoupe);
    }
    ecrit.wait(false);
    afficher();
    // Un arrêt demandé d'ici la fin attend, dans ce fil aussi, que les
    // messages soient écrits.
    const SignauxRetenus retenus;
    fil.join();
    avantLesMessages();
    if (exception) std::rethrow_exception(exception);
    return direEnregistrement(e, pourquoi);
}
