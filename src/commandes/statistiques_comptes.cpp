// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandes/statistiques_comptes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "commandes/noms_numerotes.h"
#include "commun/pliage.h"
#include "vitesse/fils.h"

bool avantDansLesTables(const std::string& a, const std::string& b) {
    const std::string pa = plier(a), pb = plier(b);
    return pa != pb ? pa < pb : a < b;
}

// Les textes n'ont pas d'octet nul : il sépare les parties de la clé et
// passe avant tout autre, la clé se range comme la suite de ses parties.
Lieu::Lieu(std::string v, std::string d) : ville(std::move(v)), departement(std::move(d)) {
    cle = plier(departement);
    cle += '\0';
    cle += departement;
    cle += '\0';
    cle += plier(ville);
    cle += '\0';
    cle += ville;
}

void NotesDUneMatiere::ajouter(long long centiemes, std::size_t fois) {
    if (centiemes < 0 || centiemes > PLUS_HAUTE) {
        ailleurs[centiemes] += fois;
        return;
    }
    if (dense.empty()) dense.assign(PLUS_HAUTE + 1, 0);
    dense[static_cast<std::size_t>(centiemes)] += fois;
}

void NotesDUneMatiere::ajouter(const NotesDUneMatiere& autres) {
    if (!autres.dense.empty() && dense.empty()) dense.assign(PLUS_HAUTE + 1, 0);
    for (std::size_t v = 0; v < autres.dense.size(); ++v) dense[v] += autres.dense[v];
    for (const auto& [note, fois] : autres.ailleurs) ailleurs[note] += fois;
}

std::size_t NotesDUneMatiere::nombreDeCandidats() const {
    std::size_t n = 0;
    pourChaqueNote([&](long long, std::size_t fois) { n += fois; });
    return n;
}

namespace {

// a / b arrondi au plus proche, la moitié vers le haut (b > 0).
long long diviserEnArrondissant(long long a, long long b) {
    const long long q = a / b, r = a % b;
    if (r >= 0) return 2 * r >= b ? q + 1 : q;
    return -2 * r > b ? q - 1 : q;
}

}  // namespace

long long NotesDUneMatiere::moyenne() const {
    long long somme = 0;
    pourChaqueNote([&](long long note, std::size_t fois) { somme += note * static_cast<long long>(fois); });
    const std::size_t n = nombreDeCandidats();
    return n ? diviserEnArrondissant(somme, static_cast<long long>(n)) : 0;
}

long long NotesDUneMatiere::mediane() const {
    const std::size_t n = nombreDeCandidats();
    if (n == 0) return 0;
    // Les rangs (à partir de 0) des deux notes du milieu : la même pour un
    // nombre impair.
    const std::size_t bas = (n - 1) / 2, haut = n / 2;
    long long noteBasse = 0, noteHaute = 0;
    std::size_t vues = 0;
    pourChaqueNote([&](long long note, std::size_t fois) {
        if (vues <= bas && bas < vues + fois) noteBasse = note;
        if (vues <= haut && haut < vues + fois) noteHaute = note;
        vues += fois;
    });
    return diviserEnArrondissant(noteBasse + noteHaute, 2);
}

long long NotesDUneMatiere::minimum() const {
    long long m = 0;
    bool vu = false;
    pourChaqueNote([&](long long note, std::size_t) {
        if (!vu) m = note, vu = true;
    });
    return m;
}

long long NotesDUneMatiere::maximum() const {
    long long m = 0;
    pourChaqueNote([&](long long note, std::size_t) { m = note; });
    return m;
}

std::string centiemesEnTexte(long long centiemes, char virgule) {
    const bool negatif = centiemes < 0;
    const unsigned long long v =
        negatif ? 0ULL - static_cast<unsigned long long>(centiemes) : static_cast<unsigned long long>(centiemes);
    std::string decimales = std::to_string(v % 100);
    if (decimales.size() < 2) decimales = "0" + decimales;
    return (negatif ? "-" : "") + std::to_string(v / 100) + virgule + decimales;
}

namespace {

// Les notes d'un fil : par département et par matière, un compte de 8 bits
// par centième de 0 à 20, qui tient dans le cache d'un cœur ; chaque tour
// de 256 et les notes hors de 0 à 20 vont à part.
// Mesuré : docs/journal-des-mesures.md, « statistiques : des notes comptées sur 8 bits ».
struct NotesDuFil {
    static constexpr std::size_t VALEURS = NotesDUneMatiere::PLUS_HAUTE + 1;
    std::vector<std::uint8_t> denses;                       // [département][matière][centième]
    std::vector<std::array<NotesDUneMatiere, 4>> ailleurs;  // par département
    std::vector<std::size_t> candidats;                     // par département

    void ajouter(std::uint32_t departement, const long long (&notes)[4]) {
        if (candidats.size() <= departement) {
            candidats.resize(departement + 1, 0);
            ailleurs.resize(departement + 1);
            denses.resize((departement + 1) * 4 * VALEURS, 0);
        }
        ++candidats[departement];
        std::uint8_t* les = denses.data() + departement * 4 * VALEURS;
        for (std::size_t k = 0; k < 4; ++k, les += VALEURS) {
            const long long n = notes[k];
            if (n < 0 || n >= static_cast<long long>(VALEURS))
                ailleurs[departement][k].ajouter(n);
            else if (++les[n] == 0)
                ailleurs[departement][k].ajouter(n, std::size_t{1} << 8);
        }
    }
    void ajouterA(NotesDUneMatiere& total, std::uint32_t departement, std::size_t k) const {
        total.ajouter(ailleurs[departement][k]);
        if (total.dense.empty()) total.dense.assign(VALEURS, 0);
        const std::uint8_t* les = denses.data() + (departement * 4 + k) * VALEURS;
        for (std::size_t v = 0; v < VALEURS; ++v) total.dense[v] += les[v];
    }
};

// Le compte du lieu (ville v, département d) dans une table par numéro de
// ville puis de département, agrandie s'il le faut.
using ComptesDesLieux = std::vector<std::vector<CompteDuLieu>>;
CompteDuLieu& caseDuLieu(ComptesDesLieux& lieux, std::size_t v, std::size_t d) {
    if (lieux.size() <= v) lieux.resize(v + 1);
    if (lieux[v].size() <= d) lieux[v].resize(d + 1);
    return lieux[v][d];
}

// Ce qu'un fil compte de ses parties, sur des vues des champs des maillons
// (la chaîne vit jusqu'à la fin de la commande).
struct Local {
    NomsNumerotes villes, departements;
    ComptesDesLieux lieux;                      // par numéro de ville, puis de département
    NotesDuFil notes;                           // par numéro de département
    std::vector<std::size_t> parNombreDeChoix;  // le nombre de choix → les étudiants
    std::size_t candidats = 0;
    std::size_t vus = 0;  // les candidats comptés, gardés ou non
};

void compterLeCandidat(const Candidat& c, const FiltreDesLieux& filtre, Local& l) {
    thread_local std::vector<std::uint64_t> lieux;
    thread_local std::vector<std::uint32_t> departements;
    lieux.clear();
    departements.clear();
    ++l.vus;
    std::size_t choix = 0;
    bool premierGarde = false;
    std::uint64_t premier = 0;
    for (ListeChoix x = c.choix; x; x = x->suivant, ++choix) {
        const std::uint32_t v = l.villes.numeroDe(x->choix.ville, filtre.villes);
        const std::uint32_t d = l.departements.numeroDe(x->choix.departement, filtre.departements);
        if (!l.villes.gardes[v] || !l.departements.gardes[d]) continue;
        const std::uint64_t lieu = std::uint64_t{v} << 32 | d;
        if (choix == 0) premierGarde = true, premier = lieu;
        if (std::find(lieux.begin(), lieux.end(), lieu) == lieux.end()) lieux.push_back(lieu);
        if (std::find(departements.begin(), departements.end(), d) == departements.end()) departements.push_back(d);
    }
    if (!filtre.vide() && lieux.empty()) return;
    ++l.candidats;
    if (l.parNombreDeChoix.size() <= choix) l.parNombreDeChoix.resize(choix + 1, 0);
    ++l.parNombreDeChoix[choix];
    const auto compte = [&](std::uint64_t lieu) -> CompteDuLieu& {
        return caseDuLieu(l.lieux, lieu >> 32, lieu & 0xFFFFFFFFu);
    };
    if (premierGarde) ++compte(premier).premier;
    for (const std::uint64_t lieu : lieux) ++compte(lieu).tous;
    const long long notes[4] = {std::llround(c.moyMaths * 100.0), std::llround(c.moyFrancais * 100.0),
                                std::llround(c.moyAnglais * 100.0), std::llround(c.moySpecialite * 100.0)};
    for (const std::uint32_t d : departements) l.notes.ajouter(d, notes);
}

// Les comptes de tous les fils réunis sous les numéros d'une même table
// de noms, avant d'être rangés : un nom n'est plié qu'une fois, à la fin.
// Mesuré : docs/journal-des-mesures.md, « statistiques : les comptes des fils réunis par numéros ».
struct Reunion {
    NomsNumerotes villes, departements;
    ComptesDesLieux lieux;               // par numéro de ville, puis de département
    std::vector<std::size_t> candidats;  // par numéro de département
    std::vector<std::array<NotesDUneMatiere, 4>> notes;
    std::vector<std::size_t> parNombreDeChoix;
    std::size_t candidatsGardes = 0;

    void ajouter(const Local& l) {
        std::vector<std::uint32_t> numerosDesVilles, numerosDesDepartements;
        for (const CleDeTexte& cle : l.villes.cles) numerosDesVilles.push_back(villes.numeroDe(cle));
        for (const CleDeTexte& cle : l.departements.cles) numerosDesDepartements.push_back(departements.numeroDe(cle));
        for (std::size_t v = 0; v < l.lieux.size(); ++v)
            for (std::size_t d = 0; d < l.lieux[v].size(); ++d) {
                const CompteDuLieu& compte = l.lieux[v][d];
                if (!compte.tous) continue;
                CompteDuLieu& total = caseDuLieu(lieux, numerosDesVilles[v], numerosDesDepartements[d]);
                total.premier += compte.premier;
                total.tous += compte.tous;
            }
        if (parNombreDeChoix.size() < l.parNombreDeChoix.size()) parNombreDeChoix.resize(l.parNombreDeChoix.size(), 0);
        for (std::size_t n = 0; n < l.parNombreDeChoix.size(); ++n) parNombreDeChoix[n] += l.parNombreDeChoix[n];
        for (std::uint32_t d = 0; d < l.notes.candidats.size(); ++d) {
            if (!l.notes.candidats[d]) continue;
            const std::uint32_t n = numerosDesDepartements[d];
            if (notes.size() <= n) notes.resize(n + 1), candidats.resize(n + 1, 0);
            candidats[n] += l.notes.candidats[d];
            for (std::size_t k = 0; k < 4; ++k) l.notes.ajouterA(notes[n][k], d, k);
        }
        candidatsGardes += l.candidats;
    }

    Statistiques rendre() && {
        Statistiques s;
        for (std::size_t v = 0; v < lieux.size(); ++v)
            for (std::size_t d = 0; d < lieux[v].size(); ++d)
                if (lieux[v][d].tous)
                    s.lieux.emplace(
                        Lieu{std::string(villes.cles[v].texte()), std::string(departements.cles[d].texte())},
                        lieux[v][d]);
        for (std::size_t n = 0; n < parNombreDeChoix.size(); ++n)
            if (parNombreDeChoix[n]) s.parNombreDeChoix[n] = parNombreDeChoix[n];
        for (std::size_t d = 0; d < notes.size(); ++d) {
            if (!candidats[d]) continue;
            const std::string nom(departements.cles[d].texte());
            s.candidatsParDepartement[nom] = candidats[d];
            s.notes[nom] = std::move(notes[d]);
        }
        s.candidats = candidatsGardes;
        return s;
    }
};

}  // namespace

Statistiques compterLaPopulation(const ChaineChargee& c, const FiltreDesLieux& filtre) {
    const Parties parts = parties(c);
    const std::vector<ListeCandidat> debuts = parts.empty() ? std::vector<ListeCandidat>{c.candidats}
                                                            : std::vector<ListeCandidat>(parts.begin(), parts.end());
    // Un groupe de parties par fil, chacun avec ses comptes, réunis à la fin :
    // des comptes par partie tiendraient des milliers de tables à la fois.
    const std::size_t groupes = std::min<std::size_t>(filsDisponibles(), debuts.size());
    std::vector<Local> locaux(groupes);
    enParallele(groupes, [&](std::size_t g) {
        for (std::size_t p = g; p < debuts.size(); p += groupes) {
            const ListeCandidat fin = p + 1 < debuts.size() ? debuts[p + 1] : nullptr;
            for (ListeCandidat m = debuts[p]; m != fin; m = m->suivant)
                compterLeCandidat(m->candidat, filtre, locaux[g]);
        }
    });
    Reunion r;
    for (const Local& l : locaux) r.ajouter(l);
    return std::move(r).rendre();
}

struct CompteAuChargement::Comptes {
    std::vector<std::unique_ptr<Local>> locaux;
};

CompteAuChargement::CompteAuChargement(const FiltreDesLieux& filtre)
    : filtre_(filtre), comptes_(std::make_unique<Comptes>()) {}
CompteAuChargement::~CompteAuChargement() = default;

Selection CompteAuChargement::selection() {
    static std::atomic<std::uint64_t> faits = 0;
    const std::uint64_t numero = ++faits;
    return Selection{[this, numero](const Candidat& c) {
                         // Les comptes du fil qui lit, pris une fois par fil et par chargement.
                         thread_local std::uint64_t pour = 0;
                         thread_local Local* local = nullptr;
                         if (pour != numero) {
                             const std::lock_guard<std::mutex> garde(mutex_);
                             comptes_->locaux.push_back(std::make_unique<Local>());
                             local = comptes_->locaux.back().get();
                             pour = numero;
                         }
                         compterLeCandidat(c, filtre_, *local);
                         return false;
                     },
                     false};
}

std::size_t CompteAuChargement::vus() const {
    std::size_t n = 0;
    for (const auto& l : comptes_->locaux) n += l->vus;
    return n;
}

Statistiques CompteAuChargement::resultat() {
    Reunion r;
    for (const auto& l : comptes_->locaux) r.ajouter(*l);
    return std::move(r).rendre();
}
