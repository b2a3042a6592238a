// SPDX-License-Identifier: GPL-3.0-or-later
// candidatures bureau, tel que la table des commandes le lance : la boucle
// elle-même est dans bureau/.
#include "bureau/bureau.h"
#include "commandes/commandes.h"

int bureau(const LigneDeCommande& ligne) { return menerLeBureau(derniereValeur(ligne, "--attente")); }
