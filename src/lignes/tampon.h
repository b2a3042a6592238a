// SPDX-License-Identifier: GPL-3.0-or-later
// Sortie mise en forme par blocs : l'écriture du fichier et l'affichage d'un
// million de candidats passent par ici, un appel à fwrite par bloc de 64 Kio
// plutôt qu'un printf par valeur.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "lignes/champs.h"
#include "lignes/nombres.h"
#include "part2.h"

// Un tampon se vide dans son flux quand il est plein et, à la fin, par
// vider(). La première écriture qui échoue est retenue dans erreur (son
// errno) : qui met en forme une longue suite peut s'arrêter là, et qui
// écrit un fichier sait pourquoi il n'a pas pu.
// Au lieu d'être écrits, les octets peuvent être comparés à ceux d'un
// fichier ouvert, de son début à sa fin : c'est ainsi qu'on sait qu'une
// réécriture ne changerait rien.
struct Comparaison {
    int fd;
    off_t position = 0;
    bool egal = true;
};

struct Tampon {
    explicit Tampon(std::FILE* f) : flux(f) {}
    explicit Tampon(Comparaison& c) : flux(nullptr), comparaison(&c) {}
    explicit Tampon(std::string& m) : flux(nullptr), memoire(&m) {}
    // Écrit directement dans le fichier ouvert fd, par write.
    static Tampon surDescripteur(int fd) {
        Tampon t(static_cast<std::FILE*>(nullptr));
        t.descripteur = fd;
        return t;
    }
    std::FILE* flux;
    Comparaison* comparaison = nullptr;
    std::string* memoire = nullptr;  // ou les octets s'ajoutent à une chaîne
    int descripteur = -1;
    std::size_t n = 0;
    int erreur = 0;
    char octets[1 << 16];
};

// Compare les octets à ceux du fichier, à partir de c.position (ou les compte
// seulement, sans fichier : c.fd < 0). Une différence arrête la mise en forme
// comme une écriture ratée : la suite ne sert plus à rien.
bool comparerOctets(Comparaison& c, const char* octets, std::size_t taille);
// Tous les octets écrits dans fd ; 0 ou l'errno de l'échec.
int ecrireDansDescripteur(int fd, const char* octets, std::size_t taille);

inline void ecrireOctets(Tampon& t, const char* octets, std::size_t taille) {
    if (t.memoire) {
        t.memoire->append(octets, taille);
        return;
    }
    if (t.comparaison) {
        if (!comparerOctets(*t.comparaison, octets, taille) && !t.erreur) t.erreur = ECANCELED;
        return;
    }
    if (t.descripteur >= 0) {
        if (const int e = ecrireDansDescripteur(t.descripteur, octets, taille); e && !t.erreur) t.erreur = e;
        return;
    }
    if (fwrite_unlocked(octets, 1, taille, t.flux) != taille && !t.erreur) t.erreur = errno ? errno : EIO;
}

inline void vider(Tampon& t) {
    if (t.n > 0) {
        ecrireOctets(t, t.octets, t.n);
        t.n = 0;
    }
}

inline void reserver(Tampon& t, std::size_t taille) {
    if (sizeof t.octets - t.n < taille) vider(t);
}

inline void ajouter(Tampon& t, std::string_view s) {
    if (sizeof t.octets - t.n < s.size()) {
        vider(t);
        if (s.size() > sizeof t.octets) {
            ecrireOctets(t, s.data(), s.size());
            return;
        }
    }
    std::memcpy(t.octets + t.n, s.data(), s.size());
    t.n += s.size();
}

inline void ajouter(Tampon& t, char c) {
    if (t.n == sizeof t.octets) vider(t);
    t.octets[t.n++] = c;
}

// La longueur d'un champ de texte, jusqu'à son zéro final (20 au plus).
inline std::size_t longueurTexte(const char (&texte)[TAILLE_TEXTE]) { return strnlen(texte, TAILLE_TEXTE); }

// Un champ de texte : les octets jusqu'au zéro final. Le champ est copié
// entier, d'un bloc de taille fixe ; seuls ses octets de texte comptent.
inline void ajouterTexte(Tampon& t, const char (&texte)[TAILLE_TEXTE]) {
    reserver(t, TAILLE_TEXTE);
    std::memcpy(t.octets + t.n, texte, TAILLE_TEXTE);
    t.n += longueurTexte(texte);
}

inline void ajouterEntier(Tampon& t, std::int32_t v) {
    reserver(t, PLACE_VALEUR);
    t.n = static_cast<std::size_t>(std::to_chars(t.octets + t.n, t.octets + sizeof t.octets, v).ptr - t.octets);
}

// Deux décimales de la valeur exacte du float, point décimal quelle que soit
// la langue : ce que donnerait printf("%.2f") dans la locale C.
inline void ajouterNote(Tampon& t, float v) {
    reserver(t, PLACE_VALEUR);
    t.n = static_cast<std::size_t>(ecrireNote(t.octets + t.n, t.octets + sizeof t.octets, v) - t.octets);
}

// La valeur d'un champ, telle que le fichier et l'écran l'écrivent.
inline void ajouterValeur(Tampon& t, std::int32_t v) { ajouterEntier(t, v); }
inline void ajouterValeur(Tampon& t, const char (&v)[TAILLE_TEXTE]) { ajouterTexte(t, v); }
inline void ajouterValeur(Tampon& t, float v) { ajouterNote(t, v); }

// Les lignes d'une fiche, disposées de la même façon dans le fichier et à
// l'écran ; seuls les séparateurs diffèrent.

// Les champs du fichier d'un candidat (lignes/champs.h), sans ses choix :
// entre deux champs d'une même ligne (les notes), une tabulation et un blanc
// dans le fichier, une tabulation seule à l'écran.
inline void ajouterLignesDuCandidat(Tampon& t, const Candidat& c, std::string_view entreDeuxSurUneLigne) {
    pourChaqueChamp([&]<std::size_t I>() {
        constexpr DefinitionDeChamp d = CHAMPS[I];
        if constexpr (d.fichier != DansLeFichier::Non) {
            if constexpr (d.fichier == DansLeFichier::AvecLePrecedent)
                ajouter(t, entreDeuxSurUneLigne);
            else if constexpr (I > 0)
                ajouter(t, '\n');
            ajouterValeur(t, valeurDe<d.champ>(c));
        }
    });
    ajouter(t, '\n');
}

// Les quatre lignes d'un choix : chacune finit par "\n" dans le fichier,
// par un blanc et "\n" à l'écran.
inline void ajouterLignesDuChoix(Tampon& t, const Choix& c, std::string_view finDeLigne) {
    ajouterTexte(t, c.ville);
    ajouter(t, finDeLigne);
    ajouterTexte(t, c.departement);
    ajouter(t, finDeLigne);
    ajouterEntier(t, c.code1);
    ajouter(t, finDeLigne);
    ajouterEntier(t, c.code2);
    ajouter(t, finDeLigne);
}

// Un candidat et ses choix, tels que le fichier de données les tient.
inline void ajouterFicheDuFichier(Tampon& t, const Candidat& c) {
    ajouterLignesDuCandidat(t, c, "\t ");
    for (ListeChoix l = c.choix; l; l = l->suivant) ajouterLignesDuChoix(t, l->choix, "\n");
}
