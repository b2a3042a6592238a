// SPDX-License-Identifier: GPL-3.0-or-later
// Le programme au terminal, mesuré de l'extérieur par un pseudo-terminal :
// le temps jusqu'au menu, puis celui qu'un Tab attend à la question du nom.
#pragma once

#include <string>

struct TempsAuTerminal {
    double menu;        // du lancement au menu à l'écran
    double premierTab;  // du premier Tab à la réponse de readline
    double tabSuivant;  // d'un deuxième Tab (la liste des noms proposés) à sa réponse
};

// Lance programme dans dossier (où part2.don est prêt), attend le menu, puis
// attendAuMenu secondes (le temps de le lire) avant de répondre ; tape
// debutDuNom à la question du nom, puis Tab deux fois. L'exécution est
// ensuite arrêtée : rien n'est écrit.
TempsAuTerminal mesurerAuTerminal(const char* programme, const std::string& dossier, const std::string& debutDuNom,
                                  double attenteAuMenu);

struct TempsDuBureau {
    double invite;     // du lancement de « candidatures bureau » à sa première invite
    double parNumero;  // un numéro tapé, jusqu'à la fiche, le fichier lu
    double parNom;     // un nom et un prénom tapés, jusqu'à la fiche ou la liste
};

// Lance « programme bureau » dans dossier, attend l'invite, puis (la lecture
// finie : « aide » a répondu) tape numero et attend sa fiche, puis nom et
// prénom. L'exécution est ensuite arrêtée : rien n'est écrit.
TempsDuBureau mesurerLeBureau(const char* programme, const std::string& dossier, const std::string& numero,
                              const std::string& nomEtPrenom);
