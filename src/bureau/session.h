// SPDX-License-Identifier: GPL-3.0-or-later
// La session du bureau, au terminal ou non : ce qu'elle tient (la vue du
// fichier, l'étudiant courant, ses changements faits) et ce qu'elle fait
// d'une ligne (session.cpp).
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commun/messages.h"
#include "population/population.h"

// Ce qui désigne un candidat d'un enregistrement à l'autre : le fichier a pu
// changer entre deux, et seul un candidat qui a toujours ce numéro, ce nom et
// ce prénom est encore le même. Plusieurs qui les partagent (des jumeaux
// dans le fichier) se distinguent par leur rang parmi eux, dans l'ordre du
// fichier : tant qu'ils sont autant, le même rang est le même étudiant ;
// s'ils ne sont plus autant, personne n'est plus désigné sûrement.
struct Designe {
    std::int32_t numero = 0;
    std::string nom, prenom;
    std::size_t rang = 0;     // parmi ceux qui ont ce numéro, ce nom et ce prénom
    std::size_t pareils = 1;  // combien ils sont
};

// Un étudiant tel qu'il est à un moment : sa fiche et ses choix, dans
// l'ordre.
struct Instantane {
    Candidat fiche{};  // sans sa chaîne de choix
    std::vector<Choix> choix;
    std::size_t rang = 0;  // combien d'étudiants de son nom le précèdent
};

// Un changement enregistré, de quoi l'annuler : l'étudiant touché avant et
// après (rien : il n'était pas encore là, ou ne l'est plus), ce qui en a été
// dit.
struct Fait {
    std::optional<Instantane> avant, apres;
    std::optional<Designe> designeAvant, designeApres;  // qui il était, qui il est
    std::string rapport;
};

struct Session {
    // Le fichier tel que la session l'a lu ou écrit en dernier : c'est sur
    // elle que se fait un changement quand le fichier n'a pas bougé depuis.
    Population vue;
    struct stat etat {};  // l'état du fichier à ce moment (tout à zéro : à relire)
    std::optional<Designe> courant;
    // Le choix courant de l'étudiant courant : celui que la session vient
    // d'ajouter ou de changer, retrouvé par son contenu ; codes, modifier et
    // supprimer sans place s'y font.
    std::optional<Choix> choixCourant;
    // Ce que le dernier changement a à dire à côté de son compte rendu (sur
    // la sortie d'erreur), lu et vidé par la boucle.
    std::string avertissement;
    std::chrono::seconds attente{30};
    bool fini = false;  // quitter
    // La vue a été relue : un autre a changé le fichier.
    bool relu = false;
    // Ce qui montre une liste (au terminal : par le pager quand elle est longue).
    std::function<void(const std::string&)> montrer = [](const std::string& t) { dire(t); };
    // Dit, une fois par changement, qu'il attend le fichier qu'une autre
    // exécution tient (au terminal).
    std::function<void(const Tenant&)> quandIlAttend;
    // Les changements enregistrés par la session, le dernier au bout.
    std::vector<Fait> faits;
    // Le maillon de l'étudiant courant dans la vue, une fois trouvé : rien
    // dès que la vue est relue ou changée.
    mutable MaillonCandidat* courantDansLaVue = nullptr;
};

// La vue de la session lue (l'ancienne rendue d'abord), sans rien réserver :
// 0, ou le statut de sortie.
int lireLaVue(Session& s);

// La vue de la session suit le fichier : changé par un autre, il est relu
// (s.relu le dit). 0, ou le statut de sortie.
int suivreLeFichier(Session& s);

// Une ligne, ses mots lus : 0 faite, ou le statut de sortie (faute dit
// pourquoi une ligne est refusée). Sans terminal, le fichier est d'abord
// suivi (la ligne a été écrite sans rien voir) ; au terminal, la ligne se lit
// sur la vue que la personne avait sous les yeux en la tapant (suivie avant
// l'invite) : « supprimer 1 » est le choix 1 qu'elle a vu et confirmé, même
// si un collègue a changé le fichier depuis.
int faireLaLigne(Session& s, const std::vector<std::string>& mots, std::string& faute, bool suivreDAbord = true);
