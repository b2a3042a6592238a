// La mise en forme d'une longue chaîne de candidats (le fichier, l'affichage
// de toute la population) partagée entre plusieurs fils : la chaîne est
// coupée en parties d'au plus CANDIDATS_PAR_PARTIE candidats, chaque fil met
// la sienne en forme en mémoire, et les parties sont écrites dans l'ordre,
// pendant que les fils mettent en forme les suivantes. Le résultat ne dépend
// pas du nombre de fils ; la mémoire en plus est bornée (quelques parties
// par fil).
#pragma once

#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "part2.h"
#include "part2_decoupe.h"
#include "part2_fils.h"
#include "part2_tampon.h"

// Un candidat et ses choix tels qu'ils s'écrivent, largement (un fichier
// national en prend environ 450).
constexpr std::size_t OCTETS_PREVUS_PAR_CANDIDAT = 512;

// Les débuts des parties de la chaîne, trouvés par un fil qui la parcourt
// devant ceux qui mettent en forme : ce parcours d'un seul fil se fait pendant
// la mise en forme au lieu de la précéder.
struct Coupe {
    std::mutex verrou;
    std::condition_variable avance;
    std::vector<ListeCandidat> debuts;
    bool finie = false;  // la chaîne parcourue jusqu'au bout
};

inline void couper(Coupe& c, ListeCandidat l, const std::stop_token& arret) {
    std::size_t k = 0;
    for (ListeCandidat m = l; m; m = m->suivant, ++k)
        if (k % CANDIDATS_PAR_PARTIE == 0) {
            if (arret.stop_requested()) break;
            {
                std::lock_guard garde(c.verrou);
                c.debuts.push_back(m);
            }
            c.avance.notify_all();
        }
    {
        std::lock_guard garde(c.verrou);
        c.finie = true;
    }
    c.avance.notify_all();
}

// Les bornes des parties premiere à premiere + n - 1 (moins si la chaîne
// finit avant) : leurs débuts, puis la fin de la dernière (nullptr au bout
// de la chaîne). Vide s'il n'y a plus de partie.
inline std::vector<ListeCandidat> bornes(Coupe& c, std::size_t premiere, std::size_t n) {
    std::unique_lock garde(c.verrou);
    c.avance.wait(garde, [&] { return c.finie || c.debuts.size() > premiere + n; });
    std::vector<ListeCandidat> b;
    for (std::size_t i = premiere; i <= premiere + n && i < c.debuts.size(); ++i) b.push_back(c.debuts[i]);
    if (b.size() == n + 1 || b.empty()) return b;
    b.push_back(nullptr);
    return b;
}

// La chaîne de l à sa fin, coupée en parties mises en forme par ecrireUn
// (Tampon&, const MaillonCandidat*), nbFils parties à la fois ; chaque
// tournée de parties faites est donnée, dans l'ordre, à traiter(parties, n),
// qui rend false pour tout arrêter. Rend false si une tournée l'a fait ; ne
// fait rien et rend true si la chaîne est trop courte pour être partagée
// (alors seul lui-même, avec un seul fil). Une découpe connue de la chaîne
// qui commence en l (decoupe, si elle n'est pas nulle) évite de la parcourir.
template <class EcrireUn, class Traiter>
bool parTournees(ListeCandidat l, unsigned nbFils, EcrireUn ecrireUn, Traiter traiter, bool& partagee,
                 const Decoupe* decoupe = nullptr) {
    partagee = false;
    if (nbFils <= 1) return true;
    Coupe coupe;
    std::jthread coupeur;
    if (decoupe && !decoupe->debuts.empty() && decoupe->debuts.front() == l) {
        coupe.debuts = decoupe->debuts;
        coupe.finie = true;
    } else {
        try {
            coupeur = std::jthread([&](std::stop_token arret) { couper(coupe, l, arret); });
        } catch (const std::system_error&) {
            couper(coupe, l, {});
        }
    }
    // Deux jeux de parties, et leurs bornes : pendant que les fils mettent en
    // forme la tournée suivante dans l'un, celle-ci est traitée (écrite,
    // comparée) depuis l'autre.
    std::vector<ListeCandidat> bornesDe[2] = {bornes(coupe, 0, nbFils), {}};
    partagee = bornesDe[0].size() > 2;
    if (!partagee) return true;
    // Réservées ici, les parties sont prises sur la mémoire de ce fil : prises
    // dans chaque fil, elles resteraient dans sa réserve.
    std::vector<std::string> jeux[2] = {std::vector<std::string>(nbFils), std::vector<std::string>(nbFils)};
    for (auto& jeu : jeux)
        for (std::string& f : jeu) f.reserve(CANDIDATS_PAR_PARTIE * OCTETS_PREVUS_PAR_CANDIDAT);
    const auto taille = [&](std::size_t jeu) { return bornesDe[jeu].empty() ? 0 : bornesDe[jeu].size() - 1; };
    const auto mettreEnForme = [&](std::size_t jeu, std::size_t i) {
        std::string& faite = jeux[jeu][i];
        faite.clear();
        Tampon local(faite);
        for (ListeCandidat m = bornesDe[jeu][i]; m != bornesDe[jeu][i + 1]; m = m->suivant) ecrireUn(local, m);
        vider(local);
    };
    enParallele(taille(0), [&](std::size_t i) { mettreEnForme(0, i); });
    for (std::size_t premiere = 0, jeu = 0; taille(jeu) > 0; premiere += nbFils, jeu ^= 1) {
        const std::size_t autre = jeu ^ 1;
        bornesDe[autre] = bornes(coupe, premiere + nbFils, nbFils);
        const bool continuer = enParallelePendant(
            taille(autre), [&](std::size_t i) { mettreEnForme(autre, i); },
            [&] { return traiter(jeux[jeu], taille(jeu)); });
        if (!continuer) return false;
    }
    return true;
}

// ecrireUn pour chaque candidat de l à la fin de la chaîne, dans t.
template <class EcrireUn>
void ecrireChaine(Tampon& t, ListeCandidat l, unsigned nbFils, EcrireUn ecrireUn, const Decoupe* decoupe = nullptr) {
    bool partagee = false;
    parTournees(
        l, nbFils, ecrireUn,
        [&](const std::vector<std::string>& faites, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i) ajouter(t, faites[i]);
            return !t.erreur;
        },
        partagee, decoupe);
    if (!partagee)
        for (; l && !t.erreur; l = l->suivant) ecrireUn(t, l);
}
