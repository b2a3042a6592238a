// SPDX-License-Identifier: GPL-3.0-or-later
// La session du bureau, au terminal ou non : le fichier suivi, chaque ligne
// faite, chaque changement fait sous le verrou (sur la vue, ou sur le
// fichier relu si un autre l'a changé) puis enregistré.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bureau/bureau.h"
#include "bureau/commandes_du_bureau.h"
#include "commun/fichier_nomme.h"
#include "commun/messages.h"
#include "commun/signaux.h"
#include "disque/fichier.h"
#include "ecran/terminal.h"
#include "population/enregistrement.h"
#include "population/parcours.h"
#include "population/population.h"
#include "sortie/sortie.h"

namespace {

// Le fichier ouvert et réservé dans f, attendu tant qu'une autre exécution
// le tient (au plus s.attente ; Ctrl-C y met fin) : false sinon, statut et
// faute disant pourquoi. Réservé, les demandes d'arrêt sont retenues
// (retenus) jusqu'à ce qu'il soit rendu : un arrêt ne laisse ni le fichier
// verrou ni un enregistrement à moitié fait ; pendant l'attente, non.
bool reserver(const Session& s, FichierDonnees& f, std::optional<SignauxRetenus>& retenus, int& statut,
              std::string& faute) {
    (void)ctrlCRecu();  // un Ctrl-C d'avant n'abandonne pas ce changement-ci
    Attente attente{s.quandIlAttend, s.attente, ctrlCRecu, &retenus, false};
    const Issue ouverture = ouvrirFichierDonnees(f, attente);
    if (ouverture.pret()) return true;
    retenus.reset();
    if (ouverture.issue != IssueDuFichier::Occupe) return statut = signalerLaLecture(ouverture), false;
    faute = attente.interrompu ? "Ctrl-C : rien n'est enregistré"
                               : message::tenuPar(f.tenant) + ", attendu " + std::to_string(s.attente.count()) +
                                     " s : rien n'est enregistré";
    return statut = STATUT_LIGNE_REFUSEE, false;
}

// La vue est-elle le fichier réservé f ? Oui quand il est tel que la session
// l'a lu ou écrit en dernier, à la nanoseconde près : le changement se fait
// alors sur elle, sans relire le fichier. Des dates à la seconde ne le
// disent pas : le fichier est relu.
bool laVueEstLeFichier(const Session& s, const FichierDonnees& f) {
    return s.etat.st_ino != 0 && s.vue.refus.empty() && memeEtat(f.lu, s.etat) && memeChangementDEtat(f.lu, s.etat) &&
           !datesGrossieres(f.lu);
}

// La vue devient le fichier réservé f, relu s'il le faut (l'ancienne vue
// rendue d'abord : une seule population en mémoire). 0, ou le statut.
int prendreLeFichier(Session& s, FichierDonnees&& f) {
    if (!laVueEstLeFichier(s, f)) {
        s.courantDansLaVue = nullptr;
        s.vue = Population{};
        s.etat = {};
        ChaineChargee lue = charger(f.fd.get(), f.lu.st_size);
        if (!lue.refus.empty()) return signalerLaLecture({IssueDuFichier::Refuse, std::move(lue.refus)});
        prendreLaChaine(s.vue, std::move(lue));
        s.relu = true;
    }
    s.vue.fichier = std::move(f);
    s.vue.fichier.empreinte = s.vue.empreinte;
    s.vue.candidatsChanges.clear();
    s.etat = s.vue.fichier.lu;
    return 0;
}

// Ce que la sauvegarde a fait de la vue : le fichier tel qu'écrit, qui ne
// dit plus où commence chaque partie.
void apresLaSauvegarde(Session& s, const Sauvegarde& sauvegarde) {
    s.vue.decoupe.positions.clear();
    s.vue.decoupe.commeEcrite = false;
    s.vue.candidatsChanges.clear();
    s.etat = sauvegarde.ecrit;
}

// Le compte rendu d'un changement, écrit jusqu'au bout pendant que les
// demandes d'arrêt sont encore retenues : un arrêt qui attendait la fin de
// l'enregistrement ne le perd pas, et qui relance la session sait que le
// changement est fait. Une sortie qu'on ne lit pas fait attendre ici.
void direLeCompteRendu(const std::string& rapport) {
    dire(rapport + "\n");
    viderLaSortie();
}

// Réserve le fichier, refait le changement sur la vue (relue si le fichier a
// changé), enregistre, rend le verrou ; le compte rendu sur la sortie
// standard. 0, ou le statut de sortie.
int enregistrerLeChangement(Session& s, const Changement& changement, std::string& faute) {
    int statut = 0;
    // Retenues jusqu'après le fichier rendu : f est détruit avant elles.
    std::optional<SignauxRetenus> retenus;
    FichierDonnees f;
    if (!reserver(s, f, retenus, statut, faute)) return statut;
    if (!f.ecrivable) {
        signaler(fichierDeDonnees() + " ne peut être écrit par cet utilisateur : rien n'est enregistré");
        return STATUT_ECHEC;
    }
    if (const int refus = prendreLeFichier(s, std::move(f))) return refus;
    std::string rapport;
    Fait fait;
    if (changement.sorte != Changement::Sorte::CreeUnCandidat) {
        fait.avant = instantane(s.vue, s.courant);
        fait.designeAvant = s.courant;
    }
    const Rendu rendu = changement.faire(s.vue, s, rapport, faute);
    s.courantDansLaVue = nullptr;
    if (rendu != Rendu::Change) {
        rendreLeVerrou(s.vue.fichier);
        s.vue.fichier.fd.reset();
        if (rendu == Rendu::Refuse) return STATUT_LIGNE_REFUSEE;
        // Tout est déjà ainsi : rien n'est écrit, le fichier garde son
        // inœud et sa date, et la vue reste la sienne.
        direLeCompteRendu(rapport);
        return 0;
    }
    // Un étudiant ajouté, retiré ou renommé a défait les parties : notées à
    // nouveau, elles partagent l'écriture et les recherches entre les fils.
    if (s.vue.candidats && s.vue.decoupe.debuts.empty()) redecouper(s.vue);
    fait.apres = instantane(s.vue, s.courant);
    fait.designeApres = s.courant;
    fait.rapport = rapport;
    const Sauvegarde sauvegarde = Save(s.vue);
    switch (sauvegarde.issue) {
        case Enregistrement::Fait:
        case Enregistrement::RienAChanger: break;
        case Enregistrement::FaitSansLeDossier:
            signaler(sauvegarde.pourquoi);
            statut = STATUT_DOSSIER_NON_SYNCHRONISE;
            break;
        // La vue tient un changement que le fichier n'a pas : elle sera relue.
        case Enregistrement::ModifieAilleurs:
            s.etat = {};
            faute = fichierDeDonnees() +
                    " a été changé par un autre programme pendant l'enregistrement : rien n'est enregistré";
            return STATUT_LIGNE_REFUSEE;
        case Enregistrement::Echec:
            s.etat = {};
            signaler(sauvegarde.pourquoi);
            return STATUT_ECHEC;
    }
    apresLaSauvegarde(s, sauvegarde);
    if (changement.sorte == Changement::Sorte::Annule)
        s.faits.pop_back();
    else
        s.faits.push_back(std::move(fait));
    direLeCompteRendu(rapport);
    return statut;
}

}  // namespace

int lireLaVue(Session& s) {
    s.courantDansLaVue = nullptr;
    s.vue = Population{};
    s.etat = {};
    struct stat etat {};
    if (const int refus = lirePourUneCommande(s.vue, nullptr, &etat)) return refus;
    s.etat = etat;
    return 0;
}

int suivreLeFichier(Session& s) {
    const struct stat maintenant = etatDuFichier();
    if (memeEtat(s.etat, maintenant) && memeChangementDEtat(s.etat, maintenant)) return 0;
    s.relu = true;
    return lireLaVue(s);
}

int faireLaLigne(Session& s, const std::vector<std::string>& mots, std::string& faute, bool suivreDAbord) {
    if (suivreDAbord)
        if (const int refus = suivreLeFichier(s)) return refus;
    Changement changement;
    switch (lireLaCommande(s, mots, changement, faute)) {
        case Commande::Faite: return 0;
        case Commande::Refusee: return STATUT_LIGNE_REFUSEE;
        case Commande::AEnregistrer: return enregistrerLeChangement(s, changement, faute);
    }
    return STATUT_LIGNE_REFUSEE;
}
