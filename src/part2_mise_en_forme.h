// La mise en forme d'une longue chaîne de candidats (le fichier, l'affichage
// de toute la population) partagée entre plusieurs fils : la chaîne est
// coupée en parties de taille fixe, chaque fil met la sienne en forme en
// mémoire, et les parties sont écrites dans l'ordre. Le résultat ne dépend
// pas du nombre de fils ; la mémoire en plus est bornée (quelques parties
// par fil).
#pragma once

#include <string>
#include <vector>

#include "part2.h"
#include "part2_fils.h"
#include "part2_tampon.h"

// Assez de candidats par partie pour que le fil en vaille la peine.
constexpr std::size_t CANDIDATS_PAR_PARTIE = 8192;
// Un candidat et ses choix tels qu'ils s'écrivent, largement (un fichier
// national en prend environ 450).
constexpr std::size_t OCTETS_PREVUS_PAR_CANDIDAT = 512;

// La chaîne de l à sa fin, coupée en parties mises en forme par ecrireUn
// (Tampon&, const MaillonCandidat*), nbFils parties à la fois ; chaque
// tournée de parties faites est donnée, dans l'ordre, à traiter(parties, n),
// qui rend false pour tout arrêter. Rend false si une tournée l'a fait ; ne
// fait rien et rend true si la chaîne est trop courte pour être partagée
// (alors seul lui-même, avec un seul fil).
template <class EcrireUn, class Traiter>
bool parTournees(ListeCandidat l, unsigned nbFils, EcrireUn ecrireUn, Traiter traiter, bool& partagee) {
    std::vector<ListeCandidat> parties;
    if (nbFils > 1) {
        std::size_t k = 0;
        for (ListeCandidat m = l; m; m = m->suivant, ++k)
            if (k % CANDIDATS_PAR_PARTIE == 0) parties.push_back(m);
    }
    partagee = parties.size() >= 2;
    if (!partagee) return true;
    parties.push_back(nullptr);
    // Réservées ici, les parties sont prises sur la mémoire de ce fil : prises
    // dans chaque fil, elles resteraient chacune dans la réserve de son fil.
    std::vector<std::string> faites(nbFils);
    for (std::string& f : faites) f.reserve(CANDIDATS_PAR_PARTIE * OCTETS_PREVUS_PAR_CANDIDAT);
    for (std::size_t premiere = 0; premiere + 1 < parties.size(); premiere += nbFils) {
        const std::size_t n = std::min<std::size_t>(nbFils, parties.size() - 1 - premiere);
        enParallele(n, [&](std::size_t i) {
            faites[i].clear();
            Tampon local(faites[i]);
            for (ListeCandidat m = parties[premiere + i]; m != parties[premiere + i + 1]; m = m->suivant)
                ecrireUn(local, m);
            vider(local);
        });
        if (!traiter(faites, n)) return false;
    }
    return true;
}

// ecrireUn pour chaque candidat de l à la fin de la chaîne, dans t.
template <class EcrireUn>
void ecrireChaine(Tampon& t, ListeCandidat l, unsigned nbFils, EcrireUn ecrireUn) {
    bool partagee = false;
    parTournees(
        l, nbFils, ecrireUn,
        [&](const std::vector<std::string>& faites, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i) ajouter(t, faites[i]);
            return !t.erreur;
        },
        partagee);
    if (!partagee)
        for (; l && !t.erreur; l = l->suivant) ecrireUn(t, l);
}
