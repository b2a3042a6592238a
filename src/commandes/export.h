// SPDX-License-Identifier: GPL-3.0-or-later
// Ce que candidatures exporter écrit, d'après sa ligne de commande : les
// étudiants et les lignes gardés, leurs colonnes, que le CSV et le classeur
// écrivent chacun à sa façon.
#pragma once

#include <cstdint>
#include <string_view>

#include "commandes/filtres.h"
#include "commandes/formats_csv.h"
#include "fiches/chaines.h"
#include "part2.h"

// Les colonnes d'un choix, après celles du candidat (lignes/champs.h).
constexpr std::string_view COLONNES_DU_CHOIX[] = {
    "place dans la liste du fichier (par département, pas une préférence)", "ville", "département", "code 1", "code 2"};

// La moyenne des quatre notes, comme une note.
inline float moyenneDe(const Candidat& c) { return (c.moyMaths + c.moyFrancais + c.moyAnglais + c.moySpecialite) / 4; }

// Ce que l'export écrit, d'après sa ligne de commande.
struct Export {
    const Format& f;
    FiltreDesLieux filtre;
    bool seulement = false;                    // les seules lignes des choix gardés
    bool moyenne = false;                      // une colonne de plus, après les notes
    std::int32_t rang = 0;                     // le choix de cette place (0 : n'importe laquelle)
    bool sansChoix = false;                    // les seuls étudiants sans choix
    float (*note)(const Candidat&) = nullptr;  // l'ordre, la meilleure d'abord (rien : celui des noms)

    // L'étudiant est-il exporté ?
    bool garde(const Candidat& c) const {
        if (sansChoix) return c.nbChoix == 0;  // sur la fiche seule, avant les choix
        if (rang > 0) return gardeLeChoix(c, rang);
        return filtre.vide() || filtre.gardeLeCandidat(c);
    }
    // Le choix de cette place (à partir de 1) est-il gardé ?
    bool gardeLeChoix(const Candidat& c, std::int32_t place) const {
        const ListeChoix l = choixALaPlace(c.choix, place);
        return l && filtre.garde(l->choix);
    }
    // Sa ligne du choix l, à la place donnée, est-elle écrite ?
    bool ecritLaLigne(const Choix& l, std::int32_t place) const {
        if (!seulement) return true;
        return (rang == 0 || place == rang) && filtre.garde(l);
    }
};
