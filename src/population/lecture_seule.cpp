// SPDX-License-Identifier: GPL-3.0-or-later
#include "population/lecture_seule.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <unistd.h>

#include "commun/messages.h"
#include "disque/fichier.h"
#include "lignes/empreinte.h"
#include "population/chargement.h"

namespace {

// Une réécriture sur place sur un disque lent ou un partage réseau peut
// durer quelques secondes : une lecture qui la croise est refaite, entre
// deux le temps qu'elle finisse, pendant ce temps au plus.
constexpr auto ATTENTE_MAX = std::chrono::seconds(30);
constexpr auto ENTRE_DEUX = std::chrono::milliseconds(20);

// Douteuse : le fichier a changé pendant la lecture ; EnReecriture : une
// réécriture sur place était en cours.
enum class Essai { Lue, Refusee, Illisible, Douteuse, EnReecriture };

// Une lecture écartée rend ses maillons à la suivante.
Essai lireUneFois(int fd, ChaineChargee& l, std::string& raison, const Selection* selection, struct stat* etat) {
    struct stat avant, apres;
    rafraichir(fd);
    if (fstat(fd, &avant) != 0) return raison = cause(errno), Essai::Illisible;
    if (reecritureEnCours(fd)) return Essai::EnReecriture;
    ChaineChargee lue = charger(fd, avant.st_size, selection);
    rafraichir(fd);
    if (fstat(fd, &apres) != 0) return raison = cause(errno), Essai::Illisible;
    if (reecritureEnCours(fd)) return Essai::EnReecriture;
    if (!memeEtat(avant, apres) || !memeChangementDEtat(avant, apres)) return Essai::Douteuse;
    if (datesGrossieres(apres)) {
        int erreur = 0;
        const Contenu c = comparerEmpreinte(fd, apres.st_size, lue.empreinte, erreur);
        if (c == Contenu::Illisible) return raison = cause(erreur), Essai::Illisible;
        if (reecritureEnCours(fd)) return Essai::EnReecriture;
        if (c == Contenu::Different) return Essai::Douteuse;
    }
    if (!lue.refus.empty()) return raison = lue.refus, Essai::Refusee;
    l = std::move(lue);
    if (etat) *etat = apres;
    return Essai::Lue;
}

}  // namespace

Issue lireSansReserver(ChaineChargee& l, const Selection* selection, struct stat* etat) {
    FichierDonnees f;
    Issue issue = ouvrirEnLecture(f);
    if (!issue.pret()) return issue;
    const auto limite = std::chrono::steady_clock::now() + ATTENTE_MAX;
    bool dit = false;
    for (;;) {
        const Essai e = lireUneFois(f.fd.get(), l, issue.raison, selection, etat);
        switch (e) {
            case Essai::Lue: return {};
            case Essai::Refusee: return issue.issue = IssueDuFichier::Refuse, issue;
            case Essai::Illisible: return issue.issue = IssueDuFichier::Illisible, issue;
            case Essai::Douteuse:
            case Essai::EnReecriture: break;
        }
        if (std::chrono::steady_clock::now() >= limite)
            return {e == Essai::EnReecriture ? IssueDuFichier::ReecritureSansFin : IssueDuFichier::Instable, {}};
        // Qui attend à son terminal sait pourquoi rien ne vient.
        if (e == Essai::EnReecriture && !dit && isatty(STDERR_FILENO)) signaler(message::lectureEnAttente());
        dit = dit || e == Essai::EnReecriture;
        std::this_thread::sleep_for(ENTRE_DEUX);
    }
}
