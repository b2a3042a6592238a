// SPDX-License-Identifier: GPL-3.0-or-later
// Lecture du fichier de données ligne à ligne, par grands blocs : un fichier
// d'un million de candidats compte près de vingt millions de lignes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "commun/textes.h"
#include "lignes/empreinte.h"
#include "part2.h"

// Aucune ligne valide n'approche cette longueur ; une ligne plus longue est
// refusée dès qu'on la voit, sans être gardée en mémoire (un fichier d'un
// seul bloc sans fin de ligne, un périphérique déguisé).
constexpr std::size_t LONGUEUR_MAX_LIGNE = 4096;

struct LecteurLignes {
    std::FILE* flux = nullptr;
    int fd = -1;   // sans flux : le fichier, lu par pread depuis lu
    off_t lu = 0;  // la position dans le fichier de ce qui suit le tampon
    // Non initialisé : chaque fil de lecture touche ses pages en y lisant.
    std::unique_ptr<char[]> tampon;
    std::size_t capacite = 0;
    std::size_t debut = 0;
    std::size_t fin = 0;
    bool finFlux = false;
    int erreur = 0;           // errno d'une lecture qui a échoué, 0 sinon
    bool tropLongue = false;  // la ligne numero dépasse LONGUEUR_MAX_LIGNE
    long numero = 0;          // numéro de la dernière ligne rendue, à partir de 1
    // La dernière ligne rendue par lireLigne finissait par un \n seul, comme
    // le programme les écrit (ni \r\n, ni la fin du fichier).
    bool finDeLigneSimple = false;
    // S'il n'est pas nul, reçoit chaque octet consommé, au moment où le
    // tampon le laisse (remplir, empreinteJusquIci) : tampon[0, hache) y est.
    EmpreinteEnCours* empreinte = nullptr;
    std::size_t hache = 0;
};

// Les blocs lus d'un coup ; qui ne lit que quelques lignes en prend de
// petits, pas moins de deux lignes des plus longues.
constexpr std::size_t TAILLE_LECTURE = 1 << 17;
constexpr std::size_t TAILLE_LECTURE_COURTE = 1 << 14;
static_assert(TAILLE_LECTURE_COURTE > 2 * LONGUEUR_MAX_LIGNE);

LecteurLignes lecteurSur(std::FILE* flux);
// Un lecteur sur le fichier fd à partir de l'octet depuis, sans toucher à la
// position du fichier : plusieurs lecteurs peuvent en lire chacun une partie.
LecteurLignes lecteurSurPlage(int fd, off_t depuis, std::size_t blocs = TAILLE_LECTURE);
// De même, dans un tampon de capacite octets déjà pris.
LecteurLignes lecteurDansLeTampon(int fd, off_t depuis, std::unique_ptr<char[]> tampon,
                                  std::size_t capacite = TAILLE_LECTURE);

// La position dans le fichier du début de la prochaine ligne.
inline off_t positionDansLeFichier(const LecteurLignes& r) { return r.lu - static_cast<off_t>(r.fin - r.debut); }

// Ce qui a été consommé jusqu'ici, ajouté à l'empreinte du lecteur.
void empreinteJusquIci(LecteurLignes& r);

// Une marque d'ordre des octets UTF-8 en tête du fichier, que certains
// éditeurs écrivent, n'est pas du texte : elle est passée.
void sauterMarqueDOrdre(LecteurLignes& r);

inline std::string_view sansRetourChariot(std::string_view s) {
    if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
    return s;
}

// Le cas d'une ligne qui n'est pas entière dans le tampon : il faut le
// remplir, ou c'est la fin du fichier.
bool lireLigneAuBordDuTampon(LecteurLignes& r, std::string_view& ligne);

// La ligne suivante, sans sa fin de ligne (\n ou \r\n ; la dernière ligne
// peut ne pas en avoir). false à la fin du fichier, après une erreur de
// lecture (erreur est alors posé) ou devant une ligne trop longue
// (tropLongue) : une ligne amputée n'est jamais rendue. Appelée pour chacune
// des millions de lignes d'un gros fichier : le cas courant est ici, en ligne.
inline bool lireLigne(LecteurLignes& r, std::string_view& ligne) {
    const char* debut = r.tampon.get() + r.debut;
    if (const void* nl = std::memchr(debut, '\n', r.fin - r.debut)) {
        const std::size_t longueur = static_cast<std::size_t>(static_cast<const char*>(nl) - debut);
        if (longueur > LONGUEUR_MAX_LIGNE) return lireLigneAuBordDuTampon(r, ligne);
        ligne = sansRetourChariot(std::string_view(debut, longueur));
        r.finDeLigneSimple = ligne.size() == longueur;
        r.debut += longueur + 1;
        ++r.numero;
        return true;
    }
    return lireLigneAuBordDuTampon(r, ligne);
}
