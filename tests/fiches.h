// SPDX-License-Identifier: GPL-3.0-or-later
// Fiches et chaînes de test, et capture de ce qu'une fonction écrit dans un flux.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ecran/affichage.h"
#include "fiches/chaines.h"
#include "part2.h"
#include "population/chargement.h"
#include "vitesse/tri.h"

// Chaque occurrence de de remplacée par par.
inline std::string remplacerTout(std::string s, const std::string& de, const std::string& par) {
    for (std::size_t i = 0; (i = s.find(de, i)) != std::string::npos; i += par.size()) s.replace(i, de.size(), par);
    return s;
}

// La première occurrence de de, qui doit y être, remplacée par par.
inline std::string remplacerUne(std::string s, const std::string& de, const std::string& par) {
    const std::size_t i = s.find(de);
    EXPECT_NE(i, std::string::npos) << de;
    return i == std::string::npos ? s : s.replace(i, de.size(), par);
}

inline Candidat candidat(const char* nom, int numero, const char* prenom = "Prénom") {
    Candidat c{};
    copierTexte(c.nom, nom);
    copierTexte(c.prenom, prenom);
    c.numero = numero;
    return c;
}

inline Choix choix(const char* ville, const char* departement, int code1 = 0, int code2 = 0) {
    Choix c{};
    copierTexte(c.ville, ville);
    copierTexte(c.departement, departement);
    c.code1 = code1;
    c.code2 = code2;
    return c;
}

// « nom#numero » de chaque candidat, dans l'ordre de la chaîne.
inline std::string ordre(ListeCandidat l) {
    std::string s;
    for (; l; l = l->suivant)
        s += (s.empty() ? "" : " ") + std::string(l->candidat.nom) + "#" + std::to_string(l->candidat.numero);
    return s;
}

// « ville/departement#code1 » de chaque choix, dans l'ordre de la chaîne.
inline std::string ordre(ListeChoix l) {
    std::string s;
    for (; l; l = l->suivant)
        s += (s.empty() ? "" : " ") + std::string(l->choix.ville) + "/" + l->choix.departement + "#" +
             std::to_string(l->choix.code1);
    return s;
}

template <class Ecrire>
std::string capture(Ecrire ecrire) {
    char* octets = nullptr;
    std::size_t taille = 0;
    std::FILE* f = open_memstream(&octets, &taille);
    ecrire(f);
    EXPECT_EQ(std::fclose(f), 0);
    std::string s(octets, taille);
    std::free(octets);
    return s;
}
