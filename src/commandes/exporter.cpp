// SPDX-License-Identifier: GPL-3.0-or-later
// candidatures exporter : les candidatures en CSV, une ligne par choix.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "commandes/commandes.h"
#include "commandes/commandes_communes.h"
#include "lignes/mise_en_forme.h"
#include "lignes/regard_csv.h"
#include "vitesse/fils.h"

namespace {

// tableur : ce qu'un tableur réglé en français ouvre d'un double clic ; csv :
// la RFC 4180 telle quelle, pour d'autres programmes.
struct Format {
    char separateur;
    char virgule;  // des notes
    std::string_view finDeLigne;
    std::string_view debut;  // la marque d'ordre des octets UTF-8, ou rien
    bool gardeDesFormules;
};
constexpr Format TABLEUR{';', ',', "\r\n", "\xEF\xBB\xBF", true};
constexpr Format CSV{',', '.', "\n", "", false};

// Les colonnes d'un choix, après celles du candidat (lignes/champs.h).
constexpr std::string_view COLONNES_DU_CHOIX[] = {
    "place dans la liste du fichier (par département, pas une préférence)", "ville", "département", "code 1", "code 2"};

// Un champ, entre guillemets s'il tient un octet à protéger (les guillemets
// doublés).
// Chaque octet regardé une fois : find_first_of chercherait chacun dans la
// liste des octets à part, un appel par octet.
// Mesuré : docs/journal-des-mesures.md, « exporter : les champs regardés d'un seul passage ».
void ajouterChamp(Tampon& t, std::string_view v, const Format& f) {
    if (std::ranges::none_of(v, [&](char c) { return aProteger(c, f.separateur); })) return ajouter(t, v);
    ajouter(t, '"');
    for (char c : v) {
        if (c == '"') ajouter(t, '"');
        ajouter(t, c);
    }
    ajouter(t, '"');
}

// Un texte venu des données. Au tableur, un texte qui commence comme une
// formule (= + - @, ou une tabulation ou un retour chariot, que certains
// tableurs sautent) reçoit une apostrophe devant : il reste un texte, et la
// formule ne s'exécute jamais.
// Le cas rare, à part pour que le cas courant reste court et se mette en
// ligne : un champ entre guillemets, ou gardé d'une formule.
[[gnu::noinline]] void ajouterTexteProtege(Tampon& t, std::string_view v, bool formule, const Format& f) {
    if (formule) return ajouterChamp(t, "'" + std::string(v), f);
    ajouterChamp(t, v, f);
}

inline void ajouterTexteDesDonnees(Tampon& t, const char (&texte)[TAILLE_TEXTE], const Format& f) {
    const Regard r = regarder(texte, f.separateur);
    constexpr std::string_view DEBUTS_DE_FORMULE = "=+-@\t\r";
    const bool formule = f.gardeDesFormules && r.longueur > 0 &&
                         std::ranges::find(DEBUTS_DE_FORMULE, texte[0]) != DEBUTS_DE_FORMULE.end();
    if (r.aProteger || formule) return ajouterTexteProtege(t, std::string_view(texte, r.longueur), formule, f);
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

void ajouterColonnesDuCandidat(Tampon& t, const Candidat& c, const Format& f) {
    pourChaqueChamp([&]<std::size_t I>() {
        constexpr DefinitionDeChamp d = CHAMPS[I];
        if constexpr (d.colonneDesSorties) {
            if constexpr (I != PREMIERE_COLONNE) ajouter(t, f.separateur);
            ajouterAuFormat(t, valeurDe<d.champ>(c), f);
        }
    });
}

// Les lignes d'un candidat : une par choix, ou une aux colonnes de choix vides.
// Les colonnes du candidat, les mêmes sur chacune de ses lignes, sont mises
// en forme une fois, puis copiées.
// Mesuré : docs/journal-des-mesures.md, « exporter : l'étudiant mis en forme une fois ».
void ajouterLignes(Tampon& t, const Candidat& c, const Format& f) {
    // Un tampon par fil pour les colonnes du candidat, non un par
    // candidat : ses 64 Kio pris sur la pile à chaque candidat y étaient
    // sondés page à page.
    // Mesuré : docs/journal-des-mesures.md, « exporter : un tampon par fil pour l'étudiant ».
    thread_local std::string colonnes;
    thread_local Tampon local(colonnes);
    colonnes.clear();
    ajouterColonnesDuCandidat(local, c, f);
    vider(local);
    int place = 0;
    for (ListeChoix l = c.choix; l; l = l->suivant) {
        ajouter(t, colonnes);
        ajouter(t, f.separateur);
        ajouterEntier(t, ++place);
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

// Le filtre : un choix de cette ville et de ce département (ceux qui sont
// donnés), octet pour octet, à n'importe quelle place.
struct Filtre {
    const std::string* ville = nullptr;
    const std::string* departement = nullptr;
    bool garde(const Candidat& c) const {
        for (ListeChoix l = c.choix; l; l = l->suivant)
            if ((!ville || *ville == l->choix.ville) && (!departement || *departement == l->choix.departement))
                return true;
        return false;
    }
};

const std::string* valeur(const LigneDeCommande& ligne, const char* option) {
    const auto v = ligne.valeurs.find(option);
    return v == ligne.valeurs.end() ? nullptr : &v->second;
}

}  // namespace

int exporter(const LigneDeCommande& ligne) {
    const std::string* format = valeur(ligne, "--format");
    const Format& f = format && *format == "csv" ? CSV : TABLEUR;
    const Filtre filtre{valeur(ligne, "--ville"), valeur(ligne, "--departement")};
    // Filtrés, seuls les candidats exportés restent en mémoire.
    const Selection garde{[&](const Candidat& c) { return filtre.garde(c); }};
    const bool filtrer = filtre.ville || filtre.departement;
    ChaineChargee& l = chaineDeLaCommande();
    if (const int refus = lirePourUneCommande(l, filtrer ? &garde : nullptr)) return refus;
    Tampon t(stdout);
    ajouter(t, f.debut);
    for (const DefinitionDeChamp& d : CHAMPS) {
        if (!d.colonneDesSorties) continue;
        if (&d != &CHAMPS[PREMIERE_COLONNE]) ajouter(t, f.separateur);
        ajouterChamp(t, d.colonne, f);
    }
    for (std::string_view colonne : COLONNES_DU_CHOIX) {
        ajouter(t, f.separateur);
        ajouterChamp(t, colonne, f);
    }
    ajouter(t, f.finDeLigne);
    // Des parties seize fois plus petites que celles du chargement : une ligne
    // d'export par choix tient trois fois plus d'octets que l'écran, et chaque
    // partie en cours de mise en forme garde les siens.
    const std::vector<ListeCandidat> fines = petitesParties(l);
    // Quatre petites parties par fil à chaque tournée, prises à mesure que
    // les fils sont libres : les parties n'ont pas toutes autant de lignes,
    // et avec une seule par fil, les fils finis attendaient le plus lent.
    // Mesuré : docs/journal-des-mesures.md, « exporter : quatre petites parties par fil et par tournée ».
    ecrireChaine(
        t, l.candidats, 4 * filsDisponibles(),
        [&](Tampon& local, const MaillonCandidat* m) { ajouterLignes(local, m->candidat, f); }, fines);
    return finirLaSortie(t, 0);
}
