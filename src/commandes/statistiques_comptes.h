// SPDX-License-Identifier: GPL-3.0-or-later
// Les comptes de candidatures statistiques, faits en un passage sur la
// population (par les fils de l'équipe), avant toute mise en forme.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "commandes/filtres.h"
#include "population/chargement.h"

// Une ville et un département, rangés par département, puis par ville
// (sans casse ni accents d'abord, puis octet pour octet).
struct Lieu {
    Lieu(std::string v, std::string d);
    std::string ville, departement;
    std::string cle;  // le rang, plié une fois pour toutes
    bool operator<(const Lieu& autre) const { return cle < autre.cle; }
};

struct CompteDuLieu {
    std::size_t premier = 0;  // les étudiants dont c'est le premier choix (dans l'ordre du fichier)
    std::size_t tous = 0;     // ceux qui l'ont à une place ou une autre, chacun une fois
};

// Une matière : ses notes chez les étudiants d'un département, en
// centièmes (une note s'écrit avec deux décimales : c'est sa valeur exacte),
// chacune avec le nombre d'étudiants qui l'ont. Les résultats sont en
// centièmes, arrondis au plus proche (la moitié vers le haut).
struct NotesDUneMatiere {
    // De 0 à 20 (de 0 à 2 000 centièmes), un compte par valeur : les
    // notes d'un fichier y sont presque toutes. Les autres à part.
    static constexpr long long PLUS_HAUTE = 2000;
    std::vector<std::size_t> dense;
    std::map<long long, std::size_t> ailleurs;

    void ajouter(long long centiemes, std::size_t fois = 1);
    void ajouter(const NotesDUneMatiere& autres);
    std::size_t nombreDeCandidats() const;
    long long moyenne() const;
    long long mediane() const;  // la moyenne des deux du milieu pour un nombre pair
    long long minimum() const;
    long long maximum() const;
    // f(note, fois) pour chaque note tenue, de la plus basse à la plus haute.
    template <class F>
    void pourChaqueNote(F f) const {
        for (auto i = ailleurs.begin(); i != ailleurs.end() && i->first < 0; ++i) f(i->first, i->second);
        for (std::size_t v = 0; v < dense.size(); ++v)
            if (dense[v]) f(static_cast<long long>(v), dense[v]);
        for (auto i = ailleurs.upper_bound(PLUS_HAUTE); i != ailleurs.end(); ++i) f(i->first, i->second);
    }
};

// Des centièmes en texte, deux décimales après virgule.
std::string centiemesEnTexte(long long centiemes, char virgule);

constexpr const char* MATIERES[] = {"mathematiques", "francais", "anglais", "specialite"};
constexpr const char* MATIERES_EN_FRANCAIS[] = {"maths", "français", "anglais", "spécialité"};

// Deux textes dans l'ordre des tables : sans casse ni accents d'abord, puis
// octet pour octet.
bool avantDansLesTables(const std::string& a, const std::string& b);

struct Statistiques {
    std::map<Lieu, CompteDuLieu> lieux;
    std::map<std::size_t, std::size_t> parNombreDeChoix;  // nombre de choix → étudiants
    // Par département : les étudiants qui l'ont à une place ou une autre
    // (chacun une fois), et leurs notes.
    std::map<std::string, std::size_t, bool (*)(const std::string&, const std::string&)> candidatsParDepartement{
        avantDansLesTables};
    std::map<std::string, std::array<NotesDUneMatiere, 4>, bool (*)(const std::string&, const std::string&)> notes{
        avantDansLesTables};
    std::size_t candidats = 0;  // ceux que le filtre garde
};

// Les comptes de la population c, sur les seuls choix que le filtre garde
// (et les étudiants qui en ont un ; tous, sans filtre).
Statistiques compterLaPopulation(const ChaineChargee& c, const FiltreDesLieux& filtre);

// Les mêmes comptes, faits pendant le chargement même, par les fils qui
// lisent, chaque candidat compté aussitôt lu, puis rendu : la chaîne n'est
// pas gardée en mémoire.
// Mesuré : docs/journal-des-mesures.md, « statistiques : compter pendant le chargement ».
class CompteAuChargement {
   public:
    explicit CompteAuChargement(const FiltreDesLieux& filtre);
    ~CompteAuChargement();
    CompteAuChargement(const CompteAuChargement&) = delete;
    CompteAuChargement& operator=(const CompteAuChargement&) = delete;

    // La sélection à donner au chargement : elle compte chaque candidat et
    // n'en garde aucun. Une par chargement.
    Selection selection();
    // Combien de candidats ont été comptés : une lecture refaite (le fichier
    // réécrit pendant qu'on le lisait) les a comptés deux fois.
    std::size_t vus() const;
    Statistiques resultat();

   private:
    struct Comptes;
    const FiltreDesLieux& filtre_;
    std::unique_ptr<Comptes> comptes_;
    std::mutex mutex_;
};
