// SPDX-License-Identifier: GPL-3.0-or-later
// Un classeur (xlsx) écrit ligne après ligne, en mémoire constante : chaque
// ligne finie part dans un fichier temporaire de la bibliothèque, et le
// classeur entier n'est assemblé qu'à la fin, dans un nouveau fichier du
// dossier demandé qui prend la place du nom demandé une fois complet et
// synchronisé (disque/remplacement.h : ce qu'il remplace, ce qu'il refuse).
// Tant qu'il n'est pas publié, son destructeur l'abandonne : rien ne reste
// sous le nom demandé ni à côté.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "disque/remplacement.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

enum class SorteDeCellule { Texte, Entier, Note };

struct ColonneDuClasseur {
    std::string titre;
    SorteDeCellule sorte;
};

// Une feuille tient au plus tant de lignes, l'en-tête compris.
constexpr std::size_t LIGNES_PAR_FEUILLE = 1'048'576;

class Classeur {
   public:
    // titre : ce que dit l'en-tête de chaque page imprimée (la commande, ses
    // filtres), avec la date.
    Classeur(std::string chemin, std::string titre);
    ~Classeur();
    Classeur(const Classeur&) = delete;
    Classeur& operator=(const Classeur&) = delete;

    // Le nom visé, puis le nouveau fichier créé dans son dossier : 0, ou
    // l'errno de l'échec, raison dit pourquoi (un tube nommé, un appareil,
    // un dossier, un nom du programme ; dossier absent, interdit, plein).
    int ouvrir(std::string& raison);
    // Une feuille de plus, son en-tête écrit, prête pour l'impression ; les
    // lignes suivantes y vont. Pleine, les lignes continuent dans une suite
    // (« nom (2) »…) au même en-tête, et la sortie d'erreur le dit.
    void feuille(const std::string& nom, std::vector<ColonneDuClasseur> colonnes);
    // Les cellules de la ligne suivante, colonne après colonne ; vide ou
    // absente : une cellule vide.
    void texte(std::size_t colonne, std::string_view valeur);
    void entier(std::size_t colonne, long long valeur);
    void note(std::size_t colonne, double valeur);
    void finirLaLigne();
    // Un graphique en barres à côté de la table de la feuille courante : les
    // catégories de la colonne categories, les valeurs de la colonne
    // valeurs, de la première ligne de données à la dernière écrite.
    void barres(std::size_t categories, std::size_t valeurs, const std::string& titreDuGraphique);
    // Assemblé, synchronisé, renommé : 0, ou l'errno de l'échec (raison dit
    // alors ce qui a manqué) ; le classeur est alors abandonné.
    int publier(std::string& raison);

   private:
    struct Feuille {
        lxw_worksheet* feuille = nullptr;
        std::string nom;
        std::vector<ColonneDuClasseur> colonnes;
        std::vector<std::size_t> largeurs;  // en colonnes affichées
        std::size_t ligne = 0;              // la prochaine à écrire
    };
    void commencer(const std::string& nom);
    void terminer();
    void largeur(std::size_t colonne, std::size_t l);

    std::string chemin_, titre_, cheminParProc_, dossierParProc_;
    Sortie sortie_;
    std::unique_ptr<Remplacement> remplacement_;
    lxw_workbook* classeur_ = nullptr;
    lxw_format *gras_ = nullptr, *entier_ = nullptr, *note_ = nullptr;
    Feuille f_;
    std::size_t suites_ = 0;  // de la feuille courante
};
