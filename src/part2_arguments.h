// La ligne de commande : le programme n'a ni option ni configuration ; un
// argument demande l'aide ou la version, ou c'est une erreur. Dans aucun cas
// le fichier n'est ouvert.
#pragma once

// Le statut de sortie, ou -1 s'il n'y a pas d'argument (le dialogue commence).
int traiterArguments(int argc, char** argv);
