// SPDX-License-Identifier: GPL-3.0-or-later
// candidatures exporter : les candidatures en CSV, une ligne par choix.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commandes/commandes.h"
#include "commandes/export.h"
#include "commandes/exporter_classeur.h"
#include "commandes/filtres.h"
#include "commandes/formats_csv.h"
#include "commandes/sortie_en_classeur.h"
#include "commun/messages.h"
#include "fiches/chaines.h"
#include "lignes/mise_en_forme.h"
#include "lignes/nombres.h"
#include "lignes/regard_csv.h"
#include "population/parcours.h"
#include "sortie/sortie.h"
#include "vitesse/fils.h"

namespace {

// Un texte venu des données, gardé des formules au tableur
// (ajouterTexteAuFormat).
// Le cas rare, à part pour que le cas courant reste court et se mette en
// ligne : un champ entre guillemets, ou gardé d'une formule.
[[gnu::noinline]] void ajouterTexteProtege(Tampon& t, std::string_view v, const Format& f) {
    ajouterTexteAuFormat(t, v, f);
}

inline void ajouterTexteDesDonnees(Tampon& t, const char (&texte)[TAILLE_TEXTE], const Format& f) {
    const Regard r = regarder(texte, f.separateur);
    const bool formule = f.gardeDesFormules && commenceCommeUneFormule(std::string_view(texte, r.longueur));
    if (r.aProteger || formule) return ajouterTexteProtege(t, std::string_view(texte, r.longueur), f);
    // Copié d'un bloc de taille fixe, comme ajouterTexte, sans mesurer sa
    // longueur une seconde fois.
    reserver(t, TAILLE_TEXTE);
    std::memcpy(t.octets + t.n, texte, TAILLE_TEXTE);
    t.n += r.longueur;
}

void ajouterNoteAuFormat(Tampon& t, float v, const Format& f) {
    char octets[PLACE_VALEUR];
    char* fin = ecrireNote(octets, octets + sizeof octets, v);
    for (char* p = octets; p != fin; ++p)
        if (*p == '.') *p = f.virgule;
    ajouter(t, std::string_view(octets, static_cast<std::size_t>(fin - octets)));
}

// La valeur d'un champ, au format de l'export.
void ajouterAuFormat(Tampon& t, std::int32_t v, const Format&) { ajouterEntier(t, v); }
void ajouterAuFormat(Tampon& t, const char (&v)[TAILLE_TEXTE], const Format& f) { ajouterTexteDesDonnees(t, v, f); }
void ajouterAuFormat(Tampon& t, float v, const Format& f) { ajouterNoteAuFormat(t, v, f); }

void ajouterColonnesDuCandidat(Tampon& t, const Candidat& c, const Export& e) {
    const Format& f = e.f;
    pourChaqueChamp([&]<std::size_t I>() {
        constexpr DefinitionDeChamp d = CHAMPS[I];
        if constexpr (d.colonneDesSorties) {
            if constexpr (I != PREMIERE_COLONNE) ajouter(t, f.separateur);
            ajouterAuFormat(t, valeurDe<d.champ>(c), f);
        }
    });
    if (!e.moyenne) return;
    ajouter(t, f.separateur);
    ajouterNoteAuFormat(t, moyenneDe(c), f);
}

// Les lignes d'un candidat : une par choix, ou une aux colonnes de choix vides.
// Les colonnes du candidat, les mêmes sur chacune de ses lignes, sont mises
// en forme une fois, puis copiées.
// Mesuré : docs/journal-des-mesures.md, « exporter : l'étudiant mis en forme une fois ».
void ajouterLignes(Tampon& t, const Candidat& c, const Export& e) {
    const Format& f = e.f;
    // Un tampon par fil pour les colonnes du candidat, non un par
    // candidat : ses 64 Kio pris sur la pile à chaque candidat y étaient
    // sondés page à page.
    // Mesuré : docs/journal-des-mesures.md, « exporter : un tampon par fil pour l'étudiant ».
    thread_local std::string colonnes;
    thread_local Tampon local(colonnes);
    colonnes.clear();
    ajouterColonnesDuCandidat(local, c, e);
    vider(local);
    int place = 0;
    for (ListeChoix l = c.choix; l; l = l->suivant) {
        if (!e.ecritLaLigne(l->choix, ++place)) continue;
        ajouter(t, colonnes);
        ajouter(t, f.separateur);
        ajouterEntier(t, place);
        ajouter(t, f.separateur);
        ajouterTexteDesDonnees(t, l->choix.ville, f);
        ajouter(t, f.separateur);
        ajouterTexteDesDonnees(t, l->choix.departement, f);
        ajouter(t, f.separateur);
        ajouterEntier(t, l->choix.code1);
        ajouter(t, f.separateur);
        ajouterEntier(t, l->choix.code2);
        ajouter(t, f.finDeLigne);
    }
    if (c.choix) return;
    ajouter(t, colonnes);
    for (std::size_t i = 0; i < std::size(COLONNES_DU_CHOIX); ++i) ajouter(t, f.separateur);
    ajouter(t, f.finDeLigne);
}

// Les notes par lesquelles --trier range, la meilleure d'abord.
float maths(const Candidat& c) { return c.moyMaths; }
float francais(const Candidat& c) { return c.moyFrancais; }
float anglais(const Candidat& c) { return c.moyAnglais; }
float specialite(const Candidat& c) { return c.moySpecialite; }

float (*noteNommee(const std::string* nom))(const Candidat&) {
    if (!nom) return nullptr;
    if (*nom == "maths") return maths;
    if (*nom == "francais") return francais;
    if (*nom == "anglais") return anglais;
    if (*nom == "specialite") return specialite;
    return moyenneDe;
}

void ajouterEnTete(Tampon& t, const Export& e) {
    const Format& f = e.f;
    ajouter(t, f.debut);
    for (const DefinitionDeChamp& d : CHAMPS) {
        if (!d.colonneDesSorties) continue;
        if (&d != &CHAMPS[PREMIERE_COLONNE]) ajouter(t, f.separateur);
        ajouterChamp(t, d.colonne, f);
    }
    if (e.moyenne) {
        ajouter(t, f.separateur);
        ajouterChamp(t, "moyenne", f);
    }
    for (std::string_view colonne : COLONNES_DU_CHOIX) {
        ajouter(t, f.separateur);
        ajouterChamp(t, colonne, f);
    }
    ajouter(t, f.finDeLigne);
}

}  // namespace

int exporter(const LigneDeCommande& ligne) {
    const std::string* format = derniereValeur(ligne, "--format");
    Export e{formatNomme(format), filtreDe(ligne)};
    e.seulement = donnee(ligne, "--seulement");
    e.moyenne = donnee(ligne, "--moyenne");
    e.sansChoix = donnee(ligne, "--sans-choix");
    e.note = noteNommee(derniereValeur(ligne, "--trier"));
    if (const std::string* rang = derniereValeur(ligne, "--rang")) {
        if (!texteVersEntier(*rang, e.rang) || e.rang < 1) {
            signaler(message::argumentInconnu(*rang));
            return 2;
        }
    }
    std::unique_ptr<Classeur> classeur;
    if (const int refus = classeurDemande(ligne, "exporter", classeur)) return refus;
    // Filtrés, seuls les candidats exportés restent en mémoire.
    const Selection garde{[&](const Candidat& c) { return e.garde(c); }, e.sansChoix};
    const bool filtrer = !e.filtre.vide() || e.sansChoix || e.rang > 0;
    ChaineChargee& l = chaineDeLaCommande();
    if (const int refus = lirePourUneCommande(l, filtrer ? &garde : nullptr)) return refus;
    // Un filtre qui ne garde personne se dit : l'en-tête seul n'est pas une réponse.
    const bool personne = filtrer && !l.candidats;
    if (e.note) rangerParUneNote(l, e.note);
    if (classeur) {
        ecrireLExportDansLeClasseur(*classeur, l, e);
        if (personne) direQuePersonneNEstGarde();
        return publierLeClasseur(*classeur, personne ? STATUT_PERSONNE : 0);
    }
    Tampon t(stdout);
    ajouterEnTete(t, e);
    {
        // Des parties seize fois plus petites que celles du chargement : une
        // ligne d'export par choix tient trois fois plus d'octets que l'écran,
        // et chaque partie en cours de mise en forme garde les siens.
        const std::vector<ListeCandidat> fines = petitesParties(l);
        // Quatre petites parties par fil à chaque tournée, prises à mesure que
        // les fils sont libres : les parties n'ont pas toutes autant de lignes,
        // et avec une seule par fil, les fils finis attendaient le plus lent.
        // Mesuré : docs/journal-des-mesures.md, « exporter : quatre petites parties par fil et par tournée ».
        ecrireChaine(
            t, l.candidats, 4 * filsDisponibles(),
            [&](Tampon& local, const MaillonCandidat* m) { ajouterLignes(local, m->candidat, e); }, fines);
    }
    if (personne) direQuePersonneNEstGarde();
    return finirLaSortie(t, personne ? STATUT_PERSONNE : 0);
}
