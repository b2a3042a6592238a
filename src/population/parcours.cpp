// SPDX-License-Identifier: GPL-3.0-or-later
#include "population/parcours.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string_view>

#include "commun/pliage.h"
#include "lignes/mise_en_forme.h"
#include "vitesse/fils.h"
#include "vitesse/tableau_trie.h"

namespace {

// f(debut, fin) pour chaque partie de c, sur l'équipe ; la chaîne entière
// d'un coup quand elle n'a pas de parties.
template <class F>
void pourChaquePartie(const ChaineChargee& c, F f) {
    const Parties p = parties(c);
    // The index 0 passed here matches the single slot that nombreDeParties reserves for a chain
    // without parts.
    if (p.empty()) return f(std::size_t{0}, c.candidats, static_cast<ListeCandidat>(nullptr));
    // Each part stops where the next begins: starts A, B, C give A to B, B to C, then C to the
    // null end. The starts must therefore be links of this chain, in its order, or a walk would
    // never meet its end.
    enParallele(p.size(), [&](std::size_t i) { f(i, p[i], i + 1 < p.size() ? p[i + 1] : nullptr); });
}

std::size_t nombreDeParties(const ChaineChargee& c) { return std::max<std::size_t>(parties(c).size(), 1); }

}  // namespace

std::vector<MaillonCandidat*> candidatsQui(const ChaineChargee& c, const std::function<bool(const Candidat&)>& garde) {
    // One vector per part, written only by the call handling that part, so no lock is needed.
    std::vector<std::vector<MaillonCandidat*>> parPartie(nombreDeParties(c));
    pourChaquePartie(c, [&](std::size_t i, ListeCandidat debut, ListeCandidat fin) {
        for (ListeCandidat m = debut; m != fin; m = m->suivant)
            if (garde(m->candidat)) parPartie[i].push_back(m);
    });
    std::vector<MaillonCandidat*> tous;
    // Joined by part index, not by finishing time, which keeps the chain's order.
    for (const auto& v : parPartie) tous.insert(tous.end(), v.begin(), v.end());
    return tous;
}

bool unCandidatQui(const ChaineChargee& c, const std::function<bool(const Candidat&)>& garde) {
    std::atomic<bool> trouve = false;
    pourChaquePartie(c, [&](std::size_t, ListeCandidat debut, ListeCandidat fin) {
        // Relaxed order is enough: the flag publishes no other data, and seeing it late only costs
        // a few more calls to garde.
        for (ListeCandidat m = debut; m != fin && !trouve.load(std::memory_order_relaxed); m = m->suivant)
            if (garde(m->candidat)) trouve.store(true, std::memory_order_relaxed);
    });
    return trouve;
}

std::int32_t plusGrandNumero(const ChaineChargee& c) {
    std::vector<std::int32_t> parPartie(nombreDeParties(c), 0);
    pourChaquePartie(c, [&](std::size_t i, ListeCandidat debut, ListeCandidat fin) {
        for (ListeCandidat m = debut; m != fin; m = m->suivant)
            parPartie[i] = std::max(parPartie[i], m->candidat.numero);
    });
    // Never an empty range, since there is at least one slot; its initial 0 is the answer for an
    // empty chain.
    return *std::max_element(parPartie.begin(), parPartie.end());
}

void redecouper(ChaineChargee& c) {
    Decoupe d;
    std::size_t k = 0;
    // If CANDIDATS_PAR_PARTIE were 3, seven candidates would give starts at positions 0, 3 and 6.
    // An empty chain gives none.
    for (ListeCandidat m = c.candidats; m; m = m->suivant, ++k)
        if (k % CANDIDATS_PAR_PARTIE == 0) d.debuts.push_back(m);
    c.decoupe = std::move(d);
}

namespace {

// Les mêmes noms et prénoms reviennent d'un candidat à l'autre (le fichier
// est dans l'ordre des noms, et les prénoms sont peu nombreux) : chaque fil
// garde le pli des derniers textes vus, un par case, la case choisie par le
// texte lui-même ; les noms et les prénoms ont chacun leurs cases.
// Mesuré : docs/journal-des-mesures.md, « chercher : le pli des textes déjà vus gardé ».
struct Pli {
    std::string brut;
    std::string plie;
};
constexpr std::size_t CASES = 1024;

const std::string& plie(const char (&texte)[TAILLE_TEXTE], std::vector<Pli>& connus) {
    const std::string_view brut(texte, strnlen(texte, TAILLE_TEXTE));
    Pli& p = connus[std::hash<std::string_view>{}(brut) % CASES];
    if (p.brut != brut || p.plie.empty()) {
        p.brut = brut;
        p.plie = plier(brut);
    }
    return p.plie;
}

}  // namespace

bool contientChacun(const Candidat& c, const std::vector<std::string>& mots) {
    thread_local std::vector<Pli> noms(CASES), prenoms(CASES);
    const std::string &nom = plie(c.nom, noms), &prenom = plie(c.prenom, prenoms);
    for (const std::string& m : mots)
        if (nom.find(m) == std::string::npos && prenom.find(m) == std::string::npos) return false;
    return true;
}

// La chaîne reliée dans l'ordre de la note, puis découpée à nouveau. Les clés
// sont prises, triées et reliées par les fils, partie par partie : les
// maillons sont éparpillés en mémoire.
// Mesuré : docs/journal-des-mesures.md, « exporter --trier : écrit par les fils », « exporter --trier : les clés
// prises et triées par les fils ».
void rangerParUneNote(ChaineChargee& c, float (*note)(const Candidat&)) {
    const Parties connues = parties(c);
    const std::vector<ListeCandidat> debuts = debutsDesParties(c.candidats, connues);
    std::vector<std::vector<MaillonCandidat*>> parPartie(debuts.size());
    enParallele(debuts.size(), [&](std::size_t p) {
        const ListeCandidat fin = p + 1 < debuts.size() ? debuts[p + 1] : nullptr;
        for (ListeCandidat m = debuts[p]; m != fin; m = m->suivant) parPartie[p].push_back(m);
    });
    std::vector<std::size_t> avant(debuts.size() + 1, 0);
    for (std::size_t p = 0; p < debuts.size(); ++p) avant[p + 1] = avant[p] + parPartie[p].size();
    // La note et le rang dans la chaîne de chacun : l'ordre des clés est
    // celui du tri stable.
    std::vector<std::pair<float, std::uint32_t>> cles(avant.back());
    std::vector<MaillonCandidat*> maillons(avant.back());
    enParallele(debuts.size(), [&](std::size_t p) {
        for (std::size_t i = 0; i < parPartie[p].size(); ++i) {
            const std::size_t rang = avant[p] + i;
            maillons[rang] = parPartie[p][i];
            cles[rang] = {-note(parPartie[p][i]->candidat), static_cast<std::uint32_t>(rang)};
        }
    });
    trierParLesFils(cles);
    Decoupe d;
    for (std::size_t i = 0; i < cles.size(); i += CANDIDATS_PAR_PARTIE) {
        d.debuts.push_back(maillons[cles[i].second]);
        d.rangs.push_back(i);
    }
    for (std::size_t i = 0; i < cles.size(); i += CANDIDATS_PAR_PETITE_PARTIE)
        d.debutsDesPetitesParties.push_back(maillons[cles[i].second]);
    enParallele(d.debuts.size(), [&](std::size_t p) {
        const std::size_t fin = std::min(cles.size(), (p + 1) * CANDIDATS_PAR_PARTIE);
        for (std::size_t i = p * CANDIDATS_PAR_PARTIE; i < fin; ++i)
            maillons[cles[i].second]->suivant = i + 1 < cles.size() ? maillons[cles[i + 1].second] : nullptr;
    });
    c.candidats = cles.empty() ? nullptr : maillons[cles.front().second];
    c.decoupe = std::move(d);
}
