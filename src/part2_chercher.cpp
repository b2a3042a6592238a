// SPDX-License-Identifier: GPL-3.0-or-later
// candidatures chercher TEXTE... : les étudiants dont le nom ou le prénom
// contient chacun des textes, casse et accents ignorés.
#include <string>
#include <vector>

#include "part2_commandes.h"
#include "part2_commandes_communes.h"
#include "part2_fils.h"
#include "part2_mise_en_forme.h"
#include "part2_pliage.h"

namespace {

bool contientChacun(const Candidat& c, const std::vector<std::string>& mots) {
    const std::string nom = plier(c.nom), prenom = plier(c.prenom);
    for (const std::string& m : mots)
        if (nom.find(m) == std::string::npos && prenom.find(m) == std::string::npos) return false;
    return true;
}

// Une ligne, des tabulations entre les champs : numéro, nom, prénom, les
// quatre notes, puis la ville et le département de chaque choix.
void ecrireLigne(Tampon& t, const Candidat& c) {
    ajouterEntier(t, c.numero);
    for (const auto* texte : {&c.nom, &c.prenom}) {
        ajouter(t, '\t');
        ajouterTexte(t, *texte);
    }
    for (float note : {c.moyMaths, c.moyFrancais, c.moyAnglais, c.moySpecialite}) {
        ajouter(t, '\t');
        ajouterNote(t, note);
    }
    for (ListeChoix l = c.choix; l; l = l->suivant) {
        ajouter(t, '\t');
        ajouterTexte(t, l->choix.ville);
        ajouter(t, '\t');
        ajouterTexte(t, l->choix.departement);
    }
    ajouter(t, '\n');
}

}  // namespace

int chercher(const LigneDeCommande& ligne) {
    std::vector<std::string> mots;
    for (const std::string& a : ligne.arguments) mots.push_back(plier(a));
    // Seuls les étudiants trouvés restent en mémoire ; le nom et le prénom
    // suffisent à écarter les autres, avant leurs choix.
    const Garder trouve{[&](const Candidat& c) { return contientChacun(c, mots); }, true};
    Lecture l;
    if (!lirePourUneCommande(l, &trouve)) return STATUT_FICHIER_REFUSE;
    Tampon t(stdout);
    ecrireChaine(
        t, l.candidats, filsDisponibles(),
        [](Tampon& local, const MaillonCandidat* m) { ecrireLigne(local, m->candidat); }, &l.decoupe);
    return finirLaSortie(t, l.candidats ? 0 : STATUT_PERSONNE);
}
