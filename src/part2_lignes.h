// Lecture du fichier de données ligne à ligne, par grands blocs : un fichier
// d'un million de candidats compte près de vingt millions de lignes.
#pragma once

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

struct LecteurLignes {
    std::FILE* flux;
    std::vector<char> tampon;
    std::size_t debut = 0;
    std::size_t fin = 0;
    bool finFlux = false;
    int erreur = 0;   // errno d'une lecture qui a échoué, 0 sinon
    long numero = 0;  // numéro de la dernière ligne rendue, à partir de 1
};

LecteurLignes lecteurSur(std::FILE* flux);

// Les blancs du C.
inline bool estBlanc(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline std::string_view sansBlancs(std::string_view s) {
    while (!s.empty() && estBlanc(s.front())) s.remove_prefix(1);
    while (!s.empty() && estBlanc(s.back())) s.remove_suffix(1);
    return s;
}

inline std::string_view sansRetourChariot(std::string_view s) {
    if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
    return s;
}

// Le cas d'une ligne qui n'est pas entière dans le tampon : il faut le
// remplir, ou c'est la fin du fichier.
bool lireLigneAuBordDuTampon(LecteurLignes& r, std::string_view& ligne);

// La ligne suivante, sans sa fin de ligne (\n ou \r\n ; la dernière ligne
// peut ne pas en avoir). false à la fin du fichier ou après une erreur de
// lecture (erreur est alors posé) : une ligne amputée par une erreur n'est
// jamais rendue. Appelée pour chacune des millions de lignes d'un gros
// fichier : le cas courant est ici, en ligne.
inline bool lireLigne(LecteurLignes& r, std::string_view& ligne) {
    const char* debut = r.tampon.data() + r.debut;
    if (const void* nl = std::memchr(debut, '\n', r.fin - r.debut)) {
        const std::size_t longueur = static_cast<std::size_t>(static_cast<const char*>(nl) - debut);
        ligne = sansRetourChariot(std::string_view(debut, longueur));
        r.debut += longueur + 1;
        ++r.numero;
        return true;
    }
    return lireLigneAuBordDuTampon(r, ligne);
}
