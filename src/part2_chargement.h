// Le chargement, un fil ou plusieurs : le résultat est le même, octet pour
// octet, quel que soit le nombre de fils.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

#include "part2.h"

// Chargementlistecandidat avec nbFils fils (1 : d'un bout à l'autre).
ListeCandidat chargerAvecFils(std::FILE* flux, ListeCandidat l, int& nbCandidats, std::string& refus,
                              unsigned nbFils);
