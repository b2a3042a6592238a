// SPDX-License-Identifier: GPL-3.0-or-later
// Au terminal, un long affichage passe par le pager de l'utilisateur : $PAGER,
// sinon less (ou more), comme le font les outils en ligne de commande
// habituels. Ce qui tient dans l'écran s'affiche simplement. Pendant que le
// pager tourne, Ctrl-C et Ctrl-\ sont à lui : le programme les ignore.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdio>
#include <string>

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
    bool lancerLePager();
    void compter(const char* octets, std::size_t taille);

    std::FILE* flux_ = nullptr;
    std::string garde;  // ce qui tient encore dans l'écran
    int lignes = 0, colonne = 0, hauteur = 24, largeur = 80;
    int tube = -1;  // vers le pager, une fois lancé
    pid_t pager = -1;
    bool direct = false;  // pas de pager : tout va à la sortie standard
    struct sigaction interruption {
    }, abandon{};
};
