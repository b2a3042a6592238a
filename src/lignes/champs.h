// SPDX-License-Identifier: GPL-3.0-or-later
// Les champs de la fiche d'un candidat : une seule liste, que suivent toutes
// les sorties. Le fichier de données (et l'écran, qui montre la fiche de la
// même façon) en écrit les champs du fichier, une ligne chacun ou avec le
// précédent ; l'export en CSV, la ligne de chercher et la liste des
// homonymes au terminal en donnent les colonnes, dans cet ordre. Un champ de
// plus est une ligne de CHAMPS et sa valeur dans valeurDe ; un champ calculé
// des autres n'est pas dans le fichier.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "part2.h"

enum class Champ { Numero, Nom, Prenom, Maths, Francais, Anglais, Specialite, NbChoix };

enum class Sorte { Entier, Texte, Note };
// Sa place dans le fichier : une ligne à lui, sur la ligne du champ d'avant
// (les quatre notes), ou nulle part (un champ calculé).
enum class DansLeFichier { LigneAPart, AvecLePrecedent, Non };

struct DefinitionDeChamp {
    Champ champ;
    std::string_view colonne;  // son nom en tête de l'export
    Sorte sorte;
    DansLeFichier fichier;
    bool colonneDesSorties;  // une colonne de l'export, de chercher et du terminal
};

constexpr DefinitionDeChamp CHAMPS[] = {
    {Champ::Numero, "numéro", Sorte::Entier, DansLeFichier::LigneAPart, true},
    {Champ::Nom, "nom", Sorte::Texte, DansLeFichier::LigneAPart, true},
    {Champ::Prenom, "prénom", Sorte::Texte, DansLeFichier::LigneAPart, true},
    {Champ::Maths, "maths", Sorte::Note, DansLeFichier::LigneAPart, true},
    {Champ::Francais, "français", Sorte::Note, DansLeFichier::AvecLePrecedent, true},
    {Champ::Anglais, "anglais", Sorte::Note, DansLeFichier::AvecLePrecedent, true},
    {Champ::Specialite, "spécialité", Sorte::Note, DansLeFichier::AvecLePrecedent, true},
    {Champ::NbChoix, "nombre de choix", Sorte::Entier, DansLeFichier::LigneAPart, false},
};

// La valeur du champ C de c : un entier, un texte de 20 octets (par
// référence) ou une note, selon sa sorte.
template <Champ C>
constexpr decltype(auto) valeurDe(const Candidat& c) {
    if constexpr (C == Champ::Numero) return (c.numero);
    if constexpr (C == Champ::Nom) return (c.nom);
    if constexpr (C == Champ::Prenom) return (c.prenom);
    if constexpr (C == Champ::Maths) return (c.moyMaths);
    if constexpr (C == Champ::Francais) return (c.moyFrancais);
    if constexpr (C == Champ::Anglais) return (c.moyAnglais);
    if constexpr (C == Champ::Specialite) return (c.moySpecialite);
    if constexpr (C == Champ::NbChoix) return (c.nbChoix);
}

// faire.template operator()<I>() pour chaque champ, I sa place dans CHAMPS :
// déroulé à la compilation, chaque sortie est écrite comme à la main.
template <class Faire>
constexpr void pourChaqueChamp(Faire&& faire) {
    [&]<std::size_t... I>(std::index_sequence<I...>) { (faire.template operator()<I>(), ...); }
    (std::make_index_sequence<std::size(CHAMPS)>{});
}

// La place dans CHAMPS de la première colonne des sorties : les autres
// colonnes viennent chacune après un séparateur.
constexpr std::size_t PREMIERE_COLONNE = [] {
    std::size_t i = 0;
    while (!CHAMPS[i].colonneDesSorties) ++i;
    return i;
}();
