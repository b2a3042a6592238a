// SPDX-License-Identifier: GPL-3.0-or-later
// Tout ce que le programme dit, en un seul endroit : les questions et les
// réponses du dialogue, les messages de la sauvegarde, les lignes de la
// sortie d'erreur. Les textes sont ceux que lisent les utilisateurs et leurs
// scripts, octet pour octet (blancs de fin, fins de ligne absentes). Ne sont
// pas ici : la disposition des fiches (ecran/affichage.cpp) et les refus du
// fichier, composés ligne par ligne (population/chargement.cpp).
//
// Un message va à l'écran par dire(), une ligne sur la sortie d'erreur par
// signaler() ; rien d'autre n'écrit de message.
#pragma once

#include <string>
#include <vector>

namespace message {

// Le dialogue.
constexpr const char* MENU = "Menu :\n(1) Gestion Candidature\n(2) Affichage Candidature\n";
constexpr const char* ERREUR_DE_SAISIE =
    "Erreur de saisie veuillez refaire votre choix ! \n(1) Gestion Candidature\n(2) Affichage Candidature\n(3) "
    "Quitter\n";
constexpr const char* MENU_GESTION =
    "Menu : \n(1) Ajouter une Candidature\n (2) Modifier une Candidature\n (3) Supprimer une Candidature";
constexpr const char* AUCUN_CANDIDAT = "aucun candidat dans le fichier\n";
constexpr const char* NOM_DEMANDE = "Veuillez renseigner votre nom d'étudiant\n";
constexpr const char* NOM_INCONNU = "nom inconnu veuillez saisir à nouveau\n";
constexpr const char* AUCUNE_CANDIDATURE = "aucune candidature pour cet étudiant\n";
constexpr const char* DEPARTEMENT_A_MODIFIER = "Entrer le nom du departement de l candidature concernée\n";
constexpr const char* DEPARTEMENT_INCONNU = "departement inconnu veuillez saisir à nouveau\n";
constexpr const char* DEPARTEMENT_A_SUPPRIMER = "Entrer le nom du departement que vous souhaitez supprimer\n";
constexpr const char* NOUVELLE_LISTE = "Voici votre nouvelle liste de candidature\n";
constexpr const char* VILLE_A_LISTER = "Entrer le nom de la ville dans laquelle se trouve le departement d'étude\n";
constexpr const char* DEPARTEMENT_A_LISTER =
    "Entrer le nom du departement dont vous souhaitez afficher les candidats\n";
constexpr const char* PAS_DE_CANDIDAT = "Pas de candidat\n";

// La saisie d'un choix.
constexpr const char* VILLE_DEMANDEE = "Saisir le choix de la ville \n";
constexpr const char* DEPARTEMENT_DEMANDE = "Saisir le choix du departement d'étude\n";
constexpr const char* SAISIE_TROP_LONGUE = "saisie trop longue (19 octets au plus) veuillez saisir à nouveau\n";
// Au terminal seulement : ce que le mode terminal ajoute au dialogue, sans
// rien changer à ses questions.
constexpr const char* VILLE_EN_UN_MOT = "une ville s'écrit en un seul mot veuillez saisir à nouveau\n";
constexpr const char* NUMERO_DEMANDE = "Numéro de l'étudiant : ";
constexpr const char* POSITION_DEMANDEE = "Position de l'étudiant dans la liste : ";
constexpr const char* SES_CHOIX = "Ses choix :\n";
constexpr const char* AUCUN_CHOIX = "Aucun choix pour l'instant\n";
constexpr const char* ERREUR_DE_GESTION = "Erreur de saisie veuillez refaire votre choix ! \n";
constexpr const char* NOMS_PROCHES = "Noms proches :";
// Après le pager : le travail fait, en dernier à l'écran.
constexpr const char* CANDIDAT_TRAITE = "Le candidat, tel qu'il est maintenant :\n";
std::string fichierEnregistre();
// Qui tient le fichier, ce qu'on en sait (vide : on ne le sait pas).
struct Qui {
    std::string utilisateur, machine, depuis;
    long processus = 0;
    bool lecture = false;  // le verrou de lecture d'un autre programme
};
// Une autre exécution tient le fichier : qui, où et depuis quand ; à
// l'écran, pendant qu'on l'attend.
std::string enAttente(const Qui& q);
// Le même, sur une ligne de la sortie d'erreur, quand on ne l'attend pas.
std::string tenuPar(const Qui& q);
std::string fichierLibre();
// Au terminal : ce qui a été tapé pendant l'attente n'est pas pris pour des
// réponses.
constexpr const char* FRAPPE_OUBLIEE = "Ce qui a été tapé pendant l'attente est oublié.\n";
// Une ville (ville) ou un département qu'aucun candidat n'a encore, et les
// plus proches de ceux du fichier : à confirmer.
std::string nouvelleValeur(bool ville, const std::string& valeur, const std::vector<std::string>& proches);
// La question de readline avant une longue liste de complétions.
std::string afficherLesPossibles(int combien);
// Au terminal : un numéro qui n'est pas dans la liste montrée (vide : ce
// n'était pas un nombre).
std::string pasDansLaListe(const std::string& numero);
// Des chiffres à la question du nom : aucun candidat, ou n, de ce numéro.
std::string aucunNumero(const std::string& numero);
std::string memeNumero(std::size_t n, const std::string& numero);
// n choix du candidat portent ce département : sa place les distingue.
std::string plusieursChoix(int n, const std::string& departement);
constexpr const char* SUPPRIMER_CE_CHOIX = "Supprimer ce choix ? (o/N) ";
constexpr const char* RIEN_SUPPRIME = "Rien n'est supprimé.\n";
// Qui ne peut écrire le fichier le sait avant toute question qui mènerait à
// un changement.
std::string lectureSeule();
// Un enregistrement refusé : le candidat tel qu'il reste dans le fichier.
constexpr const char* TEL_QU_IL_ETAIT = "Rien n'a été enregistré ; l'étudiant reste tel qu'il était :\n";
// n candidats portent ce nom ; parPosition : deux ont le même numéro.
std::string homonymes(std::size_t n, const std::string& nom, bool parPosition);

// L'aide de --help, pour le dialogue et pour chaque commande ; leurs
// synopsis et leurs options viennent de la table des arguments.
constexpr const char* AIDE =
    "Tient les candidatures des étudiants dans le fichier part2.don du dossier\n"
    "courant, ou dans celui que nomment -f FICHIER ou la variable\n"
    "CANDIDATURES_FICHIER : le programme le lit, pose ses questions sur\n"
    "l'entrée standard, fait une opération (ajouter, modifier ou supprimer un\n"
    "choix d'un étudiant, ou afficher les candidats d'une ville et d'un\n"
    "département), réécrit le fichier et se termine. Lancé avec --help ou\n"
    "--version, il ne touche pas au fichier. Les commandes chercher et\n"
    "exporter le lisent sans jamais l'écrire.\n"
    "\n"
    "Au terminal, les réponses s'éditent (flèches, Ctrl-A/E/W/U), chaque ligne\n"
    "est une réponse (Génie civil, sans guillemets), Tab complète noms, villes et\n"
    "départements sans rien ôter de ce qui est tapé, une ville ou un département\n"
    "nouveau se confirme, des homonymes (et les choix d'un étudiant) se\n"
    "choisissent par leur numéro, un long affichage passe par le pager ($PAGER,\n"
    "sinon less) et un fichier qu'une autre exécution tient est attendu.\n";
constexpr const char* CODES =
    "Codes de sortie :\n"
    "  0            fin normale, y compris sans fichier part2.don\n"
    "  1            fichier enregistré, mais affichage incomplet\n"
    "  2            argument inconnu\n"
    "  4            fichier enregistré, mais son dossier non synchronisé\n"
    "  128+signal   arrêt demandé (130 pour Ctrl-C)\n"
    "  255          rien n'a été enregistré (fichier refusé, occupé, modifié\n"
    "               par un autre programme, réécriture impossible)\n";
constexpr const char* AIDE_CHERCHER =
    "Les étudiants dont le nom ou le prénom contient chacun des TEXTE, sans\n"
    "tenir compte de la casse ni des accents (« eluard » trouve « Éluard ») ;\n"
    "un TEXTE fait de chiffres seuls trouve aussi l'étudiant de ce numéro.\n"
    "Dans l'ordre des noms : une ligne chacun, champs séparés par des\n"
    "tabulations (numéro, nom, prénom, les quatre notes, puis la ville et le\n"
    "département de chaque choix) ; au terminal, un en-tête, des colonnes\n"
    "alignées et le pager quand c'est long. part2.don est lu, jamais écrit.\n";
constexpr const char* AIDE_EXPORTER =
    "Les candidatures en CSV sur la sortie standard : une ligne par choix, une\n"
    "ligne aux colonnes de choix vides pour un étudiant sans choix, une ligne\n"
    "d'en-tête d'abord. La place d'un choix est celle du fichier (par\n"
    "département), non un ordre de préférence. Avec --ville ou --departement\n"
    "(sans casse ni accents ; répétées, l'une des valeurs), les étudiants qui\n"
    "ont ce choix, à n'importe quelle place, avec tous leurs choix (les seules\n"
    "lignes de ces choix avec --seulement) ; personne : l'en-tête seul, et\n"
    "le code 1. Le format tableur s'ouvre d'un double clic dans un tableur\n"
    "réglé en français (« ; », virgule décimale, UTF-8 avec BOM, fins de ligne\n"
    "CRLF ; un\n"
    "texte qui commence par = + - @ reçoit une apostrophe devant, pour ne pas\n"
    "être pris pour une formule) ; csv suit la RFC 4180 telle quelle (« , »,\n"
    "point décimal, LF). --format xlsx écrit un classeur dans le fichier que\n"
    "--sortie nomme (sous un nom temporaire, renommé une fois fini) : les\n"
    "notes et les nombres en nombres, les textes en textes, l'en-tête figé et\n"
    "filtrable, prêt à imprimer (paysage, la largeur sur une page, l'en-tête\n"
    "sur chaque page) ; passé 1 048 576 lignes, la suite dans une autre\n"
    "feuille. part2.don est lu, jamais écrit.\n";
constexpr const char* AIDE_STATISTIQUES =
    "Ce que tient part2.don, en tables : choix, par ville et département, les\n"
    "étudiants qui l'ont en premier (dans l'ordre du fichier, par département,\n"
    "comme la liste du dialogue) et à une place ou une autre ; nombres, combien\n"
    "d'étudiants ont 0, 1, 2… choix ; notes, par département, la moyenne, la\n"
    "médiane, la plus basse et la plus haute de chaque matière chez les\n"
    "étudiants qui l'ont ; croise, les départements par ville. Toutes les\n"
    "tables par défaut, alignées (au terminal, avec des barres, par le pager) ;\n"
    "avec --format, une seule en CSV (choix par défaut). --ville et\n"
    "--departement ne comptent que ces choix, sans casse ni accents.\n"
    "--format xlsx --sortie FICHIER : toutes les tables en classeur, une\n"
    "feuille chacune, et les étudiants par département (par ville avec\n"
    "--departement) en barres à côté de leur table.\n"
    "part2.don est lu, jamais écrit ni réservé.\n";
constexpr const char* CODES_DES_COMMANDES =
    "Codes de sortie :\n"
    "  0            fait (au moins un étudiant trouvé ou retenu)\n"
    "  1            personne (chercher), ou personne que les filtres retiennent\n"
    "  2            erreur dans les arguments\n"
    "  3            la sortie (ou le classeur) n'a pas pu être écrite en\n"
    "               entier, ou elle va dans part2.don lui-même\n"
    "  255          part2.don absent, illisible ou refusé\n";
std::string valeurManquante(const std::string& option);
// --version, à la manière GNU : le nom et la version, le copyright, la
// licence, l'absence de garantie, où signaler les bogues.
std::string version(const std::string& numero, const std::string& contact);
// Les commandes qui lisent : leurs messages, sur la sortie d'erreur.
std::string aucunFichier();
constexpr const char* INSTABLE = "le fichier a changé pendant chacune des lectures, rien n'a été affiché";
std::string reecritureSansFin();
std::string lectureEnAttente();
// La sortie standard ou d'erreur est le fichier de données : rien n'y est
// écrit, pas même ce message quand c'est la sortie d'erreur.
std::string sortieSurLeFichier();
std::string sortieIncomplete(const std::string& cause);
// --format xlsx : le classeur va dans le fichier que --sortie nomme.
constexpr const char* CLASSEUR_SANS_SORTIE =
    "--format xlsx écrit un classeur : nommez son fichier avec --sortie FICHIER (rien n'a été lu)";
constexpr const char* SORTIE_SANS_CLASSEUR =
    "--sortie ne sert qu'au format xlsx ; un CSV va sur la sortie standard (redirigez-la : > FICHIER)";
std::string classeurSurLeFichier();
// Le classeur n'a pu être commencé (rien n'a été lu), ou fini (rien n'est
// resté sous son nom ni à côté).
std::string classeurImpossible(const std::string& chemin, const std::string& cause);
std::string classeurIncomplet(const std::string& cause);
std::string argumentManquant(const std::string& commande, const std::string& parametres);

// Le fichier de données.
constexpr const char* FICHIER_ABSENT = "prob ouverture fichier\n";
std::string fichierOccupe();
std::string modifieAilleurs();
constexpr const char* REECRITURE_IMPOSSIBLE = "pb ouv fichier part2.don\n";
constexpr const char* MEMOIRE_EPUISEE = "pb malloc";
// ce qu'est le fichier : « un tube nommé », « un dossier »…
std::string pasUnFichier(const std::string& ce);
// La ligne de la sortie d'erreur d'une réécriture manquée : sa cause, et ce
// qu'il en est du fichier (entame : son contenu a été changé).
std::string nonReecrit(const std::string& cause, bool entame);
// Le nouveau fichier est en place, mais le dossier n'a pu être synchronisé.
std::string dossierNonSynchronise(const std::string& cause);
std::string verrouPerdu();
// Le fichier ouvert n'a plus de nom : l'écrire ne se verrait nulle part.
std::string sansNom();
// Sur la sortie d'erreur : la cause d'un fichier qui n'a pu être ouvert.
std::string causeDuFichier(const std::string& cause);
// Un argument que le programme ne connaît pas.
std::string argumentInconnu(const std::string& argument);
// La sortie standard n'a pu être écrite en entier (pourquoi : la cause, ou
// rien) ; enregistre : le fichier l'a été quand même.
std::string affichageIncomplet(const std::string& pourquoi, bool enregistre);

}  // namespace message

// À l'écran.
void dire(const char* texte);
void dire(const std::string& texte);
// Ce que dire() a mis à l'écran depuis sa dernière fin de ligne : la question
// en cours, quand elle ne finit pas sa ligne.
const std::string& derniereLigneDite();
// Tout ce que dire() a mis à l'écran depuis oublierLaQuestion() : la question
// en cours, entière, à remontrer après une interruption.
const std::string& texteDeLaQuestion();
void oublierLaQuestion();
// Au terminal seulement : texteDeLaQuestion() est tenu à partir d'ici.
void retenirLesQuestions();
// Au terminal seulement : à partir d'ici, dire() écrit ce qu'il dit
// affichable (commun/affichable.h), les textes tirés du fichier compris.
void direAUnePersonne();
// Une ligne sur la sortie d'erreur, au nom du programme : « candidatures : texte ».
void signaler(const std::string& texte);
