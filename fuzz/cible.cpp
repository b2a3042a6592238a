// SPDX-License-Identifier: GPL-3.0-or-later
#include "cible.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <vector>

#include "chargement_par_fils.h"
#include "fiches/chaines.h"
#include "part2.h"
#include "population/chargement.h"
#include "sauver.h"

namespace {

struct Charge {
    ListeCandidat l = nullptr;
    int nb = -1;
    std::string refus;
    Decoupe decoupe;
};

Charge charger(const char* octets, std::size_t taille) {
    // fmemopen veut au moins un octet de tampon, même pour un fichier vide.
    std::vector<char> copie(octets, octets + taille);
    copie.push_back('\0');
    Charge c;
    c.l = Chargementlistecandidat(fmemopen(copie.data(), taille, "r"), nullptr, c.nb, c.refus, &c.decoupe);
    return c;
}

std::string ecrit(ListeCandidat l, int nb) {
    char* octets = nullptr;
    std::size_t taille = 0;
    std::FILE* f = open_memstream(&octets, &taille);
    std::fprintf(f, "%d\n", nb);
    saveC(l, f);
    if (std::fclose(f) != 0) std::abort();
    std::string s(octets, taille);
    std::free(octets);
    return s;
}

// Les mêmes octets dans un vrai fichier (en mémoire), lus par trois fils :
// le chargement en parallèle doit rendre exactement ce que rend la lecture
// d'un bout à l'autre, refus compris.
std::string memeAvecTroisFils(const char* octets, std::size_t taille, const Charge& reference) {
    const int fd = memfd_create("part2.don", MFD_CLOEXEC);
    if (fd < 0) return "";
    for (std::size_t fait = 0; fait < taille;) {
        const ssize_t n = write(fd, octets + fait, taille - fait);
        if (n <= 0) return "";
        fait += static_cast<std::size_t>(n);
    }
    lseek(fd, 0, SEEK_SET);
    Charge c;
    c.l = chargerAvecFils(fdopen(fd, "r"), nullptr, c.nb, c.refus, 3, &c.decoupe);
    std::string manque;
    if (c.refus != reference.refus)
        manque = "refus différent avec trois fils : « " + c.refus + " » au lieu de « " + reference.refus + " »";
    else if (c.nb != reference.nb || ecrit(c.l, c.nb) != ecrit(reference.l, reference.nb))
        manque = "chaîne différente avec trois fils";
    else if (c.decoupe.commeEcrite != reference.decoupe.commeEcrite)
        manque = "fichier vu écrit comme la sauvegarde l'écrirait d'une seule façon, avec ou sans fils";
    libererCandidats(c.l);
    return manque;
}

long longueur(ListeCandidat l) {
    long n = 0;
    for (; l; l = l->suivant) ++n;
    return n;
}

}  // namespace

std::string verifierChargement(const std::uint8_t* octets, std::size_t taille) {
    Charge c = charger(reinterpret_cast<const char*>(octets), taille);
    // Lancer des fils coûte cher sous AddressSanitizer : une entrée sur huit,
    // toujours la même pour les mêmes octets, est aussi lue par trois fils.
    const std::string_view texte(reinterpret_cast<const char*>(octets), taille);
    const bool aussiEnParallele = std::hash<std::string_view>{}(texte) % 8 == 0;
    if (std::string parallele = aussiEnParallele ? memeAvecTroisFils(texte.data(), taille, c) : std::string();
        !parallele.empty()) {
        libererCandidats(c.l);
        return parallele;
    }
    if (!c.refus.empty()) {
        const bool nommeLaLigne = c.refus.rfind("part2.don, ligne ", 0) == 0;
        const bool rienGarde = c.l == nullptr && c.nb == -1;
        libererCandidats(c.l);
        if (!nommeLaLigne) return "refus sans numéro de ligne : " + c.refus;
        if (!rienGarde) return "refus qui garde une partie du fichier";
        return "";
    }
    std::string manque;
    if (longueur(c.l) != c.nb) manque = "nombre de candidats différent de celui annoncé";
    for (MaillonCandidat* m = c.l; m; m = m->suivant) {
        long choix = 0;
        for (MaillonChoix* x = m->candidat.choix; x; x = x->suivant) ++choix;
        if (choix != m->candidat.nbChoix) manque = "nombre de choix différent de celui annoncé";
    }
    const std::string premier = ecrit(c.l, c.nb);
    libererCandidats(c.l);
    // Vu au chargement sous la forme que la sauvegarde écrit : le fichier ne
    // sera pas réécrit, il faut donc qu'il le soit vraiment, octet pour octet,
    // de la première partie à la fin (l'en-tête est comparé à part).
    const std::size_t debut = c.decoupe.positions.empty() ? taille : static_cast<std::size_t>(c.decoupe.positions[0]);
    if (c.decoupe.commeEcrite && texte.substr(debut) != std::string_view(premier).substr(premier.find('\n') + 1))
        manque = "fichier vu écrit comme la sauvegarde l'écrirait, qui ne l'est pas";
    Charge relu = charger(premier.data(), premier.size());
    if (!relu.refus.empty())
        manque = "fichier écrit refusé à la relecture : " + relu.refus;
    else if (ecrit(relu.l, relu.nb) != premier)
        manque = "fichier écrit puis relu qui ne se réécrit pas à l'identique";
    else if (!relu.decoupe.commeEcrite)
        manque = "fichier écrit par le programme qui n'est pas vu écrit comme la sauvegarde l'écrirait";
    libererCandidats(relu.l);
    return manque;
}
