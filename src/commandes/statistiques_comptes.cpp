// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandes/statistiques_comptes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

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

std::size_t NotesDUneMatiere::etudiants() const {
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
    const std::size_t n = etudiants();
    return n ? diviserEnArrondissant(somme, static_cast<long long>(n)) : 0;
}

long long NotesDUneMatiere::mediane() const {
    const std::size_t n = etudiants();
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

using Vue = std::string_view;

struct HacheDeLieu {
    std::size_t operator()(const std::pair<Vue, Vue>& l) const {
        return std::hash<Vue>{}(l.first) * 31 + std::hash<Vue>{}(l.second);
    }
};

// Une ville ou un département n'est que l'un de quelques centaines : chaque
// fil leur donne un numéro à la première rencontre (et ce que le filtre en
// dit), puis ne compte plus que des numéros.
// Mesuré : docs/journal-des-mesures.md, « statistiques : des numéros plutôt que des textes ».
struct Noms {
    // Une table à adressage ouvert, sans maillon par entrée : le numéro d'un
    // nom (ou -1), à la case que donne sa valeur de hachage, ou plus loin.
    std::vector<std::int32_t> cases = std::vector<std::int32_t>(1024, -1);
    std::vector<std::string> noms;  // à eux : un candidat compté au chargement est aussitôt rendu
    std::vector<char> gardes;

    template <class Garde>
    std::uint32_t numeroDe(const char (&texte)[TAILLE_TEXTE], Garde garde) {
        const Vue v(texte, strnlen(texte, TAILLE_TEXTE));
        std::size_t i = std::hash<Vue>{}(v) & (cases.size() - 1);
        for (; cases[i] >= 0; i = (i + 1) & (cases.size() - 1))
            if (noms[static_cast<std::size_t>(cases[i])] == v) return static_cast<std::uint32_t>(cases[i]);
        cases[i] = static_cast<std::int32_t>(noms.size());
        noms.emplace_back(v);
        gardes.push_back(garde(v));
        // À moitié pleine, la table double (les noms y sont rangés à nouveau).
        if (2 * noms.size() > cases.size()) {
            cases.assign(2 * cases.size(), -1);
            for (std::size_t n = 0; n < noms.size(); ++n) {
                std::size_t j = std::hash<Vue>{}(noms[n]) & (cases.size() - 1);
                while (cases[j] >= 0) j = (j + 1) & (cases.size() - 1);
                cases[j] = static_cast<std::int32_t>(n);
            }
        }
        return static_cast<std::uint32_t>(noms.size() - 1);
    }
};

// Ce qu'un fil compte de ses parties, sur des vues des champs des maillons
// (la chaîne vit jusqu'à la fin de la commande).
struct Local {
    Noms villes, departements;
    std::vector<std::vector<CompteDuLieu>> lieux;        // par numéro de ville, puis de département
    std::vector<std::size_t> parNombreDeChoix;           // le nombre de choix → les étudiants
    std::vector<std::size_t> etudiantsParDepartement;    // par numéro de département
    std::vector<std::array<NotesDUneMatiere, 4>> notes;  // de même
    std::size_t etudiants = 0;
};

bool gardeParLeFiltre(const std::vector<std::string>& plies, Vue v) {
    return plies.empty() || std::find(plies.begin(), plies.end(), plier(v)) != plies.end();
}

void compterLeCandidat(const Candidat& c, const FiltreDesLieux& filtre, Local& l) {
    thread_local std::vector<std::uint64_t> lieux;
    thread_local std::vector<std::uint32_t> departements;
    lieux.clear();
    departements.clear();
    std::size_t choix = 0;
    bool premierGarde = false;
    std::uint64_t premier = 0;
    for (ListeChoix x = c.choix; x; x = x->suivant, ++choix) {
        const std::uint32_t v =
            l.villes.numeroDe(x->choix.ville, [&](Vue t) { return gardeParLeFiltre(filtre.villes, t); });
        const std::uint32_t d = l.departements.numeroDe(
            x->choix.departement, [&](Vue t) { return gardeParLeFiltre(filtre.departements, t); });
        if (!l.villes.gardes[v] || !l.departements.gardes[d]) continue;
        const std::uint64_t lieu = std::uint64_t{v} << 32 | d;
        if (choix == 0) premierGarde = true, premier = lieu;
        if (std::find(lieux.begin(), lieux.end(), lieu) == lieux.end()) lieux.push_back(lieu);
        if (std::find(departements.begin(), departements.end(), d) == departements.end()) departements.push_back(d);
    }
    if (!filtre.vide() && lieux.empty()) return;
    ++l.etudiants;
    if (l.parNombreDeChoix.size() <= choix) l.parNombreDeChoix.resize(choix + 1, 0);
    ++l.parNombreDeChoix[choix];
    const auto compte = [&](std::uint64_t lieu) -> CompteDuLieu& {
        const std::size_t v = lieu >> 32, d = lieu & 0xFFFFFFFFu;
        if (l.lieux.size() <= v) l.lieux.resize(v + 1);
        if (l.lieux[v].size() <= d) l.lieux[v].resize(d + 1);
        return l.lieux[v][d];
    };
    if (premierGarde) ++compte(premier).premier;
    for (const std::uint64_t lieu : lieux) ++compte(lieu).tous;
    const long long sesNotes[4] = {std::llround(c.moyMaths * 100.0), std::llround(c.moyFrancais * 100.0),
                                   std::llround(c.moyAnglais * 100.0), std::llround(c.moySpecialite * 100.0)};
    for (const std::uint32_t d : departements) {
        if (l.notes.size() <= d) {
            l.notes.resize(d + 1);
            l.etudiantsParDepartement.resize(d + 1, 0);
        }
        ++l.etudiantsParDepartement[d];
        for (std::size_t k = 0; k < 4; ++k) l.notes[d][k].ajouter(sesNotes[k]);
    }
}

// Les comptes des lieux de tous les fils, réunis avant d'être rangés : un
// lieu n'est plié qu'une fois, à la fin.
using LieuxReunis = std::unordered_map<std::pair<Vue, Vue>, CompteDuLieu, HacheDeLieu>;

void reunirLesComptes(const Local& l, Statistiques& s, LieuxReunis& lieux) {
    for (std::size_t v = 0; v < l.lieux.size(); ++v)
        for (std::size_t d = 0; d < l.lieux[v].size(); ++d) {
            const CompteDuLieu& compte = l.lieux[v][d];
            if (!compte.tous) continue;
            CompteDuLieu& total = lieux[{l.villes.noms[v], l.departements.noms[d]}];
            total.premier += compte.premier;
            total.tous += compte.tous;
        }
    for (std::size_t n = 0; n < l.parNombreDeChoix.size(); ++n)
        if (l.parNombreDeChoix[n]) s.parNombreDeChoix[n] += l.parNombreDeChoix[n];
    for (std::size_t d = 0; d < l.notes.size(); ++d) {
        if (!l.etudiantsParDepartement[d]) continue;
        const std::string nom(l.departements.noms[d]);
        s.etudiantsParDepartement[nom] += l.etudiantsParDepartement[d];
        auto& total = s.notes[nom];
        for (std::size_t k = 0; k < 4; ++k) total[k].ajouter(l.notes[d][k]);
    }
    s.etudiants += l.etudiants;
}

}  // namespace

namespace {

void rangerLesLieux(const LieuxReunis& lieux, Statistiques& s) {
    for (const auto& [lieu, compte] : lieux)
        s.lieux.emplace(Lieu{std::string(lieu.first), std::string(lieu.second)}, compte);
}

}  // namespace

Statistiques compterLaPopulation(const ChaineChargee& c, const FiltreDesLieux& filtre) {
    Statistiques s;
    const Parties parts = parties(c);
    const std::vector<ListeCandidat> debuts = parts.empty() ? std::vector<ListeCandidat>{c.candidats}
                                                            : std::vector<ListeCandidat>(parts.begin(), parts.end());
    // Un groupe de parties par fil, chacun avec ses comptes, réunis à la fin :
    // des comptes par partie tiendraient des milliers de tables à la fois.
    const std::size_t groupes = std::min<std::size_t>(filsDisponibles(), debuts.size());
    LieuxReunis lieux;
    std::vector<Local> locaux(groupes);
    enParallele(groupes, [&](std::size_t g) {
        for (std::size_t p = g; p < debuts.size(); p += groupes) {
            const ListeCandidat fin = p + 1 < debuts.size() ? debuts[p + 1] : nullptr;
            for (ListeCandidat m = debuts[p]; m != fin; m = m->suivant)
                compterLeCandidat(m->candidat, filtre, locaux[g]);
        }
    });
    for (const Local& l : locaux) reunirLesComptes(l, s, lieux);
    rangerLesLieux(lieux, s);
    return s;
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
                         vus_.fetch_add(1, std::memory_order_relaxed);
                         return false;
                     },
                     false};
}

Statistiques CompteAuChargement::resultat() {
    Statistiques s;
    LieuxReunis lieux;
    for (const auto& l : comptes_->locaux) reunirLesComptes(*l, s, lieux);
    rangerLesLieux(lieux, s);
    return s;
}
