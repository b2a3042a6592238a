// SPDX-License-Identifier: GPL-3.0-or-later
// Ce que le chargement doit tenir pour n'importe quels octets : soit un refus
// qui nomme une ligne, sans rien garder de ce qui a été lu ; soit une chaîne
// qui, écrite puis relue, redonne exactement ce qui a été écrit ; et, lus
// par plusieurs fils, les mêmes octets donnent exactement le même résultat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Rend le manquement constaté, vide si tout est tenu.
std::string verifierChargement(const std::uint8_t* octets, std::size_t taille);
