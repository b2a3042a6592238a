// SPDX-License-Identifier: GPL-3.0-or-later
// Le dialogue : une exécution charge la population du fichier de données,
// pose une question, fait une opération, réécrit le fichier et se termine.
//
// Une opération est une ligne d'un menu : ses questions (demander), puis ce
// qu'elle fait (faire), qui rend ce qu'il reste à afficher. Entre les deux,
// l'opération devient due (operationDue) : c'est le cadre qui s'en charge,
// pour toutes.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>

#include "commandes/arguments.h"
#include "commun/messages.h"
#include "commun/statuts.h"
#include "commun/textes.h"
#include "dialogue/arrets.h"
#include "dialogue/au_terminal.h"
#include "dialogue/sauvegarde.h"
#include "ecran/affichage.h"
#include "ecran/clavier.h"
#include "ecran/terminal.h"
#include "part2.h"
#include "population/enregistrement.h"
#include "population/population.h"

namespace {

struct Operation;

// Ce qu'une exécution a donné ; son statut de sortie s'en tire en un seul
// endroit (statutDeSortie).
struct Bilan {
    bool echec = false;           // ce qui était demandé n'a pas été fait (statut 255)
    bool enregistre = false;      // le fichier tient ce que l'opération a fait
    bool affichageEntier = true;  // false : la mémoire a manqué pour l'affichage
    bool dossierNonSynchronise = false;
};

// Les réponses d'une opération, lues avant qu'elle ne soit faite.
struct Reponses {
    const Operation* gestion = nullptr;  // l'opération choisie au menu de gestion
    MaillonCandidat* candidat = nullptr;
    MaillonChoix* choix = nullptr;
    Choix nouveau{};
    std::string ville, departement;
};

struct Operation {
    int reponse;  // au menu
    // Pose les questions ; false si l'opération n'a pas lieu (fin de l'entrée,
    // rien à faire).
    bool (*demander)(Population&, Reponses&);
    AAfficher (*faire)(Population&, Reponses&);
};

// Le candidat dont l'utilisateur tape le nom, redemandé tant qu'aucun ne le
// porte ; rien à la fin de l'entrée. Au terminal, des chiffres seuls
// désignent le candidat de ce numéro.
MaillonCandidat* demanderCandidat(ListeCandidat l) {
    dire(message::NOM_DEMANDE);
    poserLaQuestion(Question::Nom);
    std::string nom;
    for (;;) {
        if (!lireMot(clavier(), nom)) return nullptr;
        if (enModeTerminal() && queDesChiffres(nom)) {
            MaillonCandidat* choisi = nullptr;
            if (choisirParNumero(l, nom, choisi)) return choisi;
            dire(message::NOM_DEMANDE);
            continue;
        }
        if (MaillonCandidat* m = recherchenom(l, nom.c_str()))
            return enModeTerminal() ? choisirParmiLesHomonymes(m) : m;
        if (enModeTerminal()) montrerLesNomsProches(nomsProches(nom));
        dire(message::NOM_INCONNU);
    }
}

// Au terminal, le choix à changer ou à supprimer se désigne par sa place dans
// la liste montrée (deux choix d'un même département se distinguent ainsi),
// ou par son département s'il n'en désigne qu'un. question : celle du
// dialogue. nullptr à la fin de l'entrée.
MaillonChoix* designerUnChoix(Population& p, Reponses& r, const char* question) {
    for (;;) {
        montrerLesChoix(r.candidat->candidat);
        dire(question);
        poserLaQuestion(Question::Departement);
        completerAvec(p.candidats, parties(p), &r.candidat->candidat);
        if (!lireMot(clavier(), r.departement)) return nullptr;
        if (MaillonChoix* c = choixDesigne(r.candidat->candidat, r.departement)) {
            completerAvec(p.candidats, parties(p), nullptr);
            return c;
        }
    }
}

// --- Gestion d'une candidature : le candidat est déjà choisi ---

bool demanderAjout(Population&, Reponses& r) {
    const std::optional<Choix> c = lirechx();
    if (c) r.nouveau = *c;
    return c.has_value();
}

AAfficher faireAjout(Population& p, Reponses& r) {
    ajouterChoix(p, *r.candidat, r.nouveau);
    return {AAfficher::Quoi::Population, p.candidats, {}, {}};
}

bool demanderModification(Population& p, Reponses& r) {
    // Sans choix, aucun département ne peut être trouvé : on ne le demande pas.
    if (!r.candidat->candidat.choix) {
        dire(message::AUCUNE_CANDIDATURE);
        return false;
    }
    if (enModeTerminal()) {
        if (!(r.choix = designerUnChoix(p, r, message::DEPARTEMENT_A_MODIFIER))) return false;
        return demanderAjout(p, r);
    }
    dire(message::DEPARTEMENT_A_MODIFIER);
    poserLaQuestion(Question::Departement);
    completerAvec(p.candidats, parties(p), &r.candidat->candidat);
    for (;;) {
        if (!lireMot(clavier(), r.departement)) return false;
        if ((r.choix = recherchechx(r.candidat->candidat.choix, r.departement.c_str()))) break;
        dire(message::DEPARTEMENT_INCONNU);
    }
    completerAvec(p.candidats, parties(p), nullptr);
    return demanderAjout(p, r);
}

AAfficher faireModification(Population& p, Reponses& r) {
    modifierChoix(p, *r.candidat, *r.choix, r.nouveau);
    return {AAfficher::Quoi::Population, r.candidat, {}, {}};
}

// Au terminal, le choix à supprimer est montré et la suppression confirmée ;
// non : la question revient.
bool demanderSuppression(Population& p, Reponses& r) {
    if (!enModeTerminal()) {
        dire(message::DEPARTEMENT_A_SUPPRIMER);
        poserLaQuestion(Question::Departement);
        completerAvec(p.candidats, parties(p), &r.candidat->candidat);
        return lireMot(clavier(), r.departement);
    }
    for (;;) {
        if (!r.candidat->candidat.choix) {
            montrerLesChoix(r.candidat->candidat);
            return false;
        }
        if (!(r.choix = designerUnChoix(p, r, message::DEPARTEMENT_A_SUPPRIMER))) return false;
        dire(std::string("  ") + r.choix->choix.ville + "  " + r.choix->choix.departement + "\n");
        if (confirme(message::SUPPRIMER_CE_CHOIX)) return true;
        dire(message::RIEN_SUPPRIME);
    }
}

AAfficher faireSuppression(Population& p, Reponses& r) {
    if (r.choix)
        supprimerCeChoix(p, *r.candidat, r.choix);
    else
        supprimerChoix(p, *r.candidat, r.departement.c_str());
    return {AAfficher::Quoi::NouvelleListe, r.candidat, {}, {}};
}

constexpr Operation MENU_GESTION[] = {
    {1, demanderAjout, faireAjout},
    {2, demanderModification, faireModification},
    {3, demanderSuppression, faireSuppression},
};

// --- Le menu principal ---

// Une opération de gestion : laquelle, le candidat, puis ses questions.
bool demanderGestion(Population& p, Reponses& r) {
    dire(message::MENU_GESTION);
    for (;;) {
        int reponse = 0;
        const Lecture lu = lireEntier(clavier(), reponse);
        if (lu == Lecture::Fin) return false;
        for (const Operation& o : MENU_GESTION)
            if (lu == Lecture::Lue && o.reponse == reponse) r.gestion = &o;
        // Au terminal, une réponse hors du menu est redemandée, comme au menu
        // principal ; pour les scripts, elle termine l'opération.
        if (r.gestion || !enModeTerminal()) break;
        dire(message::ERREUR_DE_GESTION + std::string(message::MENU_GESTION));
    }
    if (!r.gestion) return false;
    // Sans candidat, aucun nom ne peut être trouvé : on ne le demande pas.
    if (!p.candidats) {
        dire(message::AUCUN_CANDIDAT);
        return false;
    }
    return (r.candidat = demanderCandidat(p.candidats)) && r.gestion->demander(p, r);
}

AAfficher faireGestion(Population& p, Reponses& r) { return r.gestion->faire(p, r); }

bool demanderListe(Population&, Reponses& r) {
    dire(message::VILLE_A_LISTER);
    poserLaQuestion(Question::Ville);
    if (!lireMot(clavier(), r.ville)) return false;
    dire(message::DEPARTEMENT_A_LISTER);
    poserLaQuestion(Question::Departement);
    return lireMot(clavier(), r.departement);
}

// La recherche des candidats se fait à l'affichage, sur toute la population.
AAfficher faireListe(Population& p, Reponses& r) {
    return {AAfficher::Quoi::Candidats, p.candidats, r.ville, r.departement};
}

constexpr Operation MENU[] = {
    {1, demanderGestion, faireGestion},
    {2, demanderListe, faireListe},
};
// La réponse qui ne fait rien (le fichier est tout de même réécrit s'il n'est
// pas déjà sous la forme exacte que le programme écrit).
constexpr int QUITTER = 3;

// L'opération choisie au menu principal, redemandée tant que la réponse n'est
// pas l'une du menu ; rien pour Quitter ou à la fin de l'entrée. Sans
// gestionPermise (au terminal, qui ne peut écrire le fichier), la gestion
// est refusée en le disant.
const Operation* choisirAuMenu(bool gestionPermise) {
    dire(message::MENU);
    int reponse = 0;
    Lecture lu = lireEntier(clavier(), reponse);
    if (lu == Lecture::Lue) dire(std::to_string(reponse));
    for (;;) {
        if (lu == Lecture::Fin) return nullptr;
        if (lu == Lecture::Lue && reponse == QUITTER) return nullptr;
        for (const Operation& o : MENU)
            if (lu == Lecture::Lue && o.reponse == reponse && (gestionPermise || &o != &MENU[0])) return &o;
        dire(lu == Lecture::Lue && reponse == MENU[0].reponse ? message::lectureSeule()
                                                              : std::string(message::ERREUR_DE_SAISIE));
        lu = lireEntier(clavier(), reponse);
    }
}

// Après un long affichage passé par le pager, le candidat ajouté ou modifié
// revient seul à l'écran une fois l'enregistrement fait : tel qu'il est
// maintenant s'il a eu lieu, tel qu'il était sinon. Le résultat du travail
// est la dernière chose à l'écran.
void montrerLeTravailFait(const AAfficher& a, const Reponses& r, bool enregistre,
                          const std::optional<CandidatTelQuIlEtait>& avant) {
    if (a.quoi != AAfficher::Quoi::Population || !r.candidat) return;
    if (enregistre) {
        dire(message::CANDIDAT_TRAITE);
        AffCandidatEtChoix(r.candidat->candidat);
    } else if (avant) {
        dire(message::TEL_QU_IL_ETAIT);
        montrer(*avant);
    }
}

// La première question ; au terminal, les tables de la complétion se font
// pendant qu'elle attend la réponse.
const Operation* premiereQuestion(bool gestionPermise) {
    if (!enModeTerminal()) return choisirAuMenu(gestionPermise);
    const Operation* o = nullptr;
    indexerPendant([&] { o = choisirAuMenu(gestionPermise); });
    return o;
}

// Les messages d'un enregistrement manqué ; true si le fichier tient ce que
// l'opération a fait.
bool direLaSauvegarde(const Sauvegarde& s, Bilan& bilan) {
    switch (s.issue) {
        case Enregistrement::ModifieAilleurs: dire(message::modifieAilleurs()); break;
        case Enregistrement::Echec:
            dire(message::REECRITURE_IMPOSSIBLE);
            signaler(s.pourquoi);
            break;
        case Enregistrement::FaitSansLeDossier:
            signaler(s.pourquoi);
            bilan.dossierNonSynchronise = true;
            break;
        case Enregistrement::Fait:
        case Enregistrement::RienAChanger: break;
    }
    (void)std::fflush(stdout);  // une sortie qui ne s'écrit plus se voit à la fin, par ferror
    return s.issue == Enregistrement::Fait || s.issue == Enregistrement::FaitSansLeDossier ||
           s.issue == Enregistrement::RienAChanger;
}

// Le dialogue, sa population chargée : l'opération, puis la sauvegarde. Au
// terminal, qui ne peut écrire le fichier n'a que la liste et la sortie, et
// rien n'est enregistré pour lui.
Bilan dialoguer(Population& p) {
    const bool lectureSeule = enModeTerminal() && !p.fichier.ecrivable;
    if (lectureSeule) dire(message::lectureSeule());
    AAfficher aAfficher;
    Reponses r;
    std::optional<CandidatTelQuIlEtait> avant;
    if (const Operation* o = premiereQuestion(!lectureSeule); o && o->demander(p, r)) {
        operationDue();
        if (r.candidat) avant = telQuIlEst(r.candidat->candidat);
        aAfficher = o->faire(p, r);
    }
    operationDue();
    Bilan bilan;
    if (lectureSeule) {
        bilan.affichageEntier = afficher(aAfficher, parties(p), enModeTerminal()).entier;
        retrouverLaSortie();
        return bilan;
    }
    std::optional<SignauxRetenus> retenus;
    const AfficheEtEnregistre fait = afficherEtEnregistrer(p, aAfficher, enModeTerminal(), retenus);
    bilan.affichageEntier = fait.affiche.entier;
    retrouverLaSortie();
    (void)std::fflush(stdout);  // une sortie qui ne s'écrit plus se voit à la fin, par ferror
    bilan.enregistre = direLaSauvegarde(fait.sauvegarde, bilan);
    retenus.reset();
    bilan.echec = !bilan.enregistre;
    const bool ecrit = bilan.enregistre && fait.sauvegarde.issue != Enregistrement::RienAChanger;
    if (fait.affiche.pagine) montrerLeTravailFait(aAfficher, r, bilan.enregistre, avant);
    if (ecrit && fait.affiche.pagine) dire(message::fichierEnregistre());
    return bilan;
}

}  // namespace

Bilan test(Population& p) {
    constexpr Bilan ECHEC{.echec = true};
    // Au terminal, un fichier qu'une autre exécution tient est attendu, à la
    // vue de l'utilisateur ; dans un script, il est refusé aussitôt.
    bool attendu = false;
    AvantDAttendre attendre;
    if (enModeTerminal())
        attendre = [&](const Tenant& tenant) {
            dire(message::enAttente(tenant));
            (void)std::fflush(stdout);
            attendu = true;
        };
    const Issue chargement = chargerPopulation(p, attendre);
    const std::string& raison = chargement.raison;
    switch (chargement.issue) {
        case IssueDuFichier::Occupe:
            dire(message::fichierOccupe());
            signaler(message::tenuPar(p.fichier.tenant));
            return ECHEC;
        // Rien n'est écrit sur une sortie qui est le fichier de données.
        case IssueDuFichier::SortieSurLeFichier:
            if (raison.empty()) signaler(message::sortieSurLeFichier());
            return ECHEC;
        case IssueDuFichier::PasUnFichier: dire(message::pasUnFichier(raison)); return ECHEC;
        case IssueDuFichier::Refuse: dire(raison + "\n"); return ECHEC;
        // La ligne du dialogue sur la sortie standard, et sa cause sur la
        // sortie d'erreur, que les scripts ne lisent pas.
        case IssueDuFichier::Absent:
            dire(message::FICHIER_ABSENT);
            signaler(message::causeDuFichier(raison.empty() ? message::aucunFichier() : raison));
            return {};
        // Un fichier est là, mais ne peut être lu : ce n'est pas une fin normale.
        case IssueDuFichier::Illisible:
            dire(message::FICHIER_ABSENT);
            signaler(message::causeDuFichier(raison));
            return ECHEC;
        // Le chargement n'en rend pas d'autres.
        case IssueDuFichier::Instable:
        case IssueDuFichier::ReecritureSansFin:
            dire(message::FICHIER_ABSENT);
            signaler(message::causeDuFichier(message::INSTABLE));
            return ECHEC;
        case IssueDuFichier::Pret: break;
    }
    if (attendu) dire(message::fichierLibre());
    // Les touches frappées pendant l'attente ne sont pas des réponses.
    if (attendu && oublierCeQuiAEteTape()) dire(message::FRAPPE_OUBLIEE);
    if (enModeTerminal()) completerAvec(p.candidats, parties(p), nullptr);
    return dialoguer(p);
}

// Une commande qui ne fait que lire : ni dialogue, ni terminal.
int commande(const LigneDeCommande& ligne) {
    static char tampon[1 << 16];
    std::setvbuf(stdout, tampon, _IOFBF, sizeof tampon);
    try {
        return ligne.faire(ligne);
    } catch (const std::bad_alloc&) {
        signaler(message::MEMOIRE_EPUISEE);
        return STATUT_ECHEC;
    }
}

namespace {

// Un programme lancé sans entrée, sortie ou sortie d'erreur standard (fermées
// par qui l'a lancé) les reçoit sur /dev/null : sinon le premier fichier
// ouvert, celui des données, prendrait leur numéro, et un message écrit sur
// la sortie d'erreur irait dans les données.
void ouvrirLesSortiesFermees() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            const int nul = open("/dev/null", O_RDWR);
            // Sans /dev/null, rien ne doit prendre ce numéro : mieux vaut ne
            // rien faire.
            if (nul != fd) {
                if (nul >= 0) (void)close(nul);
                std::_Exit(STATUT_ECHEC);
            }
        }
}

}  // namespace

// Le statut de sortie, tiré de ce que l'exécution a donné : 255 un échec, le
// signal d'un arrêt demandé, 4 le dossier non synchronisé, 1 l'affichage
// incomplet (dit sur la sortie d'erreur), 0 sinon.
int statutDeSortie(const Bilan& b) {
    errno = 0;
    const bool sortieEntiere = std::fflush(stdout) == 0 && !std::ferror(stdout);
    const int erreurSortie = b.affichageEntier ? errno : ENOMEM;
    const int statut = b.echec ? STATUT_ECHEC : 0;
    if (const int arret = statutDeFin(statut, STATUT_ECHEC); arret != statut || b.echec) return arret;
    // Ce qui compte le plus pour qui lit le statut : le changement pourrait
    // ne pas survivre à une panne.
    const int sinon = b.dossierNonSynchronise ? STATUT_DOSSIER_NON_SYNCHRONISE : 0;
    if (sortieEntiere && b.affichageEntier) return sinon;
    signaler(message::affichageIncomplet(erreurSortie ? cause(erreurSortie) : "", b.enregistre));
    return b.dossierNonSynchronise ? STATUT_DOSSIER_NON_SYNCHRONISE : STATUT_AFFICHAGE_INCOMPLET;
}

int main(int argc, char** argv) {
    ouvrirLesSortiesFermees();
    const LigneDeCommande ligne = traiterArguments(argc, argv);
    if (ligne.statut >= 0) return ligne.statut;
    preparerLesArrets();
    if (ligne.faire) return commande(ligne);
    retenirLeModeTerminal(!ligne.simple && auTerminal() && passerAuTerminal());
    // Une ligne vidée à la fois ralentirait l'affichage d'un million de
    // candidats : la sortie n'est vidée qu'avant chaque lecture au clavier.
    static char tampon[1 << 16];
    std::setvbuf(stdout, tampon, _IOFBF, sizeof tampon);

    // La population de l'exécution, de son chargement à la fin.
    Population population;
    Bilan bilan;
    try {
        bilan = test(population);
    } catch (const std::bad_alloc&) {
        dire(message::MEMOIRE_EPUISEE);
        bilan.echec = true;
    }
    // Ses maillons vivent jusqu'à la fin du processus, qui rend leur mémoire
    // d'un coup, plutôt qu'un par un.
    // Mesuré : docs/journal-des-mesures.md, « La population rendue à la fin ».
    garderJusquALaFin(population);
    return statutDeSortie(bilan);
}
