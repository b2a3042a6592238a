// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandes/statistiques_comptes.h"

#include <algorithm>
#include <cmath>
#include <functional>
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

std::size_t NotesDUneMatiere::etudiants() const {
    std::size_t n = 0;
    for (const auto& [note, fois] : combien) n += fois;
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
    for (const auto& [note, fois] : combien) somme += note * static_cast<long long>(fois);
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
    for (const auto& [note, fois] : combien) {
        if (vues <= bas && bas < vues + fois) noteBasse = note;
        if (vues <= haut && haut < vues + fois) {
            noteHaute = note;
            break;
        }
        vues += fois;
    }
    return diviserEnArrondissant(noteBasse + noteHaute, 2);
}

long long NotesDUneMatiere::minimum() const { return combien.empty() ? 0 : combien.begin()->first; }
long long NotesDUneMatiere::maximum() const { return combien.empty() ? 0 : combien.rbegin()->first; }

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

// Ce qu'un fil compte de ses parties, sur des vues des champs des maillons
// (la chaîne vit jusqu'à la fin de la commande).
struct Local {
    std::unordered_map<std::pair<Vue, Vue>, CompteDuLieu, HacheDeLieu> lieux;
    std::map<std::size_t, std::size_t> parNombreDeChoix;
    std::unordered_map<Vue, std::size_t> etudiantsParDepartement;
    std::unordered_map<Vue, std::array<std::unordered_map<long long, std::size_t>, 4>> notes;
    std::size_t etudiants = 0;
};

void compterLeCandidat(const Candidat& c, const FiltreDesLieux& filtre, Local& l) {
    thread_local std::vector<std::pair<Vue, Vue>> lieux;
    thread_local std::vector<Vue> departements;
    lieux.clear();
    departements.clear();
    std::size_t choix = 0;
    for (ListeChoix x = c.choix; x; x = x->suivant) {
        ++choix;
        if (!filtre.garde(x->choix)) continue;
        const std::pair<Vue, Vue> lieu{x->choix.ville, x->choix.departement};
        if (std::find(lieux.begin(), lieux.end(), lieu) == lieux.end()) lieux.push_back(lieu);
        if (std::find(departements.begin(), departements.end(), lieu.second) == departements.end())
            departements.push_back(lieu.second);
    }
    if (!filtre.vide() && lieux.empty()) return;
    ++l.etudiants;
    ++l.parNombreDeChoix[choix];
    if (c.choix && filtre.garde(c.choix->choix)) ++l.lieux[{c.choix->choix.ville, c.choix->choix.departement}].premier;
    for (const auto& lieu : lieux) ++l.lieux[lieu].tous;
    const long long sesNotes[4] = {std::llround(c.moyMaths * 100.0), std::llround(c.moyFrancais * 100.0),
                                   std::llround(c.moyAnglais * 100.0), std::llround(c.moySpecialite * 100.0)};
    for (Vue d : departements) {
        ++l.etudiantsParDepartement[d];
        auto& matieres = l.notes[d];
        for (std::size_t k = 0; k < 4; ++k) ++matieres[k][sesNotes[k]];
    }
}

// Les comptes des lieux de tous les fils, réunis avant d'être rangés : un
// lieu n'est plié qu'une fois, à la fin.
using LieuxReunis = std::unordered_map<std::pair<Vue, Vue>, CompteDuLieu, HacheDeLieu>;

void reunir(const Local& l, Statistiques& s, LieuxReunis& lieux) {
    for (const auto& [lieu, compte] : l.lieux) {
        CompteDuLieu& total = lieux[lieu];
        total.premier += compte.premier;
        total.tous += compte.tous;
    }
    for (const auto& [n, etudiants] : l.parNombreDeChoix) s.parNombreDeChoix[n] += etudiants;
    for (const auto& [d, n] : l.etudiantsParDepartement) s.etudiantsParDepartement[std::string(d)] += n;
    for (const auto& [d, matieres] : l.notes) {
        auto& total = s.notes[std::string(d)];
        for (std::size_t k = 0; k < 4; ++k)
            for (const auto& [note, fois] : matieres[k]) total[k].combien[note] += fois;
    }
    s.etudiants += l.etudiants;
}

}  // namespace

Statistiques compter(const ChaineChargee& c, const FiltreDesLieux& filtre) {
    Statistiques s{{},
                   {},
                   decltype(Statistiques::etudiantsParDepartement)(avantDansLesTables),
                   decltype(Statistiques::notes)(avantDansLesTables)};
    const Parties parts = parties(c);
    const std::vector<ListeCandidat> debuts = parts.empty() ? std::vector<ListeCandidat>{c.candidats}
                                                            : std::vector<ListeCandidat>(parts.begin(), parts.end());
    // Un groupe de parties par fil, chacun avec ses comptes, réunis à la fin :
    // des comptes par partie tiendraient des milliers de tables à la fois.
    const std::size_t groupes = std::min<std::size_t>(filsDisponibles(), debuts.size());
    std::mutex reunion;
    LieuxReunis lieux;
    enParallele(groupes, [&](std::size_t g) {
        Local l;
        for (std::size_t p = g; p < debuts.size(); p += groupes) {
            const ListeCandidat fin = p + 1 < debuts.size() ? debuts[p + 1] : nullptr;
            for (ListeCandidat m = debuts[p]; m != fin; m = m->suivant) compterLeCandidat(m->candidat, filtre, l);
        }
        const std::lock_guard<std::mutex> garde(reunion);
        reunir(l, s, lieux);
    });
    for (const auto& [lieu, compte] : lieux)
        s.lieux.emplace(Lieu{std::string(lieu.first), std::string(lieu.second)}, compte);
    return s;
}
