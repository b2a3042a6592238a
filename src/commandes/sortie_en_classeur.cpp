// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandes/sortie_en_classeur.h"
#include "commun/fichier_nomme.h"

#include <sys/stat.h>

#include <memory>
#include <utility>

#include "commun/messages.h"
#include "disque/fichier.h"
#include "sortie/sortie.h"

namespace {

// Ce que disent les pages : la commande et ses options, sauf celles de la
// sortie.
std::string titreDeLaLigne(const LigneDeCommande& ligne, const std::string& commande) {
    std::string titre = "candidatures " + commande;
    // An option without values is written once by itself, and a repeated one before each of its
    // values: --moyenne stays as it is, two cities give "--ville Lyon --ville Metz".
    for (const auto& [option, valeurs] : ligne.valeurs) {
        if (option == "--format" || option == "--sortie") continue;
        if (valeurs.empty()) titre += " " + option;
        for (const std::string& v : valeurs) titre += " " + option + " " + v;
    }
    return titre;
}

}  // namespace

// classeur is assigned only on the last step, so after a refusal the caller's pointer is as it
// was.
int classeurDemande(const LigneDeCommande& ligne, const std::string& commande, std::unique_ptr<Classeur>& classeur) {
    const std::string* format = derniereValeur(ligne, "--format");
    const std::string* sortie = derniereValeur(ligne, "--sortie");
    if (!format || *format != "xlsx") {
        if (!sortie) return 0;
        signaler(message::SORTIE_SANS_CLASSEUR);
        return 2;
    }
    if (!sortie || sortie->empty()) {
        signaler(message::CLASSEUR_SANS_SORTIE);
        return 2;
    }
    // Le fichier de données lui-même, sous ce nom ou un autre : jamais
    // remplacé par un classeur.
    struct stat voulu {
    }, donnees{};
    // Device and inode are compared rather than names, so a relative path, a symbolic link or a
    // hard link to the data file is recognised too. When either stat fails, as for an output name
    // that does not exist yet, the two are taken as different and the work goes on.
    if (::stat(sortie->c_str(), &voulu) == 0 && ::stat(fichierDeDonnees().c_str(), &donnees) == 0 &&
        voulu.st_dev == donnees.st_dev && voulu.st_ino == donnees.st_ino) {
        signaler(message::classeurSurLeFichier());
        return STATUT_SORTIE_INCOMPLETE;
    }
    auto c = std::make_unique<Classeur>(*sortie, titreDeLaLigne(ligne, commande));
    std::string raison;
    if (c->ouvrir(raison) != 0) {
        signaler(message::classeurImpossible(*sortie, raison));
        return STATUT_SORTIE_INCOMPLETE;
    }
    classeur = std::move(c);
    return 0;
}

// A failed publication replaces the status received: 1 (nobody kept) becomes 3.
int publierLeClasseur(Classeur& c, int statut) {
    std::string pourquoi;
    if (c.publier(pourquoi) == 0) return statut;
    signaler(message::classeurIncomplet(pourquoi));
    return STATUT_SORTIE_INCOMPLETE;
}
