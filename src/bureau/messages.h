// SPDX-License-Identifier: GPL-3.0-or-later
// Ce que dit le bureau (candidatures bureau) : son aide, ses comptes rendus,
// ses refus.
#pragma once

#include <string>

#include "commun/fichier_nomme.h"

namespace message::bureau {

// Ends on an empty line because the command table's lines come next and AIDE_FIN closes the text.
// The promise of a change redone on the reread file is kept by prendreLeFichier, which runs before
// the change is applied.
constexpr const char* AIDE_DEBUT =
    "La boucle de travail d'un bureau : une commande par ligne, chaque\n"
    "changement enregistré aussitôt, part2.don réservé le temps de\n"
    "l'enregistrer seulement (un autre programme qui l'a changé entre-temps :\n"
    "le changement est refait sur le fichier relu, ou refusé s'il ne vaut\n"
    "plus). Sans terminal, les commandes sont lues sur l'entrée standard ;\n"
    "« # » commence un commentaire ; un texte qui tient un blanc s'écrit entre\n"
    "guillemets (\"Génie civil\").\n"
    "\n";
// Après la ligne de chaque commande (commandes_du_bureau.cpp : la table).
constexpr const char* AIDE_FIN =
    "\n"
    "Les choix sont numérotés dans l'ordre du fichier (par département), 1, 2… ;\n"
    "le choix courant est celui que la session vient d'ajouter ou de changer.\n"
    "Chaque changement fait est dit sur une ligne de la sortie standard, le\n"
    "choix en entier (ville, département, codes) ; un changement qui ne change\n"
    "rien le dit, et rien n'est enregistré.\n"
    "\n"
    "Au terminal, un nom tapé seul est cherché ; ce qui manque à une commande\n"
    "est demandé, la valeur actuelle proposée ; Tab complète les noms, villes,\n"
    "départements et commandes ; supprimer et retirer se confirment. Ctrl-C\n"
    "abandonne la ligne (ou l'attente d'un fichier tenu), Ctrl-D ou quitter\n"
    "finit.\n";
// The numbers are plain text while session.cpp returns STATUT_ constants, so renumbering one means
// editing both. With 4 the change still counts: it joins s.faits and its report is written.
constexpr const char* CODES =
    "Codes de sortie :\n"
    "  0            chaque ligne faite\n"
    "  1            une ligne n'a pas pu l'être (son numéro et pourquoi sur la\n"
    "               sortie d'erreur) : rien n'est lu après elle, les\n"
    "               changements d'avant restent enregistrés\n"
    "  2            erreur dans les arguments\n"
    "  3            la sortie standard n'a pas pu être écrite en entier\n"
    "  4            un changement enregistré, mais le dossier non synchronisé\n"
    "  128+signal   arrêt demandé, après le compte rendu d'un changement en\n"
    "               cours d'enregistrement\n"
    "  255          le fichier ne peut être lu ou écrit\n";

constexpr const char* PAS_DE_COURANT = "aucun étudiant choisi (un numéro ou « trouver » d'abord)";
// Identity is number, surname and first name together, so a student renamed by another program
// counts as gone.
constexpr const char* COURANT_DISPARU = "l'étudiant n'est plus dans le fichier tel qu'il était";
// For example, a Designe with rang 1 and pareils 2 no longer settles anything once three students
// share that identity.
constexpr const char* COURANT_AMBIGU =
    "d'autres étudiants ont maintenant ce numéro, ce nom et ce prénom, ou n'y sont plus : rien ne dit lequel est "
    "le vôtre ; choisissez-le à nouveau";
// A refusal (Rendu::Refuse) gives the lock back and fails the line, whereas RienNeChange reports
// and returns 0.
constexpr const char* CHOIX_EN_DOUBLE = "l'étudiant a déjà ce choix";
// placeDuChoixCourant yields nothing both when no choice was set and when the remembered one has
// left the record. Places count from 1.
constexpr const char* PAS_DE_CHOIX_COURANT =
    "aucun choix courant (celui que la session vient d'ajouter ou de changer) : donnez sa place, K";
constexpr const char* GUILLEMET_OUVERT = "guillemet sans fin";
// A function, since the file name comes from a call; unlike the constants above, it carries its
// own newline.
inline std::string relu() { return fichierDeDonnees() + " a été changé par un autre : relu.\n"; }

}  // namespace message::bureau
