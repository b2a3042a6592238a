// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandes/sortie_en_classeur.h"

#include <sys/stat.h>

#include "commandes/commandes_communes.h"
#include "commun/messages.h"
#include "disque/fichier.h"

namespace {

// Ce que disent les pages : la commande et ses options, sauf celles de la
// sortie.
std::string titreDeLaLigne(const LigneDeCommande& ligne, const std::string& commande) {
    std::string titre = "candidatures " + commande;
    for (const auto& [option, valeurs] : ligne.valeurs) {
        if (option == "--format" || option == "--sortie") continue;
        if (valeurs.empty()) titre += " " + option;
        for (const std::string& v : valeurs) titre += " " + option + " " + v;
    }
    return titre;
}

}  // namespace

bool enClasseur(const LigneDeCommande& ligne) {
    const std::string* format = derniereValeur(ligne, "--format");
    return format && *format == "xlsx";
}

int sortieSansClasseur(const LigneDeCommande& ligne) {
    if (enClasseur(ligne) || !derniereValeur(ligne, "--sortie")) return 0;
    signaler(message::SORTIE_SANS_CLASSEUR);
    return 2;
}

std::unique_ptr<Classeur> ouvrirLeClasseur(const LigneDeCommande& ligne, const std::string& commande, int& statut) {
    const std::string* sortie = derniereValeur(ligne, "--sortie");
    if (!sortie || sortie->empty()) {
        signaler(message::CLASSEUR_SANS_SORTIE);
        statut = 2;
        return nullptr;
    }
    // Le fichier de données lui-même, sous ce nom ou un autre : jamais
    // remplacé par un classeur.
    struct stat voulu {
    }, donnees{};
    if (::stat(sortie->c_str(), &voulu) == 0 && ::stat(NOM_FICHIER, &donnees) == 0 && voulu.st_dev == donnees.st_dev &&
        voulu.st_ino == donnees.st_ino) {
        signaler(message::CLASSEUR_SUR_LE_FICHIER);
        statut = STATUT_SORTIE_INCOMPLETE;
        return nullptr;
    }
    auto c = std::make_unique<Classeur>(*sortie, titreDeLaLigne(ligne, commande));
    if (const int erreur = c->ouvrir()) {
        signaler(message::classeurImpossible(*sortie, cause(erreur)));
        statut = STATUT_SORTIE_INCOMPLETE;
        return nullptr;
    }
    return c;
}

int publierLeClasseur(Classeur& c, int statut) {
    std::string pourquoi;
    if (c.publier(pourquoi) == 0) return statut;
    signaler(message::classeurIncomplet(pourquoi));
    return STATUT_SORTIE_INCOMPLETE;
}
