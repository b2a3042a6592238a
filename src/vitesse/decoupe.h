// SPDX-License-Identifier: GPL-3.0-or-later
// Où couper une longue chaîne de candidats pour la mettre en forme par
// plusieurs fils.
//
// Les mots du partage, un par notion, que tous les fichiers suivent :
// - partie : au plus CANDIDATS_PAR_PARTIE candidats qui se suivent dans la
//   chaîne ; la découpe donne le début de chacune (Parties : ces débuts) ;
// - petite partie : de même, CANDIDATS_PAR_PETITE_PARTIE candidats ;
// - morceau : une plage d'octets du fichier, lue par un fil au chargement ;
// - tournée : autant de parties mises en forme à la fois que de fils ;
// - jeu : les parties mises en forme d'une tournée (deux jeux : l'un est
//   écrit pendant que l'autre se remplit) ;
// - part : ce que l'équipe de fils donne à faire à l'un d'eux ; lot : les
//   parts d'un même travail donné à l'équipe (vitesse/fils.*) ;
// - tronçon : une plage du tableau des clés du tri, triée par un fil ;
//   tranche : une plage de la fusion de tous les tronçons, reliée par un fil
//   (vitesse/tri.cpp) ;
// - fournée : des maillons rendus, passés d'un fil à l'autre par la réserve
//   commune (vitesse/maillons.cpp) ;
// - bloc : des octets pris ou déplacés d'un coup (un bloc de maillons, un
//   bloc lu, un bloc écrit).
//
// Sans découpe, un fil doit parcourir toute la chaîne pour trouver les
// débuts des parties, un défaut de cache par maillon quand le tri l'a
// éparpillée en mémoire ; le chargement, lui, les connaît sans rien
// parcourir de plus (les morceaux lus par chaque fil, le tableau du tri).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <vector>

#include "part2.h"

// Assez de candidats par partie pour que le fil en vaille la peine.
constexpr std::size_t CANDIDATS_PAR_PARTIE = 8192;
// Les petites parties de qui met en forme beaucoup plus d'octets par
// candidat (l'export : une ligne par choix), pour que chaque partie en cours
// tienne moins de mémoire.
constexpr std::size_t CANDIDATS_PAR_PETITE_PARTIE = CANDIDATS_PAR_PARTIE / 16;

// Les débuts des parties de la chaîne, dans l'ordre, le premier étant sa
// tête ; des parties d'au plus CANDIDATS_PAR_PARTIE candidats. Vaut tant
// qu'aucun candidat n'est ajouté, retiré ni déplacé dans la chaîne (changer
// les choix d'un candidat n'y touche pas) ; vide si elle n'est pas connue.
struct Decoupe {
    std::vector<ListeCandidat> debuts;
    // Quand la chaîne est celle du fichier chargé, dans l'ordre du fichier :
    // où commence chaque partie dans ce fichier (sinon vide). Comparer le
    // fichier à ce qui le réécrirait se fait alors par toutes les parties à
    // la fois, chacune à sa place.
    std::vector<off_t> positions;
    // Le rang dans la chaîne de chaque début de partie (0 pour la première),
    // quand le chargement l'a noté (sinon vide) : la dernière partie de chaque
    // morceau lu a moins de CANDIDATS_PAR_PARTIE candidats, et qui prend une
    // clé par candidat sait ainsi où ranger celles de chaque partie sans les
    // compter d'abord.
    std::vector<std::size_t> rangs;
    // Un candidat sur CANDIDATS_PAR_PETITE_PARTIE dans chaque partie, en
    // commençant par son début, quand le chargement les a notés (sinon
    // vide) : des parties plus petites sans parcourir la chaîne.
    std::vector<ListeCandidat> debutsDesPetitesParties;
    // Le chargement a vu chaque ligne de chaque partie écrite dans le fichier
    // octet pour octet comme la sauvegarde l'écrirait, de la première partie
    // à la fin du fichier : le fichier tient déjà ce que la sauvegarde y
    // mettrait, sauf peut-être pour les candidats changés depuis (voir
    // Population::candidatsChanges), sans qu'il faille le mettre en forme
    // pour le voir.
    bool commeEcrite = false;
};
