// SPDX-License-Identifier: GPL-3.0-or-later
// La session du bureau (bureau_session.cpp), que le bureau sans terminal
// (bureau.cpp) et au terminal (bureau_terminal.cpp) mènent.
#pragma once

#include <string>
#include <vector>

#include "bureau/session.h"
#include "commun/statuts.h"

// candidatures bureau : la session, au terminal ou non, le fichier attendu
// attente secondes (30 sans elle) quand une autre exécution le tient. Son
// statut de sortie.
int menerLeBureau(const std::string* attente);

// L'aide du bureau : son début et sa fin (bureau/messages.h), et entre eux
// une ligne par commande de sa table, faite de la table.
const std::string& aideDuBureau();

// La session au terminal (qui lit sa vue) : son statut de sortie.
int bureauAuTerminal(Session& s);
