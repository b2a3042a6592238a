// SPDX-License-Identifier: GPL-3.0-or-later
// La mise en forme d'une longue chaîne de candidats (le fichier, l'affichage
// de toute la population) partagée entre plusieurs fils : la chaîne est
// coupée en parties d'au plus CANDIDATS_PAR_PARTIE candidats, chaque fil met
// la sienne en forme en mémoire, et les parties sont écrites dans l'ordre,
// pendant que les fils mettent en forme les suivantes. Le résultat ne dépend
// pas du nombre de fils ; la mémoire en plus est bornée (quelques parties
// par fil).
#pragma once

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "lignes/tampon.h"
#include "part2.h"
#include "vitesse/decoupe.h"
#include "vitesse/fils.h"
#include "vitesse/parties.h"

// Un candidat et ses choix tels qu'ils s'écrivent, largement (un fichier
// national en prend environ 450).
constexpr std::size_t OCTETS_PREVUS_PAR_CANDIDAT = 512;

// Les débuts des parties de la chaîne de l à sa fin. Les parties notées au
// chargement (connues) les donnent sans parcourir la chaîne (qui, triée, est éparpillée
// en mémoire : un défaut de cache par maillon) ; depuis un candidat du milieu
// de la chaîne (l'affichage après une modification), la première partie va
// de lui au début de partie suivant, trouvé en moins de CANDIDATS_PAR_PARTIE
// maillons. Sans elles, la chaîne est parcourue une fois ici.
// Mesuré : docs/journal-des-mesures.md, « Découpe notée au chargement ».
inline std::vector<ListeCandidat> debutsDesParties(ListeCandidat l, Parties connus) {
    std::vector<ListeCandidat> debuts;
    if (!l) return debuts;
    if (!connus.empty()) {
        if (const auto ici = std::find(connus.begin(), connus.end(), l); ici != connus.end())
            return std::vector<ListeCandidat>(ici, connus.end());
        const std::unordered_set<ListeCandidat> parmi(connus.begin(), connus.end());
        ListeCandidat m = l->suivant;
        for (std::size_t k = 0; m && k < CANDIDATS_PAR_PARTIE && !parmi.count(m); ++k) m = m->suivant;
        if (!m || parmi.count(m)) {
            debuts.push_back(l);
            if (m) debuts.insert(debuts.end(), std::find(connus.begin(), connus.end(), m), connus.end());
            return debuts;
        }
    }
    std::size_t k = 0;
    for (ListeCandidat m = l; m; m = m->suivant, ++k)
        if (k % CANDIDATS_PAR_PARTIE == 0) debuts.push_back(m);
    return debuts;
}

// Les bornes des parties premiere à premiere + n - 1 (moins si la chaîne
// finit avant) : leurs débuts, puis la fin de la dernière (nullptr au bout
// de la chaîne). Vide s'il n'y a plus de partie.
inline std::vector<ListeCandidat> bornes(const std::vector<ListeCandidat>& debuts, std::size_t premiere,
                                         std::size_t n) {
    std::vector<ListeCandidat> b;
    for (std::size_t i = premiere; i <= premiere + n && i < debuts.size(); ++i) b.push_back(debuts[i]);
    if (b.size() == n + 1 || b.empty()) return b;
    b.push_back(nullptr);
    return b;
}

// La chaîne de l à sa fin, coupée en parties mises en forme par ecrireUn
// (Tampon&, const MaillonCandidat*), nbFils parties à la fois ; chaque
// tournée de parties faites est donnée, dans l'ordre, à traiter(parties, n),
// qui rend false pour tout arrêter. Rend false si une tournée l'a fait ; ne
// fait rien et rend true si la chaîne est trop courte pour être partagée
// (partagee reste false : à l'appelant de la mettre en forme d'un seul fil).
// Les parties connues de la chaîne (si elles ne sont pas vides) évitent de
// la parcourir.
// Mesuré : docs/journal-des-mesures.md, « Mise en forme de la tournée suivante pendant ».
template <class EcrireUn, class Traiter>
bool parTournees(ListeCandidat l, unsigned nbFils, EcrireUn ecrireUn, Traiter traiter, bool& partagee,
                 Parties connues = {}) {
    partagee = false;
    if (nbFils <= 1) return true;
    const std::vector<ListeCandidat> debuts = debutsDesParties(l, connues);
    // Deux jeux de parties, et leurs bornes : pendant que les fils mettent en
    // forme la tournée suivante dans l'un, celle-ci est traitée (écrite,
    // comparée) depuis l'autre.
    std::vector<ListeCandidat> bornesDe[2] = {bornes(debuts, 0, nbFils), {}};
    partagee = bornesDe[0].size() > 2;
    if (!partagee) return true;
    // Réservées ici, les parties sont prises sur la mémoire de ce fil : prises
    // dans chaque fil, elles resteraient dans sa réserve.
    std::vector<std::string> jeux[2] = {std::vector<std::string>(nbFils), std::vector<std::string>(nbFils)};
    for (auto& jeu : jeux)
        for (std::string& f : jeu) f.reserve(CANDIDATS_PAR_PARTIE * OCTETS_PREVUS_PAR_CANDIDAT);
    const auto taille = [&](std::size_t jeu) { return bornesDe[jeu].empty() ? 0 : bornesDe[jeu].size() - 1; };
    const auto mettrePartieEnForme = [&](std::size_t jeu, std::size_t i) {
        std::string& faite = jeux[jeu][i];
        faite.clear();
        Tampon local(faite);
        for (ListeCandidat m = bornesDe[jeu][i]; m != bornesDe[jeu][i + 1]; m = m->suivant) ecrireUn(local, m);
        vider(local);
    };
    enParallele(taille(0), [&](std::size_t i) { mettrePartieEnForme(0, i); });
    for (std::size_t premiere = 0, jeu = 0; taille(jeu) > 0; premiere += nbFils, jeu ^= 1) {
        const std::size_t autre = jeu ^ 1;
        bornesDe[autre] = bornes(debuts, premiere + nbFils, nbFils);
        const bool continuer = enParallelePendant(
            taille(autre), [&](std::size_t i) { mettrePartieEnForme(autre, i); },
            [&] { return traiter(jeux[jeu], taille(jeu)); });
        if (!continuer) return false;
    }
    return true;
}

// ecrireUn pour chaque candidat de l à la fin de la chaîne, dans t.
template <class EcrireUn>
void ecrireChaine(Tampon& t, ListeCandidat l, unsigned nbFils, EcrireUn ecrireUn, Parties connues = {}) {
    bool partagee = false;
    parTournees(
        l, nbFils, ecrireUn,
        [&](const std::vector<std::string>& faites, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i) ajouter(t, faites[i]);
            return !t.erreur;
        },
        partagee, connues);
    if (!partagee)
        for (; l && !t.erreur; l = l->suivant) ecrireUn(t, l);
}
