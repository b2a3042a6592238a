// SPDX-License-Identifier: GPL-3.0-or-later
// Les deux formats des commandes qui écrivent du CSV (exporter,
// statistiques) : tableur, ce qu'un tableur réglé en français ouvre d'un
// double clic ; csv, la RFC 4180 telle quelle, pour d'autres programmes.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "lignes/regard_csv.h"
#include "lignes/tampon.h"

struct Format {
    char separateur;
    char virgule;  // des notes
    std::string_view finDeLigne;
    std::string_view debut;  // la marque d'ordre des octets UTF-8, ou rien
    bool gardeDesFormules;
};
constexpr Format TABLEUR{';', ',', "\r\n", "\xEF\xBB\xBF", true};
constexpr Format CSV{',', '.', "\n", "", false};

inline const Format& formatNomme(const std::string* nom) { return nom && *nom == "csv" ? CSV : TABLEUR; }

// Un champ, entre guillemets s'il tient un octet à protéger (les guillemets
// doublés).
// Chaque octet regardé une fois : find_first_of chercherait chacun dans la
// liste des octets à part, un appel par octet.
// Mesuré : docs/journal-des-mesures.md, « exporter : les champs regardés d'un seul passage ».
inline void ajouterChamp(Tampon& t, std::string_view v, const Format& f) {
    if (std::ranges::none_of(v, [&](char c) { return aProteger(c, f.separateur); })) return ajouter(t, v);
    ajouter(t, '"');
    for (char c : v) {
        if (c == '"') ajouter(t, '"');
        ajouter(t, c);
    }
    ajouter(t, '"');
}

// Un texte qui commence comme une formule (= + - @, ou une tabulation ou un
// retour chariot, que certains tableurs sautent) : au tableur, il reçoit une
// apostrophe devant, reste un texte, et la formule ne s'exécute jamais.
constexpr std::string_view DEBUTS_DE_FORMULE = "=+-@\t\r";
inline bool commenceCommeUneFormule(std::string_view v) {
    return !v.empty() && DEBUTS_DE_FORMULE.find(v.front()) != std::string_view::npos;
}

// Un texte venu des données (un nom, une ville, un en-tête qui en vient),
// gardé des formules au tableur.
inline void ajouterTexteAuFormat(Tampon& t, std::string_view v, const Format& f) {
    if (f.gardeDesFormules && commenceCommeUneFormule(v)) return ajouterChamp(t, "'" + std::string(v), f);
    ajouterChamp(t, v, f);
}
