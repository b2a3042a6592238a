// SPDX-License-Identifier: GPL-3.0-or-later
// Les demandes d'arrêt (Ctrl-C, Ctrl-\, terminal fermé, SIGTERM et les autres
// de commun/signaux.h) au fil d'une exécution. Tant que la dernière réponse
// d'une opération n'est pas tapée, elles terminent l'exécution sur-le-champ,
// sans rien écrire. Dès qu'elle l'est, l'opération est due : un arrêt coupe
// l'affichage (la sortie est détournée vers /dev/null), le fichier est
// enregistré, puis l'exécution se termine par ce signal. Un signal ignoré au
// lancement (un travail en arrière-plan, nohup) le reste.
#pragma once

// Au lancement, avant toute question.
void preparerLesArrets();
// Dès la dernière réponse lue, avant de toucher à la population.
void operationDue();
// Après un arrêt, ce qui restait à afficher est parti dans /dev/null ; les
// messages de la sauvegarde retrouvent la vraie sortie.
void retrouverLaSortie();
// Le statut de fin de l'exécution : celui d'un arrêt demandé (par ce signal,
// que le shell lit comme 128 + signal) s'il y en a eu un et que rien n'a
// échoué, sinon statut.
int statutDeFin(int statut, int statutEchec);
