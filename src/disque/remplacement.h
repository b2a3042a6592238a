// SPDX-License-Identifier: GPL-3.0-or-later
// Remplacer un fichier, d'une seule façon pour le fichier de données et pour
// chaque sortie (un classeur, toute sortie à venir) : un nouveau fichier
// prend la place de l'ancien d'un seul renommage, entier et synchronisé.
//
// Les états, dans l'ordre :
//   visé       la cible est vérifiée (viserUneSortie pour une sortie ; le
//              fichier de données l'est à son ouverture) : un fichier
//              ordinaire ou un nom libre. Un lien symbolique est suivi : le
//              fichier qu'il désigne est remplacé, le lien gardé. Refusés,
//              et laissés tels quels : un tube nommé, un appareil, une
//              prise, un dossier, un lien vers l'un d'eux, et les noms du
//              programme à côté du fichier de données (son verrou, ses
//              nouveaux fichiers).
//   créé       creer() : le nouveau fichier, sans nom (O_TMPFILE), dans le
//              dossier de la cible. Là où le système ne le permet pas, sous
//              un nom temporaire que personne ne peut prévoir ; celui d'une
//              sortie porte le démarrage de la machine et le processus qui
//              l'écrit, et une exécution suivante ne l'efface qu'une fois ce
//              processus fini.
//   écrit      qui l'écrit le remplit par fd() (ou par cheminParProc(),
//              pour une bibliothèque qui n'ouvre qu'un nom) ;
//              prendreLesProprietesDe() lui donne celles de l'ancien.
//   synchronisé synchroniser() : son contenu est sur le disque.
//   publié     publier() : nommé s'il ne l'est pas, renommé par-dessus la
//              cible, puis le dossier synchronisé.
//   rendu      le destructeur : s'il n'est pas publié, le nouveau fichier
//              est abandonné (sans nom : il disparaît avec son descripteur ;
//              nommé : son nom est effacé).
//
// Ce qu'une panne laisse à chaque étape : jusqu'à publié, l'ancien fichier
// tel qu'il était, et rien à côté (ou, sans O_TMPFILE, le nom temporaire,
// qu'une exécution suivante efface) ; après le renommage, le nouveau,
// entier. Un arrêt demandé (Ctrl-C, SIGTERM…) pendant qu'une sortie au nom
// temporaire s'écrit efface ce nom avant de prendre effet.
#pragma once

#include <sys/stat.h>

#include <string>

#include "commun/descripteur.h"

// À qui sont les noms temporaires laissés par une exécution tuée, et
// comment les reconnaître : ceux du fichier de données (« NOM.nouveau-… »)
// ne sont effacés que sous son verrou, par effacerLesRestes ; ceux d'une
// sortie (« .NOM.candidatures-DÉMARRAGE-PID-… ») par la prochaine sortie du
// même nom, une fois le processus fini.
enum class SorteDeFichier { Donnees, Sortie };

class Remplacement {
   public:
    // Le fichier nom du dossier (ouvert), à remplacer ou à créer.
    Remplacement(int dossier, std::string nom, SorteDeFichier sorte);
    Remplacement(const Remplacement&) = delete;
    Remplacement& operator=(const Remplacement&) = delete;
    ~Remplacement();

    // Créé avec ces droits (ceux d'un fichier neuf ; prendreLesProprietesDe
    // les remplace) : 0, ou l'errno de l'échec.
    int creer(mode_t droits);
    int fd() const { return fd_.get(); }
    // /proc/self/fd/N : le même fichier, pour qui ne sait écrire qu'à un nom.
    std::string cheminParProc() const;
    // Les propriétaire, groupe, droits et attributs étendus (ACL comprises)
    // de l'ancien fichier (ouvert en ancien). Toutes : false si l'une d'elles
    // ne peut être gardée. Sinon, celles que cet utilisateur peut donner.
    bool prendreLesProprietesDe(int ancien, const struct stat& actuel, bool toutes = true);
    // 0, ou l'errno de fsync.
    int synchroniser();
    // Nommé s'il ne l'est pas encore, puis renommé par-dessus la cible ; 0,
    // ou l'errno de l'échec (EEXIST : tous les noms essayés étaient pris).
    // Renommé, le dossier est synchronisé : dossier reçoit 0, ou l'errno de
    // son échec (le nouveau fichier est en place, mais son nom pourrait ne
    // pas survivre à une panne).
    int publier(int& dossier);

   private:
    int dossier_;
    std::string nom_, temporaire_;  // temporaire_ : vide tant qu'il n'a pas de nom
    SorteDeFichier sorte_;
    Descripteur fd_;
    bool publie_ = false;
    std::string nomTemporaire() const;
    int nommer();
};

// Ce qu'une exécution tuée avant d'avoir publié le nouveau fichier de
// données (là où il ne peut naître sans nom) a laissé à côté de lui
// (dossier, nom) : effacé, et rien d'autre. Seulement sous son verrou ;
// proprietaire : celui du fichier de données.
void effacerLesRestes(int dossier, const std::string& nom, uid_t proprietaire);

// Une sortie visée : le dossier où la remplacer et son nom là, liens suivis ;
// existe dit si un fichier est déjà là (ancien : son état, fd : ouvert en
// lecture, pour ses propriétés).
struct Sortie {
    Descripteur dossier;
    std::string nom;
    bool existe = false;
    Descripteur fd;
    struct stat ancien {};
};
// 0, ou l'errno de l'échec ; raison dit alors pourquoi, en clair (« c'est
// un tube nommé »…). donnees : le chemin du fichier de données, dont les
// noms du programme à côté ne sont jamais une sortie.
int viserUneSortie(const std::string& chemin, const std::string& donnees, Sortie& s, std::string& raison);
