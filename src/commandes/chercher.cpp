// SPDX-License-Identifier: GPL-3.0-or-later
// candidatures chercher TEXTE... : les candidats dont le nom ou le prénom
// contient chacun des textes, casse et accents ignorés.
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "commandes/commandes.h"
#include "commandes/commandes_communes.h"
#include "commun/pliage.h"
#include "lignes/mise_en_forme.h"
#include "vitesse/fils.h"

namespace {

// Les mêmes noms et prénoms reviennent d'un candidat à l'autre (le fichier
// est dans l'ordre des noms, et les prénoms sont peu nombreux) : chaque fil
// garde le pli des derniers textes vus, un par case, la case choisie par le
// texte lui-même ; les noms et les prénoms ont chacun leurs cases.
// Mesuré : docs/journal-des-mesures.md, « chercher : le pli des textes déjà vus gardé ».
struct Pli {
    std::string brut;
    std::string plie;
};
constexpr std::size_t CASES = 1024;

const std::string& plie(const char (&texte)[TAILLE_TEXTE], std::vector<Pli>& connus) {
    const std::string_view brut(texte, strnlen(texte, TAILLE_TEXTE));
    Pli& p = connus[std::hash<std::string_view>{}(brut) % CASES];
    if (p.brut != brut || p.plie.empty()) {
        p.brut = brut;
        p.plie = plier(brut);
    }
    return p.plie;
}

// Une ligne, des tabulations entre les champs : les colonnes du candidat
// (lignes/champs.h), puis la ville et le département de chaque choix.
void ecrireLigne(Tampon& t, const Candidat& c) {
    pourChaqueChamp([&]<std::size_t I>() {
        constexpr DefinitionDeChamp d = CHAMPS[I];
        if constexpr (d.colonneDesSorties) {
            if constexpr (I != PREMIERE_COLONNE) ajouter(t, '\t');
            ajouterValeur(t, valeurDe<d.champ>(c));
        }
    });
    for (ListeChoix l = c.choix; l; l = l->suivant) {
        ajouter(t, '\t');
        ajouterTexte(t, l->choix.ville);
        ajouter(t, '\t');
        ajouterTexte(t, l->choix.departement);
    }
    ajouter(t, '\n');
}

}  // namespace

bool contientChacun(const Candidat& c, const std::vector<std::string>& mots) {
    thread_local std::vector<Pli> noms(CASES), prenoms(CASES);
    const std::string &nom = plie(c.nom, noms), &prenom = plie(c.prenom, prenoms);
    for (const std::string& m : mots)
        if (nom.find(m) == std::string::npos && prenom.find(m) == std::string::npos) return false;
    return true;
}

int chercher(const LigneDeCommande& ligne) {
    std::vector<std::string> mots;
    for (const std::string& a : ligne.arguments) mots.push_back(plier(a));
    // Seuls les candidats trouvés restent en mémoire ; le nom et le prénom
    // suffisent à écarter les autres, avant leurs choix.
    const Selection trouve{[&](const Candidat& c) { return contientChacun(c, mots); }, true};
    ChaineChargee& l = chaineDeLaCommande();
    if (const int refus = lirePourUneCommande(l, &trouve)) return refus;
    Tampon t(stdout);
    ecrireChaine(
        t, l.candidats, filsDisponibles(),
        [](Tampon& local, const MaillonCandidat* m) { ecrireLigne(local, m->candidat); }, parties(l));
    return finirLaSortie(t, l.candidats ? 0 : STATUT_PERSONNE);
}
