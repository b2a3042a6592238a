// Écriture du fichier de données. Le fichier n'est jamais vidé puis réécrit
// sur place : le nouveau contenu va dans un fichier temporaire du même dossier,
// vérifié, vidé, synchronisé sur le disque, puis renommé par-dessus l'ancien.
// Une panne ou un arrêt à n'importe quel moment laisse l'ancien fichier ou le
// nouveau, entier.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "part2.h"
#include "part2_parcours.h"
#include "part2_tampon.h"

namespace {

void ecrireChoix(Tampon& t, ListeChoix l) {
    for (; l; l = l->suivant) ajouterChoix(t, l->choix, "\n");
}

void ecrireCandidats(Tampon& t, ListeCandidat l) {
    for (; l; l = l->suivant) {
        prechargerSuivants(l);
        ajouterCandidat(t, l->candidat, "\t ");
        ecrireChoix(t, l->candidat.choix);
    }
}

// Un lien symbolique est suivi : c'est le fichier qu'il désigne qui est
// remplacé, et le lien reste un lien.
std::string cheminCible(const char* chemin) {
    struct stat st;
    if (lstat(chemin, &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* reel = realpath(chemin, nullptr)) {
            std::string cible = reel;
            std::free(reel);
            return cible;
        }
    }
    return chemin;
}

// Le fichier temporaire naît en 0600 : il prend les droits de l'ancien.
mode_t droitsPour(const std::string& cible) {
    struct stat st;
    if (stat(cible.c_str(), &st) == 0) return st.st_mode & 07777;
    mode_t masque = umask(0);
    umask(masque);
    return 0666 & ~masque;
}

std::string dossierDe(const std::string& chemin) {
    std::size_t barre = chemin.rfind('/');
    if (barre == std::string::npos) return ".";
    return barre == 0 ? "/" : chemin.substr(0, barre);
}

// Le renommage n'est durable qu'une fois le dossier synchronisé. Le nouveau
// fichier est déjà en place : un échec ici ne change plus rien au contenu.
void synchroniserDossier(const std::string& dossier) {
    int fd = open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace

void saveChx(ListeChoix l, std::FILE* flux) {
    Tampon t;
    t.flux = flux;
    t.n = 0;
    ecrireChoix(t, l);
    vider(t);
}

void saveC(ListeCandidat l, std::FILE* flux) {
    Tampon t;
    t.flux = flux;
    t.n = 0;
    ecrireCandidats(t, l);
    vider(t);
}

bool ecrireFichier(const char* chemin, ListeCandidat l, int nbCandidats) {
    const std::string cible = cheminCible(chemin);
    std::string temporaire = cible + ".XXXXXX";
    int fd = mkostemp(temporaire.data(), O_CLOEXEC);
    if (fd < 0) return false;
    std::FILE* f = fdopen(fd, "w");
    bool ok = f && fchmod(fd, droitsPour(cible)) == 0;
    if (ok) {
        Tampon t;
        t.flux = f;
        t.n = 0;
        ajouterEntier(t, nbCandidats);
        ajouter(t, '\n');
        ecrireCandidats(t, l);
        vider(t);
        ok = std::fflush(f) == 0 && !std::ferror(f) && fsync(fd) == 0;
    }
    if (f)
        ok = std::fclose(f) == 0 && ok;
    else
        close(fd);
    ok = ok && std::rename(temporaire.c_str(), cible.c_str()) == 0;
    if (!ok) {
        unlink(temporaire.c_str());
        return false;
    }
    synchroniserDossier(dossierDe(cible));
    return true;
}

void Save(ListeCandidat l, int nbCandidats) {
    if (!ecrireFichier(NOM_FICHIER, l, nbCandidats)) {
        std::fputs("pb ouv fichier part2.don\n", stdout);
        std::exit(-1);
    }
}
