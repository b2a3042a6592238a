// SPDX-License-Identifier: GPL-3.0-or-later
// Les statuts de sortie du programme, tous ici. Une même valeur dit, selon
// la commande, ce qui n'a pas pu être fait jusqu'au bout ; l'aide de chaque
// commande les dit (commun/messages.h), et un essai vérifie que l'aide et le
// manuel de chacune tiennent ceux qu'elle peut rendre.
#pragma once

enum Statut : int {
    STATUT_FAIT = 0,
    // chercher, exporter, statistiques : personne de trouvé ou de retenu.
    STATUT_PERSONNE = 1,
    // Le dialogue : le fichier est enregistré, l'affichage incomplet.
    STATUT_AFFICHAGE_INCOMPLET = 1,
    // Le bureau : une ligne n'a pas pu être faite.
    STATUT_LIGNE_REFUSEE = 1,
    STATUT_ARGUMENTS = 2,
    // La sortie standard (ou le classeur) n'a pas pu être écrite en entier.
    STATUT_SORTIE_INCOMPLETE = 3,
    // Le fichier est enregistré, mais son dossier n'a pas pu être synchronisé.
    STATUT_DOSSIER_NON_SYNCHRONISE = 4,
    // Ce qui était demandé n'a pas été fait : le fichier absent, illisible,
    // refusé, occupé, ou qui n'a pu être écrit.
    STATUT_ECHEC = 255,
};
