// SPDX-License-Identifier: GPL-3.0-or-later
// Le nouveau fichier d'une réécriture qui remplace l'ancien, comme un fichier
// temporaire soigneux : créé sans nom dans le dossier là où le système le
// permet (sinon sous un nom tiré au hasard, que personne ne peut prévoir ni
// occuper d'avance), rempli par qui l'écrit, puis publié : nommé, renommé
// par-dessus l'ancien, le dossier synchronisé. Tant qu'il n'est pas publié,
// son destructeur l'abandonne : fermé, son nom effacé ; rien ne reste à côté
// du fichier de données.
#pragma once

#include <sys/stat.h>

#include <string>

#include "commun/descripteur.h"
#include "disque/fichier.h"

class NouveauFichier {
   public:
    explicit NouveauFichier(const FichierDonnees& f) : f_(f) {}
    NouveauFichier(const NouveauFichier&) = delete;
    NouveauFichier& operator=(const NouveauFichier&) = delete;
    ~NouveauFichier();

    // 0, ou l'errno de l'échec (EACCES, EPERM : le dossier ne le permet pas).
    int creer();
    int fd() const { return fd_.get(); }
    // Les propriétaire, groupe, droits et attributs étendus de l'ancien
    // fichier (ouvert en ancien) ; false si l'un d'eux ne peut être gardé.
    bool prendreLesProprietesDe(int ancien, const struct stat& actuel);
    // Nommé s'il ne l'est pas encore, puis renommé par-dessus l'ancien ; 0, ou
    // l'errno de l'échec (EEXIST : tous les noms essayés étaient pris).
    // Renommé, le dossier est synchronisé : dossier reçoit 0, ou l'errno de
    // son échec (le nouveau fichier est en place, mais son nom pourrait ne
    // pas survivre à une panne).
    int publier(int& dossier);

   private:
    const FichierDonnees& f_;
    Descripteur fd_;
    std::string nom_;  // vide tant qu'il n'a pas de nom dans le dossier
    bool publie_ = false;
    int nommer();
};

// Ce qu'une exécution tuée avant d'avoir publié son nouveau fichier a laissé
// à côté du fichier de données (là où il ne peut naître sans nom) : effacé,
// et rien d'autre. Seulement verrou tenu.
void effacerLesRestes(const FichierDonnees& f);
