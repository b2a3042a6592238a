// SPDX-License-Identifier: GPL-3.0-or-later
// Les commandes du bureau, une ligne de table chacune : ce qu'elles lisent
// de leur ligne, et le changement qu'elles font sur la population relue sous
// le verrou.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commun/messages.h"
#include "population/chargement.h"
#include "population/population.h"

#include "bureau/session.h"

// L'étudiant courant dans la vue (trouvé une fois par vue), ou nullptr.
MaillonCandidat* leCourantDansLaVue(const Session& s);
// Le même, tel qu'il est, sans son rang parmi ceux de son nom (pour le
// montrer ou le comparer) ; rien s'il n'y est pas.
std::optional<Instantane> leCourantTelQuIlEst(const Session& s);

// La place (à partir de 1) du choix courant sur la fiche de l'étudiant
// courant dans la vue ; rien s'il n'y en a pas, ou s'il n'y est plus.
std::optional<std::int32_t> placeDuChoixCourant(const Session& s);

// L'étudiant d dans la chaîne c, ou nullptr s'il n'y est plus tel quel
// (ambigu : ceux qui partagent son numéro, son nom et son prénom ne sont
// plus autant, et rien ne dit lequel il est).
MaillonCandidat* trouverLeCourant(const ChaineChargee& c, const Designe& d, bool* ambigu = nullptr);
// Ce qui désigne l'étudiant m de la chaîne c.
Designe designe(const ChaineChargee& c, const MaillonCandidat& m);

// Deux instantanés du même étudiant, pareils (fiche et choix).
bool pareil(const Instantane& a, const Instantane& b);

// L'étudiant d qui est dans la chaîne c, tel qu'il est ; rien s'il n'y est pas.
std::optional<Instantane> instantane(const ChaineChargee& c, const std::optional<Designe>& d);

// Ce que fait un changement : Refuse, faute dit pourquoi (l'étudiant parti,
// le choix déjà là) ; Change, rapport dit ce qui est fait, en une ligne ;
// RienNeChange, rapport dit que tout est déjà ainsi, et rien n'est enregistré.
enum class Rendu { Refuse, Change, RienNeChange };
// Le changement d'une commande, fait sur la population relue sous le verrou,
// et sa sorte : il crée un étudiant (avant lui, rien), il annule le dernier
// des faits de la session, ou ni l'un ni l'autre.
struct Changement {
    enum class Sorte { Ordinaire, CreeUnCandidat, Annule };
    std::function<Rendu(Population& p, Session& s, std::string& rapport, std::string& faute)> faire;
    Sorte sorte = Sorte::Ordinaire;
};

// Les mots sont-ils une commande (un numéro, ou le nom d'une commande) ; une
// qui change le fichier ?
bool estUneCommande(const std::vector<std::string>& mots);
bool changeLeFichier(const std::vector<std::string>& mots);
// Les noms des commandes, dans l'ordre de l'aide.
std::vector<std::string> nomsDesCommandes();
// La commande se fait-elle sur l'étudiant courant ?
bool surLeCourant(const std::vector<std::string>& mots);

// Les étudiants de la chaîne dont le nom ou le prénom contient chacun des
// mots, sans casse ni accents.
std::vector<MaillonCandidat*> candidatsQuiContiennent(const ChaineChargee& c, const std::vector<std::string>& mots);

// Les étudiants de la vue qui portent ce numéro (d'ordinaire un seul).
std::vector<MaillonCandidat*> candidatsDeNumero(const Session& s, std::int32_t numero);

// L'étudiant m de la vue devient le courant.
void choisir(Session& s, MaillonCandidat* m);
// Le même, quand ceux qui portent son numéro sont déjà tous là (dans
// l'ordre de la chaîne) : ses pareils sont parmi eux, sans parcourir la
// chaîne à nouveau.
void choisirParmiSonNumero(Session& s, MaillonCandidat* m, const std::vector<MaillonCandidat*>& deSonNumero);

enum class Commande { Faite, Refusee, AEnregistrer };
// Lit la commande des mots d'une ligne : faite sur-le-champ (le choix de
// l'étudiant courant, la liste), refusée (faute dit pourquoi), ou un
// changement à enregistrer.
Commande lireLaCommande(Session& s, const std::vector<std::string>& mots, Changement& changement, std::string& faute);
