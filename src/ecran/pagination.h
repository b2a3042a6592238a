// SPDX-License-Identifier: GPL-3.0-or-later
// Au terminal, un long affichage passe par le pager de l'utilisateur : $PAGER,
// sinon celui du système, sinon less (ou more), comme le font les outils en
// ligne de commande habituels. Ce qui tient dans l'écran s'affiche simplement. Pendant que le
// pager tourne, Ctrl-C et Ctrl-\ sont à lui : le programme les ignore.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "commun/affichable.h"

// Combien de lignes de l'écran prend ce qui y est écrit, écrit en plusieurs
// fois : une par fin de ligne, et une de plus chaque fois qu'une ligne
// dépasse la largeur, chaque caractère compté de sa largeur à l'écran (deux
// colonnes pour un idéogramme, aucune pour un accent combinant, un octet qui
// n'est pas de l'UTF-8 une) ; un caractère qui ne tient plus passe en entier
// à la ligne suivante.
struct LignesALEcran {
    int largeur = 80;
    int lignes = 0, colonne = 0;
    void compter(const char* octets, std::size_t taille);

   private:
    // Le caractère UTF-8 en cours, d'un appel à l'autre : ses bits lus, et
    // combien d'octets de suite il attend encore.
    char32_t point = 0;
    int suites = 0;
    void avancer(int colonnes);
};

class SortiePaginee {
   public:
    SortiePaginee();
    ~SortiePaginee();
    SortiePaginee(const SortiePaginee&) = delete;
    SortiePaginee& operator=(const SortiePaginee&) = delete;

    // Où écrire l'affichage : ce qui est écrit est gardé tant qu'il tient dans
    // l'écran, puis le pager est lancé et reçoit tout. Quand l'utilisateur a
    // quitté le pager, l'écriture échoue (EPIPE) : la suite n'irait nulle part.
    std::FILE* flux() { return flux_ ? flux_ : stdout; }

    // Affiche ce qui a été gardé (par court, s'il est donné), ou ferme le
    // pager et attend que l'utilisateur l'ait quitté. true si le pager a servi.
    bool fermer(void (*court)(const std::string&) = nullptr);

   private:
    static ssize_t ecrire(void* moi, const char* octets, std::size_t taille);
    // Ce qui est écrit, une fois rendu affichable : false si l'écran ou le
    // pager ne le prend plus (errno dit pourquoi).
    bool montrer(std::string_view texte);
    bool lancerLePager();

    std::FILE* flux_ = nullptr;
    Neutralisation affichable_;  // ce qui est écrit, sans les contrôles du fichier
    std::string garde;           // ce qui tient encore dans l'écran
    LignesALEcran ecran;
    int hauteur = 24;
    int tube = -1;  // vers le pager, une fois lancé
    pid_t pager = -1;
    bool direct = false;  // pas de pager : tout va à la sortie standard
    struct sigaction interruption {
    }, abandon{};
};
