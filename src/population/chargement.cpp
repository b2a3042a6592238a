// SPDX-License-Identifier: GPL-3.0-or-later
// Chargement du fichier de données. Le fichier est lu exactement s'il suit le
// format, et refusé sinon, avec la ligne fautive et ce qui y était attendu :
// un fichier mal lu serait réécrit faux à la fin de l'exécution.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commun/textes.h"
#include "fiches/chaines.h"
#include "lignes/lignes.h"
#include "lignes/lignes_de_fiche.h"
#include "part2.h"
#include "population/chargement.h"
#include "vitesse/decoupe.h"
#include "vitesse/fils.h"
#include "vitesse/maillons.h"
#include "vitesse/tri.h"

namespace {

// La fiche d'un candidat dans le fichier, ligne par ligne, dans l'ordre où
// lireFiche la lit ; ses choix suivent. Un champ de plus se range ici : la
// lecture et la recherche des débuts de candidats au milieu du fichier
// suivent.
enum class Ligne { Numero, Nom, Prenom, Notes, NbChoix };
constexpr Ligne FICHE[] = {Ligne::Numero, Ligne::Nom, Ligne::Prenom, Ligne::Notes, Ligne::NbChoix};
// Combien de lignes de la fiche précèdent celle des notes.
constexpr std::size_t AVANT_LES_NOTES = [] {
    std::size_t n = 0;
    while (FICHE[n] != Ligne::Notes) ++n;
    return n;
}();

bool lireLigneDeFiche(Chargement& ch, Candidat& c, Ligne l) {
    float* notes[4] = {&c.moyMaths, &c.moyFrancais, &c.moyAnglais, &c.moySpecialite};
    switch (l) {
        case Ligne::Numero: return ligneEntier(ch, c.numero, "numéro de candidat attendu (entier)", false);
        case Ligne::Nom: return ligneMot(ch, c.nom, "nom attendu (un mot de 1 à 19 octets)");
        case Ligne::Prenom: return ligneTexte(ch, c.prenom, "prénom attendu (19 octets au plus)");
        case Ligne::Notes: return ligneNotes(ch, notes);
        case Ligne::NbChoix: return ligneEntier(ch, c.nbChoix, "nombre de choix attendu (entier positif ou nul)", true);
    }
    return false;
}

// Les choix sont lus dans l'ordre du fichier puis triés par département :
// l'ordre que donneraient des InsertC successifs, sans en avoir le coût. Des
// choix déjà dans l'ordre (tout fichier que le programme a écrit) se voient
// au passage, chaque département comparé au précédent tant qu'il est dans le
// cache, et ne sont pas triés.
// Mesuré : docs/journal-des-mesures.md, « Les choix dans l'ordre vus pendant la lecture ».
bool lireLesChoix(Chargement& ch, Candidat& c) {
    ListeChoix* queue = &c.choix;
    const MaillonChoix* precedent = nullptr;
    bool enOrdre = true;
    for (std::int32_t i = 0; i < c.nbChoix; ++i) {
        // Refusé, le candidat est rendu avec ce qui est déjà dans sa chaîne.
        Choix x;
        if (!lireC(ch, x)) return false;
        MaillonChoix* m = *queue = InsertTC(nullptr, x);
        enOrdre = enOrdre && (!precedent || std::strcmp(precedent->choix.departement, m->choix.departement) <= 0);
        precedent = m;
        queue = &m->suivant;
    }
    if (!enOrdre) {
        c.choix = trierChoix(c.choix, static_cast<std::size_t>(c.nbChoix));
        ch.commeEcrit = false;
    }
    return true;
}

bool lireFiche(Chargement& ch, Candidat& c) {
    c.choix = nullptr;
    for (const Ligne l : FICHE)
        if (!lireLigneDeFiche(ch, c, l)) return false;
    return true;
}

bool lireCandidat(Chargement& ch, Candidat& c) { return lireFiche(ch, c) && lireLesChoix(ch, c); }

// Les choix d'un candidat écarté sur sa fiche : lus et vérifiés comme les
// autres, mêmes refus, sans maillon ni tri.
bool passerLesChoix(Chargement& ch, std::int32_t nbChoix) {
    for (std::int32_t i = 0; i < nbChoix; ++i) {
        Choix x;
        if (!lireC(ch, x)) return false;
    }
    return true;
}

// Un nom qui ne vient pas avant celui du candidat d'avant : la chaîne reste
// dans l'ordre que le tri stable lui donnerait.
bool apres(const MaillonCandidat* precedent, const MaillonCandidat* m) {
    return !precedent || std::strcmp(precedent->candidat.nom, m->candidat.nom) <= 0;
}

// Une suite de candidats lus l'un après l'autre : leur chaîne dans l'ordre
// du fichier (refusée, elle garde ce qui a été lu, à rendre), son dernier
// maillon, leur nombre, s'ils y étaient déjà par nom (vu au passage, pendant
// que chaque nom est encore dans le cache), et la découpe : un candidat sur
// CANDIDATS_PAR_PARTIE, en commençant par le premier, et où il commence dans
// le fichier.
struct Suite {
    ListeCandidat tete = nullptr;
    MaillonCandidat* dernier = nullptr;
    std::int32_t nb = 0;
    bool enOrdre = true;
    Decoupe decoupe;
    // Ne garder que certains candidats : la chaîne n'a que ceux-là, gardes
    // les compte, et la découpe et l'ordre sont ceux de cette chaîne (sans
    // positions dans le fichier).
    const Selection* selection = nullptr;
    std::size_t gardes = 0;
    // Lue jusqu'au bout, chaque ligne telle que la sauvegarde l'écrirait.
    bool commeEcrite = false;
};

// Un candidat sur CANDIDATS_PAR_PETITE_PARTIE de la chaîne, et un sur
// CANDIDATS_PAR_PARTIE avec son rang et, la chaîne étant tout le fichier, sa
// position dans le fichier. Noté aussi pour les seuls candidats gardés par
// une sélection : qui écrit les gardés par les fils ne parcourt pas la
// chaîne pour la couper.
// Mesuré : docs/journal-des-mesures.md, « exporter : les gardés découpés pendant la lecture ».
void noterDansLaDecoupe(Decoupe& d, MaillonCandidat* m, std::size_t rang, std::optional<off_t> position) {
    if (rang % CANDIDATS_PAR_PETITE_PARTIE == 0) d.debutsDesPetitesParties.push_back(m);
    if (rang % CANDIDATS_PAR_PARTIE != 0) return;
    d.debuts.push_back(m);
    if (position) d.positions.push_back(*position);
    d.rangs.push_back(rang);
}

// Les candidats suivants, tant que encore() : la seule boucle de lecture, pour
// un fichier lu d'un bout à l'autre comme pour chaque morceau. false au
// premier refus.
// Mesuré : docs/journal-des-mesures.md, « L'ordre des noms vu pendant la lecture ».
template <class Encore>
bool lireCandidats(Chargement& ch, Suite& s, Encore encore) {
    ListeCandidat* queue = s.dernier ? &s.dernier->suivant : &s.tete;
    while (encore()) {
        // Le maillon d'un candidat est alloué avant ses choix, qui le suivent
        // ainsi en mémoire : qui parcourt la chaîne triée trouve un candidat
        // et ses choix au même endroit.
        MaillonCandidat* m = *queue = InsertT(nullptr, Candidat{});
        if (!s.selection) noterDansLaDecoupe(s.decoupe, m, static_cast<std::size_t>(s.nb), positionDansLeFichier(ch.r));
        ++s.nb;
        MaillonCandidat* const precedent = s.dernier;
        s.dernier = m;
        // Un candidat que sa fiche suffit à écarter l'est avant ses choix.
        // Mesuré : docs/journal-des-mesures.md, « chercher : les choix d'un candidat écarté lus sans maillon ».
        const bool surLaFiche = s.selection && s.selection->surLaFiche;
        if (!(surLaFiche ? lireFiche(ch, m->candidat) : lireCandidat(ch, m->candidat))) return false;
        if (s.selection) {
            if (!s.selection->choisit(m->candidat)) {
                const std::int32_t nbChoix = m->candidat.nbChoix;
                *queue = nullptr;
                s.dernier = precedent;
                libererCandidats(m);
                if (surLaFiche && !passerLesChoix(ch, nbChoix)) return false;
                continue;
            }
            if (surLaFiche && !lireLesChoix(ch, m->candidat)) return false;
            noterDansLaDecoupe(s.decoupe, m, s.gardes, std::nullopt);
            ++s.gardes;
        }
        s.enOrdre = s.enOrdre && apres(precedent, m);
        queue = &m->suivant;
    }
    return true;
}

bool lireFichier(Chargement& ch, std::int32_t& nb, Suite& s) {
    if (!ligneEntier(ch, nb, "nombre de candidats attendu (entier positif ou nul)", true)) return false;
    if (!lireCandidats(ch, s, [&] { return s.nb < nb; })) return false;
    std::string_view ligne;
    bool rienApres = true;  // la sauvegarde n'écrit rien après le dernier candidat
    while (lireLigne(ch.r, ligne)) {
        rienApres = false;
        if (!sansBlancs(ligne).empty()) return refuser(ch, "fin du fichier attendue", citation(ligne));
    }
    if (ch.r.tropLongue) return ligneTropLongue(ch);
    if (ch.r.erreur) return erreurDeLecture(ch);
    s.commeEcrite = ch.commeEcrit && rienApres;
    return true;
}

// --- Lecture en parallèle ---
//
// Un gros fichier se lit en plusieurs morceaux à la fois. Il faut savoir où
// commence un candidat au milieu du fichier : sous la forme que le programme
// écrit, une ligne de notes fait plus de 19 octets, ce qu'aucun texte ne
// peut, et un candidat commence AVANT_LES_NOTES lignes plus haut. Ce début
// n'est qu'une supposition, vérifiée : le morceau d'avant doit finir
// exactement là. Le premier morceau commence au vrai premier candidat ;
// chaque morceau lu sans faute et fini au début supposé du suivant prouve que
// ce début est vrai. Au moindre doute (une faute, un fichier d'une autre
// forme, un compte qui ne tombe pas juste), tout est rendu et le fichier est
// lu d'un bout à l'autre comme d'ordinaire, qui dit exactement ce qui ne va
// pas.

// Une ligne qui ne peut être qu'une ligne de notes : plus longue que tout
// texte, et quatre notes.
bool ligneDeNotesSure(std::string_view ligne) {
    float n[4];
    float* notes[4] = {&n[0], &n[1], &n[2], &n[3]};
    return ligne.size() > LONGUEUR_MAX_TEXTE && !quatreNotes(ligne, notes).attendu;
}

// Le début supposé du premier candidat dont la ligne de notes commence après
// l'octet depuis ; -1 s'il n'y en a pas dans le mégaoctet qui suit (un
// fichier d'une autre forme : chercher plus loin ne servirait à rien).
off_t debutSuppose(int fd, off_t depuis) {
    LecteurLignes r = lecteurSurPlage(fd, depuis - 1, TAILLE_LECTURE_COURTE);
    std::string_view ligne;
    // La fin de la ligne où tombe depuis - 1 : la suite commence une ligne.
    if (!lireLigne(r, ligne)) return -1;
    // Les débuts des dernières lignes lues, de quoi remonter de la ligne des
    // notes au début de la fiche.
    constexpr std::size_t GARDEES = AVANT_LES_NOTES + 1;
    off_t debuts[GARDEES] = {};
    for (std::size_t n = 0;; ++n) {
        const off_t debut = positionDansLeFichier(r);
        if (debut - depuis > (off_t{1} << 20) || !lireLigne(r, ligne)) return -1;
        debuts[n % GARDEES] = debut;
        if (n >= AVANT_LES_NOTES && ligneDeNotesSure(ligne)) return debuts[(n - AVANT_LES_NOTES) % GARDEES];
    }
}

struct Morceau {
    off_t debut = 0;
    off_t fin = 0;  // le début du morceau suivant, ou la taille du fichier
    Suite suite;
    bool juste = false;  // lu sans faute, et fini exactement à fin
    EmpreinteEnCours empreinte;
    PlageEmpreinte plage;  // l'empreinte de debut à fin, si le morceau est juste
    std::exception_ptr exception;
};

// Le lecteur est rendu avec son tampon, qui sert au morceau suivant.
void lireMorceau(LecteurLignes& lecteur, Morceau& m) {
    std::string refus;
    Chargement ch{std::move(lecteur), refus};
    try {
        m.juste = lireCandidats(ch, m.suite, [&] { return positionDansLeFichier(ch.r) < m.fin; }) &&
                  positionDansLeFichier(ch.r) == m.fin && !ch.r.erreur;
        m.suite.commeEcrite = ch.commeEcrit;
        if (m.juste && ch.r.empreinte) {
            empreinteJusquIci(ch.r);
            m.plage = finirEmpreinte(*ch.r.empreinte, m.fin);
        }
    } catch (...) {
        m.exception = std::current_exception();
    }
    lecteur = std::move(ch.r);
}

// Les morceaux du fichier : le premier au premier candidat (debut), les
// suivants aux débuts supposés, à peu près également espacés. Quelques lignes
// lues à chaque endroit : plus vite fait ici que de réveiller les fils.
// Mesuré : docs/journal-des-mesures.md, « Une équipe de fils lancée une fois ».
std::vector<Morceau> couperEnMorceaux(int fd, off_t taille, unsigned nbMorceaux, off_t debut) {
    std::vector<off_t> debuts = {debut};
    for (unsigned i = 1; i < nbMorceaux; ++i)
        if (const off_t suppose = debutSuppose(fd, taille / nbMorceaux * static_cast<off_t>(i));
            suppose > debuts.back())
            debuts.push_back(suppose);
    std::vector<Morceau> morceaux(debuts.size());
    for (std::size_t i = 0; i < debuts.size(); ++i) {
        morceaux[i].debut = debuts[i];
        morceaux[i].fin = i + 1 < debuts.size() ? debuts[i + 1] : taille;
    }
    return morceaux;
}

// Jusqu'à quatre morceaux par fil, que les fils se prennent à mesure qu'ils
// sont libres : un fil retardé (des défauts de page plus lents, un cœur
// partagé) n'en tient plus qu'un petit, et les autres ne l'attendent pas à
// la fin. Pas moins de 2 Mio par morceau au-delà d'un par fil : chaque fil
// qui lit prend au moins une grande page de maillons, et un petit fichier lu
// par tous les fils à la fois en prendrait plus qu'il n'a de maillons.
// Mesuré : docs/journal-des-mesures.md, « Plusieurs morceaux par fil ».
unsigned morceauxPour(off_t taille, unsigned nbFils) {
    constexpr unsigned PAR_FIL = 4;
    constexpr off_t AU_MOINS = off_t{2} << 20;
    return static_cast<unsigned>(std::max<off_t>(nbFils, std::min<off_t>(off_t{nbFils} * PAR_FIL, taille / AU_MOINS)));
}

// Les tampons de lecture des morceaux, un par fil au travail et non par
// morceau : des morceaux plus nombreux ne prennent pas plus de mémoire. Pris
// et rendus ici, par le fil qui lance les autres (voir preparerMaillons).
class TamponsDeLecture {
   public:
    explicit TamponsDeLecture(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) libres_.push_back(std::make_unique_for_overwrite<char[]>(TAILLE_LECTURE));
    }
    std::unique_ptr<char[]> prendre() {
        {
            std::lock_guard garde(verrou_);
            if (!libres_.empty()) {
                std::unique_ptr<char[]> t = std::move(libres_.back());
                libres_.pop_back();
                return t;
            }
        }
        return std::make_unique_for_overwrite<char[]>(TAILLE_LECTURE);
    }
    void rendre(std::unique_ptr<char[]> t) {
        std::lock_guard garde(verrou_);
        libres_.push_back(std::move(t));
    }

   private:
    std::mutex verrou_;
    std::vector<std::unique_ptr<char[]>> libres_;
};

// Les morceaux lus par l'équipe de fils. Ce que les fils utilisent est pris
// ici, avant qu'ils ne partent : voir preparerMaillons.
void lireLesMorceaux(int fd, std::vector<Morceau>& morceaux, bool avecEmpreinte) {
    for (Morceau& m : morceaux) {
        if (avecEmpreinte) m.empreinte = commencerEmpreinte(m.debut);
        const std::size_t parties = static_cast<std::size_t>(m.fin - m.debut) / (CANDIDATS_PAR_PARTIE * 32) + 2;
        m.suite.decoupe.debuts.reserve(parties);
        m.suite.decoupe.positions.reserve(parties);
        m.suite.decoupe.rangs.reserve(parties);
        m.suite.decoupe.debutsDesPetitesParties.reserve(4 * parties);
    }
    TamponsDeLecture tampons(std::min<std::size_t>(morceaux.size(), filsDisponibles()));
    preparerMaillons(morceaux.size());
    enParallele(morceaux.size(), [&](std::size_t i) {
        Morceau& m = morceaux[i];
        LecteurLignes lecteur = lecteurDansLeTampon(fd, m.debut, tampons.prendre());
        if (avecEmpreinte) lecteur.empreinte = &m.empreinte;
        lireMorceau(lecteur, m);
        tampons.rendre(std::move(lecteur.tampon));
    });
}

// Les morceaux reliés dans l'ordre du fichier, pour tout garder ou tout rendre.
void relierLesMorceaux(std::vector<Morceau>& morceaux, Suite& s) {
    ListeCandidat* queue = &s.tete;
    s.commeEcrite = true;
    for (Morceau& m : morceaux) {
        s.commeEcrite = s.commeEcrite && m.suite.commeEcrite;
        const auto avant = s.selection ? s.gardes : static_cast<std::size_t>(s.nb);
        s.nb += m.suite.nb;
        s.gardes += m.suite.gardes;
        if (!m.suite.tete) continue;
        s.enOrdre = s.enOrdre && m.suite.enOrdre && apres(s.dernier, m.suite.tete);
        s.dernier = m.suite.dernier;
        s.decoupe.debuts.insert(s.decoupe.debuts.end(), m.suite.decoupe.debuts.begin(), m.suite.decoupe.debuts.end());
        s.decoupe.positions.insert(s.decoupe.positions.end(), m.suite.decoupe.positions.begin(),
                                   m.suite.decoupe.positions.end());
        for (const std::size_t rang : m.suite.decoupe.rangs) s.decoupe.rangs.push_back(avant + rang);
        s.decoupe.debutsDesPetitesParties.insert(s.decoupe.debutsDesPetitesParties.end(),
                                                 m.suite.decoupe.debutsDesPetitesParties.begin(),
                                                 m.suite.decoupe.debutsDesPetitesParties.end());
        *queue = m.suite.tete;
        queue = &m.suite.dernier->suivant;
    }
}

// Les candidats du fichier dans l'ordre du fichier, lus par morceaux (voir
// morceauxPour) ; false, sans rien garder, au moindre doute. morceauxLus
// reçoit le nombre de morceaux.
// Mesuré : docs/journal-des-mesures.md, « Chargement en parallèle (14 fils) ».
bool lireEnParallele(int fd, off_t taille, unsigned nbFils, std::int32_t& nb, Suite& s, Empreinte* empreinte,
                     std::size_t& morceauxLus) {
    std::string refus;
    Chargement ch{lecteurSurPlage(fd, 0), refus};
    EmpreinteEnCours enTete;
    if (empreinte) {
        enTete = commencerEmpreinte(0);
        ch.r.empreinte = &enTete;
    }
    sauterMarqueDOrdre(ch.r);
    if (!ligneEntier(ch, nb, "", true)) return false;
    std::vector<Morceau> morceaux =
        couperEnMorceaux(fd, taille, morceauxPour(taille, nbFils), positionDansLeFichier(ch.r));
    for (Morceau& m : morceaux) m.suite.selection = s.selection;
    lireLesMorceaux(fd, morceaux, empreinte);
    relierLesMorceaux(morceaux, s);
    s.commeEcrite = s.commeEcrite && ch.commeEcrit;  // l'en-tête aussi, comme d'un bout à l'autre
    for (const Morceau& m : morceaux)
        if (m.exception) {
            libererCandidats(std::exchange(s.tete, nullptr));
            std::rethrow_exception(m.exception);
        }
    const bool juste = std::all_of(morceaux.begin(), morceaux.end(), [](const Morceau& m) { return m.juste; });
    if (!juste || s.nb != nb) {
        libererCandidats(std::exchange(s.tete, nullptr));
        return false;
    }
    if (empreinte) {
        empreinteJusquIci(ch.r);
        empreinte->plages = {finirEmpreinte(enTete, morceaux.front().debut)};
        for (const Morceau& m : morceaux) empreinte->plages.push_back(m.plage);
    }
    morceauxLus = morceaux.size();
    return true;
}

// Le fichier lu d'un bout à l'autre par un seul fil.
bool lireDUnBoutALAutre(LecteurLignes lecteur, std::string& refus, std::int32_t& nb, Suite& s, Empreinte* empreinte) {
    Chargement ch{std::move(lecteur), refus};
    EmpreinteEnCours tout;
    if (empreinte) {
        tout = commencerEmpreinte(0);
        ch.r.empreinte = &tout;
    }
    sauterMarqueDOrdre(ch.r);
    if (!lireFichier(ch, nb, s)) return false;
    if (empreinte) {
        empreinteJusquIci(ch.r);
        empreinte->plages = {finirEmpreinte(tout, positionDansLeFichier(ch.r))};
    }
    return true;
}

// Le chargement lui-même : depuis un vrai fichier fd de taille octets (lu
// par morceaux si nbFils > 1, d'un bout à l'autre sinon ou au moindre doute)
// ou, si fd < 0, depuis le flux, d'un bout à l'autre.
ChaineChargee chargerDepuis(int fd, off_t taille, std::FILE* flux, unsigned nbFils, const Selection* selection,
                            std::size_t* morceauxLus) {
    ChaineChargee c;
    std::int32_t nb = 0;
    Suite s;
    s.selection = selection;
    std::size_t morceaux = 1;
    bool lu = fd >= 0 && nbFils > 1 && lireEnParallele(fd, taille, nbFils, nb, s, &c.empreinte, morceaux);
    if (!lu) {
        s = Suite{};
        s.selection = selection;
        morceaux = 1;
        lu = lireDUnBoutALAutre(fd >= 0 ? lecteurSurPlage(fd, 0) : lecteurSur(flux), c.refus, nb, s, &c.empreinte);
    }
    if (morceauxLus) *morceauxLus = morceaux;
    if (!lu) {
        libererCandidats(s.tete);
        c.empreinte = {};
        return c;
    }
    c.nbCandidats = nb;
    // Un fichier que le programme a écrit est déjà dans l'ordre : ni tri ni
    // second parcours de la chaîne pour le vérifier.
    const std::size_t gardes = selection ? s.gardes : static_cast<std::size_t>(nb);
    c.candidats = s.enOrdre ? s.tete : trierCandidats(s.tete, gardes, s.decoupe);
    c.decoupe = std::move(s.decoupe);
    // Les candidats choisis ne sont pas tout le fichier : rien ne se compare à lui.
    c.decoupe.commeEcrite = !selection && s.enOrdre && s.commeEcrite;
    return c;
}

// La taille d'un vrai fichier ; -1 pour un tube, un terminal, ou un fichier
// que fstat ne dit pas.
off_t tailleDUnFichier(int fd) {
    struct stat st;
    return fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
}

}  // namespace

ChaineChargee::ChaineChargee(ChaineChargee&& autre) noexcept
    : candidats(std::exchange(autre.candidats, nullptr)),
      nbCandidats(autre.nbCandidats),
      refus(std::move(autre.refus)),
      decoupe(std::move(autre.decoupe)),
      empreinte(std::move(autre.empreinte)) {}

ChaineChargee& ChaineChargee::operator=(ChaineChargee&& autre) noexcept {
    if (this != &autre) {
        libererParParties(std::exchange(candidats, std::exchange(autre.candidats, nullptr)), decoupe.debuts);
        nbCandidats = autre.nbCandidats;
        refus = std::move(autre.refus);
        decoupe = std::move(autre.decoupe);
        empreinte = std::move(autre.empreinte);
    }
    return *this;
}

ChaineChargee::~ChaineChargee() { libererParParties(candidats, decoupe.debuts); }

Parties parties(const ChaineChargee& c) { return c.decoupe.debuts; }
Parties petitesPartiesDuChargement(const ChaineChargee& c) { return c.decoupe.debutsDesPetitesParties; }

// Sans petites parties notées au chargement (une chaîne triée), chaque fil
// redécoupe une partie.
// Mesuré : docs/journal-des-mesures.md, « exporter : des parties plus petites », « exporter : les petites parties
// notées au chargement ».
std::vector<ListeCandidat> petitesParties(const ChaineChargee& c) {
    const Decoupe& d = c.decoupe;
    if (!d.debutsDesPetitesParties.empty()) return d.debutsDesPetitesParties;
    std::vector<std::vector<ListeCandidat>> sous(d.debuts.size());
    enParallele(d.debuts.size(), [&](std::size_t p) {
        const ListeCandidat fin = p + 1 < d.debuts.size() ? d.debuts[p + 1] : nullptr;
        std::size_t k = 0;
        for (ListeCandidat m = d.debuts[p]; m != fin; m = m->suivant, ++k)
            if (k % CANDIDATS_PAR_PETITE_PARTIE == 0) sous[p].push_back(m);
    });
    std::vector<ListeCandidat> fines;
    for (const auto& v : sous) fines.insert(fines.end(), v.begin(), v.end());
    return fines;
}

void garderJusquALaFin(ChaineChargee& c) {
    // Atteignables d'ici jusqu'à la fin, pour LeakSanitizer qui sinon les
    // dirait perdus.
    static auto* const gardees = new std::vector<ListeCandidat>;
    try {
        gardees->push_back(c.candidats);
    } catch (const std::bad_alloc&) {
        return;  // sans place pour la garder, la chaîne est rendue à la destruction
    }
    c.candidats = nullptr;
    c.decoupe = Decoupe{};
}

void libererParParties(ListeCandidat l, Parties connues) {
    if (connues.empty() || connues.front() != l) return libererCandidats(l);
    enParallele(connues.size(), [&](std::size_t i) {
        const ListeCandidat fin = i + 1 < connues.size() ? connues[i + 1] : nullptr;
        for (ListeCandidat m = connues[i]; m != fin;) {
            const ListeCandidat suite = m->suivant;
            m->suivant = nullptr;
            libererCandidats(m);
            m = suite;
        }
    });
}

// Pour les essais, qui choisissent le nombre de fils (tests/chargement_par_fils.h).
ChaineChargee chargerParFils(int fd, unsigned nbFils, const Selection* selection, std::size_t* morceauxLus);
ChaineChargee chargerParFils(int fd, unsigned nbFils, const Selection* selection, std::size_t* morceauxLus) {
    const off_t taille = tailleDUnFichier(fd);
    return chargerDepuis(taille >= 0 ? fd : -1, taille, nullptr, nbFils, selection, morceauxLus);
}

ChaineChargee charger(int fd, off_t taille, const Selection* selection) {
    return chargerDepuis(fd, taille, nullptr, filsPourTaille(taille), selection, nullptr);
}

ListeCandidat rendreCommeUnFlux(ChaineChargee&& c, ListeCandidat l, int& nbCandidats, std::string& refus,
                                Decoupe* decoupe, Empreinte* empreinte) {
    if (decoupe) *decoupe = Decoupe{};
    refus = c.refus;
    if (!refus.empty()) return l;
    nbCandidats = c.nbCandidats;
    if (empreinte) *empreinte = std::move(c.empreinte);
    // Rangés parmi d'autres candidats, les débuts ne vaudraient plus.
    if (decoupe && !l) *decoupe = std::move(c.decoupe);
    return fusionnerCandidats(l, std::exchange(c.candidats, nullptr));
}

ListeCandidat Chargementlistecandidat(std::FILE* flux, ListeCandidat l, int& nbCandidats, std::string& refus,
                                      Decoupe* decoupe, Empreinte* empreinte) {
    // Un vrai fichier ouvert à son début se lit comme le fichier qu'il est ;
    // tout autre flux, d'un bout à l'autre.
    const int fd = fileno(flux);
    const off_t taille = std::ftell(flux) == 0 ? tailleDUnFichier(fd) : -1;
    ChaineChargee c;
    try {
        c = chargerDepuis(taille >= 0 ? fd : -1, taille, flux, taille >= 0 ? filsPourTaille(taille) : 1, nullptr,
                          nullptr);
    } catch (...) {
        (void)std::fclose(flux);  // un flux qui n'a été que lu : rien à perdre
        throw;
    }
    (void)std::fclose(flux);
    return rendreCommeUnFlux(std::move(c), l, nbCandidats, refus, decoupe, empreinte);
}
