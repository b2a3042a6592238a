// SPDX-License-Identifier: GPL-3.0-or-later
// Le mode terminal : quand une personne répond au terminal, ses réponses se
// tapent avec l'édition de ligne de GNU readline (flèches, Ctrl-A/E/W/U,
// ~/.inputrc), un texte entre guillemets est une seule réponse, blancs
// compris. Les questions et les messages restent ceux du dialogue, octet pour
// octet. Ailleurs (tubes, fichiers, --simple, TERM=dumb), rien de tout cela :
// ni readline, ni locale, ni séquence d'échappement.
#pragma once

// L'entrée et la sortie standard sont des terminaux, et TERM n'est pas dumb.
bool auTerminal();
// Passe les réponses par readline ; false si le flux n'a pu être fait (le
// dialogue reste alors celui des scripts).
bool passerAuTerminal();
