// SPDX-License-Identifier: GPL-3.0-or-later
// Les formes courantes des lignes du fichier, lues vite : ce que seuls les
// lecteurs des fiches (lignes_de_fiche.cpp) appellent, avant le chemin
// général de lignes.h.
#pragma once

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <bit>
#include <cstdint>
#include <cstring>

#include "lignes/lignes.h"
#include "part2.h"

// Mesuré : docs/journal-des-mesures.md, « Astuce : formes rapides des lignes courantes ».
// Les formes courantes d'une ligne, lues d'un seul passage sur le tampon, sans
// chercher d'abord la fin de ligne : c'est l'essentiel du coût d'un gros
// fichier. Une ligne qui n'a pas exactement cette forme, ou qui n'est pas
// entière dans le tampon, n'est pas consommée (false) : le chemin général la
// lit, et c'est lui qui dit ce qui ne va pas.

// Un entier de 1 à 9 chiffres, précédé d'un signe moins si negatifPermis,
// puis \n ; octet par octet. C'est la voie de toute architecture sans SSE2,
// et ici celle du bord du tampon et des nombres de neuf chiffres.
inline bool lireEntierOctetParOctet(LecteurLignes& r, std::int32_t& v, bool negatifPermis) {
    const char* p = r.tampon.get() + r.debut;
    const char* fin = r.tampon.get() + r.fin;
    const bool negatif = negatifPermis && p < fin && *p == '-';
    p += negatif;
    const char* chiffres = p;
    std::int32_t n = 0;
    while (p < fin && p - chiffres < 9 && static_cast<unsigned>(*p - '0') < 10) n = n * 10 + (*p++ - '0');
    if (p == chiffres || p == fin || *p != '\n') return false;
    v = negatif ? -n : n;
    r.debut = static_cast<std::size_t>(p + 1 - r.tampon.get());
    ++r.numero;
    return true;
}

// Un texte de 0 à 19 octets sans zéro ni retour chariot puis \n, copié dans
// champ complété de zéros ; si mot, de 1 à 19 octets au-dessus du blanc ;
// octet par octet, la voie de toute architecture sans SSE2, et ici celle du
// bord du tampon.
inline bool lireTexteOctetParOctet(LecteurLignes& r, char (&champ)[TAILLE_TEXTE], bool mot) {
    const char* debut = r.tampon.get() + r.debut;
    const std::size_t reste = r.fin - r.debut;
    std::size_t n = 0;
    // TAILLE_TEXTE octets sans fin de ligne : trop long, ou la fin du tampon.
    const std::size_t max = reste < TAILLE_TEXTE ? reste : TAILLE_TEXTE;
    if (mot)
        while (n<max&& static_cast<unsigned char>(debut[n])> ' ') ++n;
    else
        while (n < max && debut[n] != '\n' && debut[n] != '\r' && debut[n] != '\0') ++n;
    if (n == max || debut[n] != '\n' || (mot && n == 0)) return false;
    std::memset(champ, 0, TAILLE_TEXTE);
    std::memcpy(champ, debut, n);
    r.debut += n + 1;
    ++r.numero;
    return true;
}

#ifdef __SSE2__
// Ce que la voie par seize octets a décidé : AVoirOctetParOctet, trop près de
// la fin du tampon, ou une forme qu'elle laisse à l'autre voie.
enum class Forme { Lue, Refusee, AVoirOctetParOctet };

// Seize octets regardés d'un coup : le nombre de chiffres d'après le premier
// octet qui n'en est pas un, puis jusqu'à huit chiffres convertis ensemble,
// sans boucle dont la fin change d'une ligne à l'autre. Neuf chiffres passent
// par la voie octet par octet.
// Mesuré : docs/journal-des-mesures.md, « Les lignes courantes regardées seize octets à la fois ».
inline Forme lireEntierParSeize(LecteurLignes& r, std::int32_t& v, bool negatifPermis) {
    const char* p = r.tampon.get() + r.debut;
    const char* fin = r.tampon.get() + r.fin;
    const bool negatif = negatifPermis && p < fin && *p == '-';
    p += negatif;
    if (fin - p < 16) return Forme::AVoirOctetParOctet;
    const __m128i octets = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i chiffre = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(octets, _mm_set1_epi8('0')), octets),
                                          _mm_cmpeq_epi8(_mm_min_epu8(octets, _mm_set1_epi8('9')), octets));
    const auto nb = static_cast<std::size_t>(std::countr_zero(~static_cast<std::uint32_t>(_mm_movemask_epi8(chiffre))));
    if (nb == 0 || nb > 9 || p[nb] != '\n') return Forme::Refusee;
    if (nb > 8) return Forme::AVoirOctetParOctet;
    std::uint64_t huit;
    std::memcpy(&huit, p, sizeof huit);
    // Le premier chiffre est l'octet de poids faible : les chiffres repoussés
    // vers le haut (des zéros en tête devant eux), puis sommés deux à deux,
    // quatre à quatre, huit à huit.
    huit = (huit & 0x0F0F0F0F0F0F0F0FULL) << (8 * (8 - nb));
    huit = (huit * 10 + (huit >> 8)) & 0x00FF00FF00FF00FFULL;
    huit = (huit * 100 + (huit >> 16)) & 0x0000FFFF0000FFFFULL;
    huit = (huit * 10000 + (huit >> 32)) & 0xFFFFFFFFULL;
    const auto n = static_cast<std::int32_t>(huit);
    v = negatif ? -n : n;
    r.debut = static_cast<std::size_t>(p + nb + 1 - r.tampon.get());
    ++r.numero;
    return Forme::Lue;
}

// Trente-deux octets regardés d'un coup : la fin du texte est le premier
// octet qui l'arrête, et le champ reçoit ses octets et des zéros, sans boucle
// dont la fin change d'une ligne à l'autre.
// Mesuré : docs/journal-des-mesures.md, « Les lignes courantes regardées seize octets à la fois ».
inline Forme lireTexteParTrenteDeux(LecteurLignes& r, char (&champ)[TAILLE_TEXTE], bool mot) {
    static_assert(TAILLE_TEXTE == 20);
    const char* debut = r.tampon.get() + r.debut;
    if (r.fin - r.debut < 32) return Forme::AVoirOctetParOctet;
    const __m128i moities[2] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(debut)),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(debut + 16))};
    std::uint32_t arrets = 0;
    for (int i = 0; i < 2; ++i) {
        const __m128i v = moities[i];
        // Un mot s'arrête à tout octet jusqu'au blanc, un texte à \n, \r et zéro.
        const __m128i arret = mot ? _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(' ')), _mm_set1_epi8(' '))
                                  : _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                                                              _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))),
                                                 _mm_cmpeq_epi8(v, _mm_setzero_si128()));
        arrets |= static_cast<std::uint32_t>(_mm_movemask_epi8(arret)) << (16 * i);
    }
    const auto n = static_cast<std::size_t>(std::countr_zero(arrets));
    if (n >= TAILLE_TEXTE || debut[n] != '\n' || (mot && n == 0)) return Forme::Refusee;
    // Les octets du texte gardés, ceux d'après mis à zéro.
    const __m128i longueur = _mm_set1_epi8(static_cast<char>(n));
    const __m128i places = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i seize = _mm_set1_epi8(16);
    const __m128i avant = _mm_and_si128(moities[0], _mm_cmpgt_epi8(longueur, places));
    const __m128i apres = _mm_and_si128(moities[1], _mm_cmpgt_epi8(longueur, _mm_add_epi8(places, seize)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(champ), avant);
    const auto finDuChamp = static_cast<std::int32_t>(_mm_cvtsi128_si32(apres));
    std::memcpy(champ + 16, &finDuChamp, sizeof finDuChamp);
    r.debut += n + 1;
    ++r.numero;
    return Forme::Lue;
}
#endif

// Le même entier, par seize octets là où le tampon le permet.
inline bool lireEntierSimple(LecteurLignes& r, std::int32_t& v, bool negatifPermis) {
#ifdef __SSE2__
    if (const Forme f = lireEntierParSeize(r, v, negatifPermis); f != Forme::AVoirOctetParOctet) return f == Forme::Lue;
#endif
    return lireEntierOctetParOctet(r, v, negatifPermis);
}

// Le même texte, par trente-deux octets là où le tampon le permet.
inline bool lireTexteSimple(LecteurLignes& r, char (&champ)[TAILLE_TEXTE], bool mot) {
#ifdef __SSE2__
    if (const Forme f = lireTexteParTrenteDeux(r, champ, mot); f != Forme::AVoirOctetParOctet) return f == Forme::Lue;
#endif
    return lireTexteOctetParOctet(r, champ, mot);
}
