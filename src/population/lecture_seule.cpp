// SPDX-License-Identifier: GPL-3.0-or-later
#include "population/lecture_seule.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include <unistd.h>

#include "commun/messages.h"
#include "disque/fichier.h"
#include "lignes/empreinte.h"
#include "population/chargement.h"
#include "vitesse/maillons.h"

namespace {

// Une réécriture sur place sur un disque lent ou un partage réseau peut
// durer quelques secondes : une lecture qui la croise est refaite, entre
// deux le temps qu'elle finisse, pendant ce temps au plus.
constexpr auto ATTENTE_MAX = std::chrono::seconds(30);
constexpr auto ENTRE_DEUX = std::chrono::milliseconds(20);

// Douteuse : le fichier a changé pendant la lecture ; EnReecriture : une
// réécriture sur place était en cours.
enum class Essai { Lue, Refusee, Illisible, Douteuse, EnReecriture };

Essai lireUneFois(int fd, Lecture& l, std::string& pourquoi, const Garder* garder) {
    struct stat avant, apres;
    rafraichir(fd);
    if (fstat(fd, &avant) != 0) return pourquoi = cause(errno), Essai::Illisible;
    if (reecritureEnCours(fd)) return Essai::EnReecriture;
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
    rafraichir(fd);
    if (fstat(fd, &apres) != 0) return pourquoi = cause(errno), Essai::Illisible;
    if (reecritureEnCours(fd)) return Essai::EnReecriture;
    if (!memeEtat(avant, apres) || !memeChangementDEtat(avant, apres)) return Essai::Douteuse;
    if (datesGrossieres(apres)) {
        const Contenu c = comparerEmpreinte(fd, apres.st_size, empreinte, erreur);
        if (c == Contenu::Illisible) return pourquoi = cause(erreur), Essai::Illisible;
        if (reecritureEnCours(fd)) return Essai::EnReecriture;
        if (c == Contenu::Different) return Essai::Douteuse;
    }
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
        case Ouverture::SortieSurLeFichier: return IssueDeLaLecture::SortieSurLeFichier;
        case Ouverture::Illisible:
        case Ouverture::Occupe: return IssueDeLaLecture::Illisible;
    }
    const auto limite = std::chrono::steady_clock::now() + ATTENTE_MAX;
    bool dit = false;
    for (;;) {
        const Essai e = lireUneFois(f.fd.get(), l, pourquoi, garder);
        switch (e) {
            case Essai::Lue: return IssueDeLaLecture::Lue;
            case Essai::Refusee: return IssueDeLaLecture::Refusee;
            case Essai::Illisible: return IssueDeLaLecture::Illisible;
            case Essai::Douteuse:
            case Essai::EnReecriture: break;
        }
        if (std::chrono::steady_clock::now() >= limite)
            return e == Essai::EnReecriture ? IssueDeLaLecture::ReecritureSansFin : IssueDeLaLecture::Instable;
        // Qui attend à son terminal sait pourquoi rien ne vient.
        if (e == Essai::EnReecriture && !dit && isatty(STDERR_FILENO)) signaler(message::LECTURE_EN_ATTENTE);
        dit = dit || e == Essai::EnReecriture;
        std::this_thread::sleep_for(ENTRE_DEUX);
    }
}
