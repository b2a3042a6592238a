// La mise en forme d'une longue chaîne de candidats (le fichier, l'affichage
// de toute la population) partagée entre plusieurs fils : la chaîne est
// coupée en parties de taille fixe, chaque fil met la sienne en forme en
// mémoire, et les parties sont écrites dans l'ordre, pendant que les fils
// mettent en forme les suivantes. Le résultat ne dépend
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
    // Deux jeux de parties : pendant que les fils mettent en forme la tournée
    // suivante dans l'un, celle-ci est traitée (écrite, comparée) depuis
    // l'autre. Réservées ici, les parties sont prises sur la mémoire de ce
    // fil : prises dans chaque fil, elles resteraient dans sa réserve.
    std::vector<std::string> jeux[2] = {std::vector<std::string>(nbFils), std::vector<std::string>(nbFils)};
    for (auto& jeu : jeux)
        for (std::string& f : jeu) f.reserve(CANDIDATS_PAR_PARTIE * OCTETS_PREVUS_PAR_CANDIDAT);
    const std::size_t nbParties = parties.size() - 1;
    const auto taille = [&](std::size_t premiere) { return std::min<std::size_t>(nbFils, nbParties - premiere); };
    const auto mettreEnForme = [&](std::vector<std::string>& faites, std::size_t premiere, std::size_t i) {
        faites[i].clear();
        Tampon local(faites[i]);
        for (ListeCandidat m = parties[premiere + i]; m != parties[premiere + i + 1]; m = m->suivant) ecrireUn(local, m);
        vider(local);
    };
    enParallele(taille(0), [&](std::size_t i) { mettreEnForme(jeux[0], 0, i); });
    for (std::size_t premiere = 0, jeu = 0; premiere < nbParties; premiere += nbFils, jeu ^= 1) {
        const std::size_t suivante = premiere + nbFils;
        bool continuer = true;
        {
            std::vector<std::jthread> fils;
            std::vector<std::size_t> refusees;
            refusees.reserve(nbFils);
            if (suivante < nbParties) {
                fils.reserve(taille(suivante));
                for (std::size_t i = 0; i < taille(suivante); ++i) {
                    try {
                        fils.emplace_back([&, i, suivante, autre = jeu ^ 1] { mettreEnForme(jeux[autre], suivante, i); });
                    } catch (const std::system_error&) {
                        refusees.push_back(i);
                    }
                }
            }
            continuer = traiter(jeux[jeu], taille(premiere));
            for (std::size_t i : refusees) mettreEnForme(jeux[jeu ^ 1], suivante, i);
        }
        if (!continuer) return false;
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
