// SPDX-License-Identifier: GPL-3.0-or-later
// La population chargée du fichier de données : la chaîne des candidats,
// leur nombre annoncé, la découpe notée au chargement et le fichier ouvert
// d'où elle vient, ensemble. Seuls les choix des candidats changent (aucun
// candidat n'est ajouté, retiré ni déplacé) : la découpe reste vraie, et
// chaque changement passe par les fonctions d'ici, qui tiennent nbChoix à
// jour. Détruite, elle rend ses maillons, qui resservent au chargement
// suivant.
#pragma once

#include <string>
#include <vector>

#include "disque/fichier.h"
#include "part2.h"
#include "population/chargement.h"

struct Population : ChaineChargee {
    FichierDonnees fichier;
    // Les candidats dont un choix a changé depuis le chargement : eux seuls
    // peuvent s'écrire autrement que le fichier ne les tient (voir
    // Decoupe::commeEcrite).
    std::vector<const MaillonCandidat*> candidatsChanges;
};

// La population tient désormais la chaîne c (ses candidats, sa découpe, son
// empreinte) ; son fichier reste le sien. Le seul endroit où une chaîne
// chargée devient celle d'une population.
void prendreLaChaine(Population& p, ChaineChargee&& c);

// Trouve, ouvre, réserve et charge le fichier de données : Pret, ou
// pourquoi non (disque/fichier.h : Issue ; Refuse, son contenu ne se charge
// pas). Avec attendre, un fichier qu'une autre exécution tient est attendu
// (ouvrirFichierDonnees) plutôt que refusé.
Issue chargerPopulation(Population& p, const AvantDAttendre& attendre = {});

// Les changements d'un candidat m de la population p : chacun note m parmi
// ses candidats changés.
// Un choix de plus, en tête de la chaîne du candidat.
void ajouterChoix(Population& p, MaillonCandidat& m, const Choix& c);
// Le choix trouvé (un de ceux de m) prend la ville et le département de c,
// et ses codes.
void modifierChoix(Population& p, MaillonCandidat& m, MaillonChoix& trouve, const Choix& c);
// Le premier choix de ce département, s'il y en a un ; false sinon.
bool supprimerChoix(Population& p, MaillonCandidat& m, const char* departement);
// Ce choix-là (un de ceux de m), désigné par sa place ; false s'il n'en est pas.
bool supprimerCeChoix(Population& p, MaillonCandidat& m, const MaillonChoix* lequel);
