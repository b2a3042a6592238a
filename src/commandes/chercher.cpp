// SPDX-License-Identifier: GPL-3.0-or-later
// candidatures chercher TEXTE... : les candidats dont le nom ou le prénom
// contient chacun des textes, casse et accents ignorés.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commandes/commandes.h"
#include "commandes/filtres.h"
#include "commun/messages.h"
#include "commun/pliage.h"
#include "commun/textes.h"
#include "ecran/pagination.h"
#include "ecran/terminal.h"
#include "lignes/mise_en_forme.h"
#include "lignes/nombres.h"
#include "population/parcours.h"
#include "sortie/sortie.h"
#include "vitesse/fils.h"

namespace {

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

namespace {

// Un texte fait de chiffres seuls trouve aussi l'étudiant de ce numéro.
struct Mot {
    std::string plie;
    std::optional<std::int32_t> numero;
};

bool trouveParChacun(const Candidat& c, const std::vector<Mot>& mots, const std::vector<std::string>& plies,
                     bool desNumeros) {
    if (!desNumeros) return contientChacun(c, plies);
    thread_local std::vector<std::string> reste;
    reste.clear();
    for (std::size_t i = 0; i < mots.size(); ++i)
        if (!mots[i].numero || *mots[i].numero != c.numero) reste.push_back(plies[i]);
    return reste.empty() || contientChacun(c, reste);
}

// Au terminal : un en-tête, des colonnes alignées sur la largeur affichée,
// les choix à la fin, le pager quand c'est long.
void montrerAuTerminal(ListeCandidat l) {
    std::vector<std::vector<std::string>> lignes = {
        {"n°", "nom", "prénom", "maths", "français", "anglais", "spécialité", "choix"}};
    for (; l; l = l->suivant) {
        const Candidat& c = l->candidat;
        std::string choix;
        for (ListeChoix x = c.choix; x; x = x->suivant)
            choix += (choix.empty() ? "" : ", ") + std::string(x->choix.ville) + " " + x->choix.departement;
        lignes.push_back({std::to_string(c.numero), c.nom, c.prenom, noteEnTexte(c.moyMaths),
                          noteEnTexte(c.moyFrancais), noteEnTexte(c.moyAnglais), noteEnTexte(c.moySpecialite), choix});
    }
    std::vector<std::size_t> largeurs(lignes.front().size(), 0);
    for (const auto& ligne : lignes)
        for (std::size_t k = 0; k < ligne.size(); ++k) largeurs[k] = std::max(largeurs[k], largeurAffichee(ligne[k]));
    SortiePaginee sortie;
    for (const auto& ligne : lignes) {
        std::string texte;
        for (std::size_t k = 0; k < ligne.size(); ++k) {
            texte += ligne[k];
            if (k + 1 < ligne.size()) texte += std::string(largeurs[k] - largeurAffichee(ligne[k]) + 2, ' ');
        }
        while (!texte.empty() && texte.back() == ' ') texte.pop_back();
        (void)std::fputs((texte + "\n").c_str(), sortie.flux());
    }
    sortie.fermer([](const std::string& court) { dire(court); });
}

}  // namespace

int chercher(const LigneDeCommande& ligne) {
    std::vector<Mot> mots;
    std::vector<std::string> plies;
    for (const std::string& a : ligne.arguments) {
        Mot m{plier(a), std::nullopt};
        std::int32_t n = 0;
        if (queDesChiffres(a) && texteVersEntier(a, n)) m.numero = n;
        plies.push_back(m.plie);
        mots.push_back(std::move(m));
    }
    // Seuls les candidats trouvés restent en mémoire ; le numéro, le nom et
    // le prénom suffisent à écarter les autres, avant leurs choix.
    const bool desNumeros = std::any_of(mots.begin(), mots.end(), [](const Mot& m) { return m.numero.has_value(); });
    const FiltreDesLieux filtre = filtreDe(ligne);
    // Sans filtre, la fiche suffit à écarter un candidat, avant ses choix.
    const Selection trouve{[&](const Candidat& c) {
                               return trouveParChacun(c, mots, plies, desNumeros) &&
                                      (filtre.vide() || filtre.gardeLeCandidat(c));
                           },
                           filtre.vide()};
    ChaineChargee& l = chaineDeLaCommande();
    if (const int refus = lirePourUneCommande(l, &trouve)) return refus;
    if (auTerminal() && l.candidats) {
        montrerAuTerminal(l.candidats);
        Tampon t(stdout);
        return finirLaSortie(t, 0);
    }
    Tampon t(stdout);
    ecrireChaine(
        t, l.candidats, filsDisponibles(),
        [](Tampon& local, const MaillonCandidat* m) { ecrireLigne(local, m->candidat); }, parties(l));
    return finirLaSortie(t, l.candidats ? 0 : STATUT_PERSONNE);
}
