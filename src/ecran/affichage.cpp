// SPDX-License-Identifier: GPL-3.0-or-later
// Affichage des fiches à l'écran, octet pour octet dans la disposition que
// lisent les scripts des utilisateurs.
#include "ecran/affichage.h"
#include "commun/messages.h"
#include "ecran/pagination.h"
#include "lignes/mise_en_forme.h"
#include "lignes/tampon.h"
#include "part2.h"

#include <atomic>
#include <new>

namespace {

void ecrireC(Tampon& t, const Candidat& c) { ajouterLignesDuCandidat(t, c, "\t"); }

void ecrireNom(Tampon& t, const Candidat& c) {
    ajouterTexte(t, c.nom);
    ajouter(t, '\n');
    ajouterTexte(t, c.prenom);
    ajouter(t, '\n');
}

void ecrireCh(Tampon& t, const Choix& c) { ajouterLignesDuChoix(t, c, " \n"); }

void ecrireListChoix(Tampon& t, ListeChoix l) {
    for (; l; l = l->suivant) ecrireCh(t, l->choix);
}

// Ce qui suit un candidat sans choix. Le repère des scripts n'a pas de fin
// de ligne : ce qui suit s'affiche sur la même ligne. À une personne, au
// terminal, la fiche le dit en clair.
constexpr const char* REPERE_SANS_CHOIX = "whybitch";
constexpr const char* SANS_CHOIX_EN_CLAIR = "(aucun choix)\n";

void ecrireCandidatEtChoix(Tampon& t, const Candidat& c, const char* sansChoix = REPERE_SANS_CHOIX) {
    ecrireC(t, c);
    if (!c.choix) ajouter(t, sansChoix);
    ecrireListChoix(t, c.choix);
}

// Chaque opération publique a son tampon, vidé dans la sortie à la fin.
// Une sortie qui ne peut plus être écrite (un lecteur parti, un disque
// plein) arrête les longs affichages : la suite n'irait nulle part.
template <class Ecrire>
void afficher(std::FILE* sortie, Ecrire ecrire) {
    Tampon t(sortie);
    ecrire(t);
    vider(t);
}

}  // namespace

void AffC(Candidat c, std::FILE* sortie) {
    afficher(sortie, [&](Tampon& t) { ecrireC(t, c); });
}

void affnomcand(Candidat c, std::FILE* sortie) {
    afficher(sortie, [&](Tampon& t) { ecrireNom(t, c); });
}

void AffCh(Choix c, std::FILE* sortie) {
    afficher(sortie, [&](Tampon& t) { ecrireCh(t, c); });
}

void AffListChoix(ListeChoix l, std::FILE* sortie) {
    afficher(sortie, [&](Tampon& t) { ecrireListChoix(t, l); });
}

void AffCandidatEtChoix(const Candidat& c, std::FILE* sortie) {
    afficher(sortie, [&](Tampon& t) { ecrireCandidatEtChoix(t, c); });
}

// Toute une population : mise en forme par plusieurs fils, affichée dans l'ordre.
void AffListeCandidat(MaillonCandidat* m, std::FILE* sortie) { AffListeCandidat(m, Parties{}, sortie); }

namespace {

void afficherLaPopulation(MaillonCandidat* m, Parties connues, std::FILE* sortie, const char* sansChoix) {
    afficher(sortie, [&](Tampon& t) {
        ecrireChaine(
            t, m, filsDisponibles(),
            [sansChoix](Tampon& local, const MaillonCandidat* c) {
                ecrireCandidatEtChoix(local, c->candidat, sansChoix);
            },
            connues);
    });
}

}  // namespace

void AffListeCandidat(MaillonCandidat* m, Parties connues, std::FILE* sortie) {
    afficherLaPopulation(m, connues, sortie, REPERE_SANS_CHOIX);
}

// Chaque recherche repart du candidat qui suit le dernier affiché : un seul
// parcours de la chaîne en tout.
void AffCandid(MaillonCandidat* m, const char* ville, const char* departement, std::FILE* sortie) {
    afficher(sortie, [&](Tampon& t) {
        if (!m) ajouter(t, message::PAS_DE_CANDIDAT);
        for (; m && !t.erreur; m = recherchevilledpt(m->suivant, ville, departement)) ecrireNom(t, m->candidat);
    });
}

namespace {

// Les candidats d'une ville et d'un département dans toute la chaîne qui
// commence en a.candidat, en parties connues : chaque partie cherchée par un fil de l'équipe, les noms
// affichés dans l'ordre de la chaîne, comme AffCandid les afficherait.
// Mesuré : docs/journal-des-mesures.md, « La liste sur les parties ».
void afficherCandidatsParParties(std::FILE* sortie, const AAfficher& a, Parties connues) {
    std::atomic<bool> trouve = false;
    afficher(sortie, [&](Tampon& t) {
        ecrireChaine(
            t, a.candidat, filsDisponibles(),
            [&](Tampon& local, const MaillonCandidat* c) {
                if (!premierChoixEst(c->candidat, a.ville.c_str(), a.departement.c_str())) return;
                trouve = true;
                ecrireNom(local, c->candidat);
            },
            connues);
        if (!trouve && !t.erreur) ajouter(t, message::PAS_DE_CANDIDAT);
    });
}

// aUnePersonne : au terminal, un candidat sans choix dit en clair.
bool afficherDans(std::FILE* sortie, const AAfficher& a, Parties connues, bool aUnePersonne) {
    const char* sansChoix = aUnePersonne ? SANS_CHOIX_EN_CLAIR : REPERE_SANS_CHOIX;
    switch (a.quoi) {
        case AAfficher::Quoi::Rien: break;
        case AAfficher::Quoi::NouvelleListe:
            if (sortie == stdout)
                dire(message::NOUVELLE_LISTE);
            else
                (void)std::fputs(message::NOUVELLE_LISTE, sortie);
            afficher(sortie, [&](Tampon& t) { ecrireCandidatEtChoix(t, a.candidat->candidat, sansChoix); });
            break;
        case AAfficher::Quoi::Candidats:
            if (!connues.empty() && a.candidat == connues.front())
                afficherCandidatsParParties(sortie, a, connues);
            else
                AffCandid(recherchevilledpt(a.candidat, a.ville.c_str(), a.departement.c_str()), a.ville.c_str(),
                          a.departement.c_str(), sortie);
            break;
        // Affichée pendant que le fichier s'enregistre : la mémoire qui manque
        // ne doit pas coûter l'enregistrement.
        case AAfficher::Quoi::Population: try { afficherLaPopulation(a.candidat, connues, sortie, sansChoix);
            } catch (const std::bad_alloc&) {
                return false;
            }
            break;
    }
    return true;
}

}  // namespace

Affiche afficher(const AAfficher& a, Parties connues, bool auPager) {
    if (!auPager) return {afficherDans(stdout, a, connues, false), false};
    SortiePaginee sortie;
    Affiche fait;
    fait.entier = afficherDans(sortie.flux(), a, connues, true);
    fait.pagine = sortie.fermer();
    return fait;
}
