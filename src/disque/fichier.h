// SPDX-License-Identifier: GPL-3.0-or-later
// Le fichier de données sur le disque : le trouver, l'ouvrir, le réserver à
// cette exécution, et savoir au moment de le réécrire s'il est toujours ce
// qu'elle a lu.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "commun/descripteur.h"
#include "commun/signaux.h"
#include "disque/verrou.h"
#include "lignes/empreinte.h"
#include "part2.h"

// Le fichier de données tel que l'exécution l'a trouvé : les liens
// symboliques sont suivis une fois, à l'ouverture, et c'est le fichier
// qu'ils désignaient alors qui est lu puis réécrit.
struct FichierDonnees {
    Descripteur dossier;          // le dossier qui contient le fichier
    std::string nom;              // son nom dans ce dossier
    Descripteur fd;               // le fichier, ouvert en lecture
    Descripteur verrou;           // le même fichier, ouvert en écriture, qui tient le verrou
    FichierVerrou fichierVerrou;  // part2.don.verrou, à côté, là où le dossier le permet
    bool verrouTenu = false;      // false pour qui ne peut écrire le fichier, ou sans verrous
    bool ecrivable = true;        // false : cet utilisateur ne peut écrire le fichier (droits, lecture seule)
    struct stat lu {};            // son identité et son état au chargement
    Empreinte empreinte;          // ce qu'il tenait au chargement
    Tenant tenant;                // Occupe : qui le tient
};

// Rend le verrou (le fichier verrou effacé) : une autre exécution peut
// travailler sur le fichier, celle-ci n'y écrira plus.
void rendreLeVerrou(FichierDonnees& f);

constexpr const char* SORTIE_D_ERREUR_SUR_LE_FICHIER = "sortie d'erreur";
// L'issue d'une ouverture du fichier de données, de son chargement ou de sa
// lecture sans verrou, une seule pour les trois : Pret, il est ouvert (et,
// selon ce qui était demandé, chargé ou lu) ; sinon, pourquoi non. Refuse :
// son contenu ne se charge pas ; Instable : il a changé pendant chaque
// lecture, 30 secondes durant ; ReecritureSansFin : une réécriture sur place
// était encore en cours au bout de ce temps.
enum class IssueDuFichier {
    Pret,
    Absent,
    Illisible,
    Occupe,
    PasUnFichier,
    SortieSurLeFichier,
    Refuse,
    Instable,
    ReecritureSansFin
};
// Une issue et sa raison : la cause (Absent, vide pour un fichier
// simplement absent ; Illisible), ce qu'est le fichier (PasUnFichier), la
// ligne du refus (Refuse), SORTIE_D_ERREUR_SUR_LE_FICHIER ou rien
// (SortieSurLeFichier).
struct Issue {
    IssueDuFichier issue = IssueDuFichier::Pret;
    std::string raison;
    bool pret() const { return issue == IssueDuFichier::Pret; }
};
// Ce qui est fait avant d'attendre le verrou qu'une autre exécution tient
// sur ce fichier : qui le tient.
using AvantDAttendre = std::function<void(const Tenant& tenant)>;

// L'attente du verrou qu'une autre exécution tient, la seule : un regard
// toutes les 100 ms (le fichier verrou ne prévient personne quand il est
// effacé), jusqu'à ce qu'il soit rendu, que le délai soit passé ou que
// interrompue() le demande (un Ctrl-C). Les arrêts demandés sont retenus
// pendant chaque essai et, le verrou pris, jusqu'à ce que l'appelant rende
// retenus ; entre deux essais, non : on peut arrêter qui attend.
struct Attente {
    AvantDAttendre avant;  // une fois, avant d'attendre
    std::optional<std::chrono::steady_clock::duration> delai;
    std::function<bool()> interrompue;
    std::optional<SignauxRetenus>* retenus = nullptr;
    // Rendu : Occupe parce que interrompue() l'a demandé (sinon le délai).
    bool interrompu = false;
};
// Trouve et ouvre le fichier de données (commun/fichier_nomme.h), et le réserve à cette
// exécution jusqu'à sa fin. Absent : aucun fichier sous ce nom (la raison
// dit la cause quand un lien mène nulle part, vide sinon). Illisible : un
// fichier est là mais ne peut être ouvert (la raison dit la cause).
// PasUnFichier : la raison dit ce que c'est (un tube nommé, un dossier…), qui
// n'a pas été lu. Occupe : une autre exécution le tient (f.tenant dit qui),
// et attendre est vide ; sinon, attendre est fait, puis l'exécution attend
// qu'elle le rende. SortieSurLeFichier : la sortie standard ou la sortie
// d'erreur de l'exécution est ce fichier même, qui n'a pas été lu ;
// la raison vaut SORTIE_D_ERREUR_SUR_LE_FICHIER quand c'est la sortie
// d'erreur (où rien ne doit alors être dit), vide sinon.
//
// Le verrou est double. Le fichier verrou à côté (disque/verrou.h), créé de
// façon exclusive, tient à travers tout chemin vers le dossier, FUSE compris.
// Un verrou d'écriture sur le fichier lui-même (F_OFD_SETLK) tient quel que
// soit le chemin qui mène au fichier sur ce noyau : deux liens physiques dans
// deux dossiers, un lien symbolique, un dossier qu'on ne peut lire. Seul qui
// peut écrire le fichier prend l'un et l'autre ; un verrou de lecture posé
// par qui ne peut que le lire ne retient personne.
Issue ouvrirFichierDonnees(FichierDonnees& f, const AvantDAttendre& attendre = {});
// Le même, l'attente réglée (attente.interrompu dit pourquoi elle a cessé).
Issue ouvrirFichierDonnees(FichierDonnees& f, Attente& attente);

// Le même, ouvert en lecture seulement : ni verrou pris, ni attente.
Issue ouvrirEnLecture(FichierDonnees& f);

// L'octet, bien au-delà de toute fin de fichier, qu'une réécriture sur place
// verrouille pendant qu'elle change les octets du fichier ; le verrou d'une
// exécution ne le couvre pas. Qui lit sans verrou sait ainsi si une
// réécriture est en cours, sans jamais la retarder.
constexpr off_t OCTET_DE_REECRITURE = off_t{1} << 62;
struct MarqueDeReecriture {
    explicit MarqueDeReecriture(int ecriture);  // le fichier ouvert en écriture
    ~MarqueDeReecriture();
    MarqueDeReecriture(const MarqueDeReecriture&) = delete;
    MarqueDeReecriture& operator=(const MarqueDeReecriture&) = delete;
    int fd;
};
// Une réécriture sur place est-elle en cours sur ce fichier ?
bool reecritureEnCours(int fd);

// À travers FUSE et bien des systèmes réseau, le noyau garde un moment la
// taille et les dates d'un fichier : un changement fait par un autre chemin
// ne se verrait pas, et une lecture s'arrêterait à l'ancienne taille. Elles
// sont redemandées au système de fichiers (AT_STATX_FORCE_SYNC) ; le fstat
// qui suit les voit.
void rafraichir(int fd);
void rafraichirLeNom(int dossier, const char* nom);

// L'état du fichier de données (suivi des liens) ; tout à zéro s'il n'est pas là.
struct stat etatDuFichier();

// Même fichier (appareil, inœud), même taille, même date de modification à
// la nanoseconde.
bool memeEtat(const struct stat& a, const struct stat& b);
// Même date de changement d'état, à la nanoseconde.
bool memeChangementDEtat(const struct stat& a, const struct stat& b);
// Des dates à la seconde près (ext4 aux petits inœuds, FAT, bien des
// systèmes réseau ou FUSE) : une modification dans la seconde du chargement
// ne se voit pas dans les dates.
bool datesGrossieres(const struct stat& st);

enum class Verification { Pareil, Change, Erreur };
// Le nom mène-t-il toujours, liens suivis à nouveau, au fichier chargé, et
// ce fichier est-il tel qu'au chargement ? Avec contenu, là où les dates ne
// suffisent pas à le dire (date de changement d'état différente, dates à la
// seconde près), le contenu est relu et comparé à l'empreinte du chargement.
// Erreur : la vérification elle-même a échoué, erreur dit pourquoi (errno).
Verification verifierFichier(const FichierDonnees& f, bool contenu, int& erreur);

// Le chemin suivi jusqu'au fichier qu'il désigne, chaque lien lu et suivi
// depuis le dossier qui le contient (un lien d'un autre dans un dossier
// collant ouvert à tous n'est pas suivi, comme le noyau le veut) : dossier
// et nom disent où il est, st ce qu'il est. false : errno dit pourquoi ;
// ENOENT, rien sous le dernier nom (dossier et nom disent où il serait),
// liens dit combien de liens ont été suivis.
bool suivreLeChemin(const std::string& chemin, Descripteur& dossier, std::string& nom, struct stat& st, int& liens);
// Ce qu'est un fichier qui n'est pas un fichier ordinaire, en clair (« un
// tube nommé », « un dossier »…).
const char* sorteDeFichier(mode_t mode);

// Le fichier est-il monté quelque part, seul (un montage lié d'un fichier,
// comme le volume d'un conteneur), dans cet espace de montages
// (/proc/self/mountinfo) ? Un renommage sous l'un de ses noms laisserait
// l'autre sur l'ancien fichier.
bool monteAilleurs(const struct stat& st);

// Une cause d'échec du système, en clair.
std::string cause(int erreur);
