// SPDX-License-Identifier: GPL-3.0-or-later
// Le fichier verrou posé à côté du fichier de données (part2.don.verrou)
// pendant qu'une exécution le tient. Sa création exclusive (O_CREAT|O_EXCL)
// va jusqu'au vrai dossier à travers tout chemin, montage lié ou FUSE
// compris, là où un verrou sur les octets du fichier ne traverse pas FUSE.
// Il a le propriétaire et le groupe du fichier de données, et des droits
// pour ceux seuls qui peuvent écrire le fichier : qui ne peut que le lire
// ne peut ni l'ouvrir ni le verrouiller, et ne bloque personne.
//
// Il dit qui le tient : la machine (son nom et son démarrage), l'espace des
// processus, le processus et l'instant de son lancement, l'utilisateur,
// l'heure de la prise. Un verrou n'est repris que si son exécution ne peut
// plus tourner, sous le verrou des octets du fichier verrou lui-même, qui
// est regardé d'abord : sur la même machine, quand son processus ne tourne
// plus ; au nom de cette machine mais d'un autre démarrage (une coupure de
// courant), quand il a été pris avant ce démarrage et que personne ne tient
// le fichier de données. Celui d'une autre machine est dit, et seul un
// humain peut l'effacer.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <string>

#include "commun/descripteur.h"
#include "commun/messages.h"

// Qui tient un verrou, tel qu'il le dit.
using Tenant = message::Qui;

// Ce que fait prendre() : Tenu, le fichier verrou est à cette exécution ;
// SansFichier, le dossier ne permet pas d'en poser un qu'on pourrait
// effacer (pas de droit d'y créer, dossier en ajout seul ou immuable) : on
// fait sans ; Occupe, une autre exécution le tient (tenant dit qui) ;
// PasUnFichier, son nom est pris par autre chose qu'un fichier (un lien
// symbolique, un dossier, un tube : sorteTrouvee() dit quoi), qu'un
// humain doit ôter ; Erreur, erreur dit pourquoi (errno).
enum class PriseDuVerrou { Tenu, SansFichier, Occupe, PasUnFichier, Erreur };

class FichierVerrou {
   public:
    FichierVerrou() = default;
    FichierVerrou(const FichierVerrou&) = delete;
    FichierVerrou& operator=(const FichierVerrou&) = delete;
    // Le verrou tenu passe à qui le prend ; l'autre ne tient plus rien.
    FichierVerrou(FichierVerrou&& autre) noexcept;
    FichierVerrou& operator=(FichierVerrou&& autre) noexcept;
    // Rendu à la destruction, s'il est encore tenu.
    ~FichierVerrou();

    // Le fichier verrou de nom (le fichier de données donnees, ouvert en
    // fdDonnees) dans dossier.
    PriseDuVerrou prendre(int dossier, const std::string& nom, const struct stat& donnees, int fdDonnees,
                          Tenant& tenant, int& erreur);
    // PasUnFichier : le type de ce qui porte le nom du fichier verrou.
    mode_t sorteTrouvee() const { return sorteTrouvee_; }
    // Le nom mène-t-il toujours au fichier verrou de cette exécution ? Un
    // humain a pu l'effacer, le croyant abandonné, et une autre exécution
    // prendre sa place.
    bool toujoursTenu() const;
    // Effacé s'il est toujours le nôtre, puis fermé.
    void rendre();
    bool tenu() const { return static_cast<bool>(fd_); }

   private:
    PriseDuVerrou tenirLeNouveau(Descripteur fd, int dossier, const std::string& nomVerrou, const struct stat& donnees,
                                 mode_t droits, int& erreur);
    Descripteur fd_;
    int dossier_ = -1;
    std::string nom_;
    dev_t appareil_ = 0;
    ino_t inoeud_ = 0;
    mode_t sorteTrouvee_ = 0;
};

// Un dossier en ajout seul ou immuable (chattr +a, +i) : un nom posé ne
// pourrait plus y être effacé ni remplacé par renommage ; rien n'y est créé.
bool dossierSansEffacement(int dossier);

// Le nom du fichier verrou d'un fichier de données de ce nom.
std::string nomDuVerrou(const std::string& nomDonnees);

// À un arrêt demandé avant que l'exécution n'ait fini (Ctrl-C à une
// question) : le fichier verrou tenu est effacé s'il est toujours le nôtre.
// Sûr dans un gestionnaire de signal.
void effacerLeVerrouALArret();
