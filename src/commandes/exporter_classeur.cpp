// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandes/exporter_classeur.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "lignes/champs.h"
#include "lignes/nombres.h"

namespace {

// Writes the loaded chain of candidates into one sheet, a row per kept choice, or a single row for
// a candidate without choices. The header and the rows are built by separate walks over CHAMPS
// that must agree: exported fields first, then the optional average, then the choice columns.
// Cells are addressed by a running column index, so a column added on one side only would shift
// everything after it.
constexpr SorteDeCellule SORTES_DU_CHOIX[] = {SorteDeCellule::Entier, SorteDeCellule::Texte, SorteDeCellule::Texte,
                                              SorteDeCellule::Entier, SorteDeCellule::Entier};
// colonnesDeLExport reads both arrays with the same index; this checks their lengths, not that
// their order matches.
static_assert(std::size(SORTES_DU_CHOIX) == std::size(COLONNES_DU_CHOIX));

SorteDeCellule sorteDe(Sorte s) {
    switch (s) {
        case Sorte::Entier: return SorteDeCellule::Entier;
        case Sorte::Note: return SorteDeCellule::Note;
        case Sorte::Texte: break;
    }
    return SorteDeCellule::Texte;
}

std::vector<ColonneDuClasseur> colonnesDeLExport(const Export& e) {
    std::vector<ColonneDuClasseur> colonnes;
    for (const DefinitionDeChamp& d : CHAMPS)
        if (d.colonneDesSorties) colonnes.push_back({std::string(d.colonne), sorteDe(d.sorte)});
    if (e.moyenne) colonnes.push_back({"moyenne", SorteDeCellule::Note});
    for (std::size_t i = 0; i < std::size(COLONNES_DU_CHOIX); ++i)
        colonnes.push_back({std::string(COLONNES_DU_CHOIX[i]), SORTES_DU_CHOIX[i]});
    return colonnes;
}

// Une note telle que le CSV l'écrit, deux décimales : la cellule tient ce
// nombre-là, non l'approximation binaire de la note lue.
double noteEcrite(float v) {
    char octets[PLACE_VALEUR];
    char* fin = ecrireNote(octets, octets + sizeof octets, v);
    *fin = '\0';
    // Going through the text gives the double nearest to the decimal: 13.1f widened directly is
    // about 13.1000004, while "13.10" read back is 13.1.
    return std::strtod(octets, nullptr);
}

// The overload is picked at compile time from the field's type, so the candidate's fields need no
// switch on their kind.
void cellule(Classeur& x, std::size_t colonne, std::int32_t v) { x.entier(colonne, v); }
void cellule(Classeur& x, std::size_t colonne, float v) { x.note(colonne, noteEcrite(v)); }
void cellule(Classeur& x, std::size_t colonne, const char (&v)[TAILLE_TEXTE]) {
    // The length is bounded because a text may fill the whole array with no terminating zero.
    x.texte(colonne, std::string_view(v, strnlen(v, TAILLE_TEXTE)));
}

// Les colonnes du candidat ; rend la colonne qui suit.
std::size_t ecrireLeCandidat(Classeur& x, const Candidat& c, const Export& e) {
    std::size_t colonne = 0;
    pourChaqueChamp([&]<std::size_t I>() {
        constexpr DefinitionDeChamp d = CHAMPS[I];
        // The index advances only for exported fields, the same test as in the header, which keeps
        // the columns contiguous.
        if constexpr (d.colonneDesSorties) cellule(x, colonne++, valeurDe<d.champ>(c));
    });
    if (e.moyenne) x.note(colonne++, noteEcrite(moyenneDe(c)));
    return colonne;
}

}  // namespace

void ecrireLExportDansLeClasseur(Classeur& x, const ChaineChargee& l, const Export& e) {
    x.feuille("liste", colonnesDeLExport(e));
    for (ListeCandidat m = l.candidats; m; m = m->suivant) {
        const Candidat& c = m->candidat;
        std::int32_t place = 0;
        for (ListeChoix ch = c.choix; ch; ch = ch->suivant) {
            // place also counts the skipped choices: if only the second of three is kept, its row
            // says 2, not 1.
            if (!e.ecritLaLigne(ch->choix, ++place)) continue;
            std::size_t colonne = ecrireLeCandidat(x, c, e);
            x.entier(colonne++, place);
            cellule(x, colonne++, ch->choix.ville);
            cellule(x, colonne++, ch->choix.departement);
            x.entier(colonne++, ch->choix.code1);
            x.entier(colonne, ch->choix.code2);
            x.finirLaLigne();
        }
        // A candidate whose choices were all skipped gets no row; one with no choices gets its own
        // columns and nothing in the choice columns.
        if (c.choix) continue;
        ecrireLeCandidat(x, c, e);
        x.finirLaLigne();
    }
}
