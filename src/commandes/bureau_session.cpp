// SPDX-License-Identifier: GPL-3.0-or-later
// La session du bureau, au terminal ou non : le fichier suivi, chaque ligne
// faite, chaque changement relu sous le verrou, refait, enregistré.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commandes/bureau.h"
#include "commandes/commandes_communes.h"
#include "commun/messages.h"
#include "commun/signaux.h"
#include "disque/fichier.h"
#include "ecran/terminal.h"
#include "population/enregistrement.h"
#include "population/population.h"

namespace {

constexpr auto ENTRE_DEUX_ESSAIS = std::chrono::milliseconds(100);

// La population fraîche, relue sous le verrou, ou le statut qui dit pourquoi
// elle ne l'a pas été (faute reçoit la raison d'un refus de la ligne).
std::unique_ptr<Population> relireSousLeVerrou(const Session& s, int& statut, std::string& faute) {
    const auto limite = std::chrono::steady_clock::now() + s.attente;
    for (;;) {
        auto p = std::make_unique<Population>();
        std::string pourquoi;
        switch (chargerPopulation(*p, pourquoi)) {
            case IssueDuChargement::Chargee: return p;
            case IssueDuChargement::Occupe:
                if (ctrlCRecu()) {
                    faute = "Ctrl-C : rien n'est enregistré";
                    statut = STATUT_LIGNE_REFUSEE;
                    return nullptr;
                }
                if (std::chrono::steady_clock::now() < limite) break;
                faute = message::tenuPar(p->fichier.tenant) + ", attendu " + std::to_string(s.attente.count()) +
                        " s : rien n'est enregistré";
                statut = STATUT_LIGNE_REFUSEE;
                return nullptr;
            // Dit comme par les commandes qui ne font que lire.
            case IssueDuChargement::Refusee:
                return statut = signalerLaLecture(IssueDeLaLecture::Refusee, pourquoi), nullptr;
            case IssueDuChargement::Absent:
                return statut = signalerLaLecture(IssueDeLaLecture::Absent, pourquoi), nullptr;
            case IssueDuChargement::Illisible:
                return statut = signalerLaLecture(IssueDeLaLecture::Illisible, pourquoi), nullptr;
            case IssueDuChargement::PasUnFichier:
                return statut = signalerLaLecture(IssueDeLaLecture::PasUnFichier, pourquoi), nullptr;
            case IssueDuChargement::SortieSurLeFichier:
                return statut = signalerLaLecture(IssueDeLaLecture::SortieSurLeFichier, pourquoi), nullptr;
        }
        std::this_thread::sleep_for(ENTRE_DEUX_ESSAIS);
    }
}

// Relit, refait le changement, enregistre, rend le verrou ; le compte rendu
// sur la sortie standard. 0, ou le statut de sortie.
int enregistrerLeChangement(Session& s, const Changement& changement, std::string& faute) {
    int statut = 0;
    const std::unique_ptr<Population> p = relireSousLeVerrou(s, statut, faute);
    if (!p) return statut;
    if (!p->fichier.ecrivable) {
        signaler("part2.don ne peut être écrit par cet utilisateur : rien n'est enregistré");
        return STATUT_FICHIER_REFUSE;
    }
    std::string rapport;
    Fait fait;
    if (!s.creeUnEtudiant) fait.avant = instantane(p->candidats, s.courant);
    if (!changement(*p, s, rapport, faute)) return STATUT_LIGNE_REFUSEE;
    fait.apres = instantane(p->candidats, s.courant);
    fait.rapport = rapport;
    // Un arrêt demandé pendant l'écriture attend qu'elle soit faite.
    Sauvegarde sauvegarde;
    {
        const SignauxRetenus retenus;
        sauvegarde = Save(*p);
    }
    switch (sauvegarde.issue) {
        case Enregistrement::Fait:
        case Enregistrement::RienAChanger: break;
        case Enregistrement::FaitSansLeDossier:
            signaler(sauvegarde.pourquoi);
            statut = STATUT_DOSSIER_NON_SYNCHRONISE;
            break;
        case Enregistrement::ModifieAilleurs:
            faute = "part2.don a été changé par un autre programme pendant l'enregistrement : rien n'est enregistré";
            return STATUT_LIGNE_REFUSEE;
        case Enregistrement::Echec: signaler(sauvegarde.pourquoi); return STATUT_FICHIER_REFUSE;
    }
    if (s.annule)
        s.faits.pop_back();
    else
        s.faits.push_back(std::move(fait));
    dire(rapport + "\n");
    s.vue = std::move(static_cast<ChaineChargee&>(*p));
    s.etat = etatDuFichier();
    return statut;
}

}  // namespace

int suivreLeFichier(Session& s) {
    const struct stat maintenant = etatDuFichier();
    if (memeFichier(s.etat, maintenant)) return 0;
    s.etat = maintenant;
    s.relu = true;
    return lirePourUneCommande(s.vue);
}

int faireLaLigne(Session& s, const std::vector<std::string>& mots, std::string& faute) {
    if (const int refus = suivreLeFichier(s)) return refus;
    s.creeUnEtudiant = s.annule = false;
    Changement changement;
    switch (lireLaCommande(s, mots, changement, faute)) {
        case Commande::Faite: return 0;
        case Commande::Refusee: return STATUT_LIGNE_REFUSEE;
        case Commande::AEnregistrer: return enregistrerLeChangement(s, changement, faute);
    }
    return STATUT_LIGNE_REFUSEE;
}
