// SPDX-License-Identifier: GPL-3.0-or-later
#include "part2_lecture_seule.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "part2_chargement.h"
#include "part2_empreinte.h"
#include "part2_fichier.h"
#include "part2_maillons.h"

namespace {

// Autant de lectures qu'un fichier réécrit sans cesse en demande
// raisonnablement ; entre deux, le temps qu'une réécriture finisse.
constexpr int LECTURES_MAX = 50;
// The pause also follows the last doubtful attempt, so fifty doubtful attempts spend about one
// second asleep (50 × 20 ms), on top of the reading itself.
constexpr auto ENTRE_DEUX = std::chrono::milliseconds(20);

// Douteuse alone leads to another attempt; the other three end the loop in lireSansReserver at
// once.
enum class Essai { Lue, Refusee, Illisible, Douteuse };

// l is replaced only when the result is Lue, so a failed or doubtful attempt leaves the caller's
// value as it was. pourquoi is filled for Illisible and Refusee, and left alone for Douteuse.
Essai lireUneFois(int fd, Lecture& l, std::string& pourquoi, const Garder* garder) {
    struct stat avant, apres;
    if (fstat(fd, &avant) != 0) return pourquoi = cause(errno), Essai::Illisible;
    if (reecritureEnCours(fd)) return Essai::Douteuse;
    int erreur = 0;
    std::FILE* flux = fluxDepuisLeDebut(fd, erreur);
    if (!flux) return pourquoi = cause(erreur), Essai::Illisible;
    Lecture lue;
    Empreinte empreinte;
    std::string refus;
    lue.candidats = garder ? chargerCeuxQui(flux, lue.nbCandidats, refus, &empreinte, *garder)
                           : Chargementlistecandidat(flux, nullptr, lue.nbCandidats, refus, &lue.decoupe, &empreinte);
    // Les maillons vivent jusqu'à la fin du processus, ceux d'une lecture
    // écartée comme les autres.
    garderJusquALaFin(lue.candidats);
    if (fstat(fd, &apres) != 0) return pourquoi = cause(errno), Essai::Illisible;
    // The load is kept only if the file's state is the same on both sides of it; otherwise the
    // chain could mix old and new content.
    if (reecritureEnCours(fd) || !memeEtat(avant, apres) || !memeChangementDEtat(avant, apres)) return Essai::Douteuse;
    // Here equal states are not enough: the file is compared with the fingerprint taken during the
    // load. A rewrite could begin during that comparison, hence one more call to
    // reecritureEnCours.
    if (datesGrossieres(apres)) {
        const Contenu c = comparerEmpreinte(fd, apres.st_size, empreinte, erreur);
        if (c == Contenu::Illisible) return pourquoi = cause(erreur), Essai::Illisible;
        if (c == Contenu::Different || reecritureEnCours(fd)) return Essai::Douteuse;
    }
    // A refusal counts only once the file has proved stable: a half-written file may be refused
    // too, and must be read again rather than reported.
    if (!refus.empty()) return pourquoi = refus, Essai::Refusee;
    l = std::move(lue);
    return Essai::Lue;
}

}  // namespace

IssueDeLaLecture lireSansReserver(Lecture& l, std::string& pourquoi, const Garder* garder) {
    FichierDonnees f;
    switch (ouvrirEnLecture(f, pourquoi)) {
        case Ouverture::Ouvert: break;
        case Ouverture::Absent: return IssueDeLaLecture::Absent;
        case Ouverture::PasUnFichier: return IssueDeLaLecture::PasUnFichier;
        case Ouverture::Illisible:
        case Ouverture::Occupe: return IssueDeLaLecture::Illisible;
    }
    for (int i = 0; i < LECTURES_MAX; ++i) {
        switch (lireUneFois(f.fd.get(), l, pourquoi, garder)) {
            case Essai::Lue: return IssueDeLaLecture::Lue;
            case Essai::Refusee: return IssueDeLaLecture::Refusee;
            case Essai::Illisible: return IssueDeLaLecture::Illisible;
            case Essai::Douteuse: std::this_thread::sleep_for(ENTRE_DEUX); break;
        }
    }
    return IssueDeLaLecture::Instable;
}
