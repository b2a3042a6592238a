// SPDX-License-Identifier: GPL-3.0-or-later
// Lancer le programme construit comme le lance un utilisateur : dans un
// dossier de travail, les réponses sur l'entrée standard.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Le menu principal tel qu'il s'affiche au début de chaque dialogue.
inline const std::string menu = "Menu :\n(1) Gestion Candidature\n(2) Affichage Candidature\n";

struct Resultat {
    int statut;  // code de sortie, ou 128 + signal
    std::string sortie;
    std::string erreurs;  // sa sortie d'erreur
    long memoireMax = 0;  // sa mémoire résidente maximale, en Kio
};

// Comment lancer le programme, au-delà du dossier et de l'entrée.
struct Lancement {
    std::optional<rlim_t> limiteFichier;  // RLIMIT_FSIZE, en octets
    std::optional<rlim_t> limiteMemoire;  // RLIMIT_AS, en octets
    // RLIMIT_NPROC : processus et fils de l'utilisateur, ce programme compris
    // (ne vaut que pour un autre utilisateur que root).
    std::optional<rlim_t> limiteProcessus;
    // RLIMIT_NOFILE : descripteurs ouverts, les trois standard compris.
    std::optional<rlim_t> limiteDescripteurs;
    // Un autre utilisateur (l'essai doit tourner en root pour l'être).
    std::optional<uid_t> utilisateur;
    gid_t groupe = 0;
    std::vector<gid_t> autresGroupes;
    // La sortie standard dans ce fichier (/dev/full…) plutôt que dans un tube.
    std::optional<std::string> sortieVers;
    // Des signaux ignorés au lancement (nohup, un travail en arrière-plan).
    std::vector<int> signauxIgnores;
    // Les arguments de la ligne de commande (aucun d'ordinaire).
    std::vector<std::string> arguments;
    // Une commande qui lance le programme (strace…), devant lui.
    std::vector<std::string> devant;
    // Les descripteurs standard fermés au lancement.
    std::vector<int> fermes;
    // Des variables d'environnement de plus ; CANDIDATURES_FICHIER n'est
    // jamais celle de qui lance les essais.
    std::vector<std::pair<std::string, std::string>> environnement;
};

// Sous ThreadSanitizer, le programme ne démarre pas avec une taille de
// fichier permise nulle (le sanitizer écrit avant main) : la plus petite
// limite essayée est alors d'un octet.
#ifdef CANDIDATURES_TSAN
constexpr rlim_t PLUS_PETITE_LIMITE = 1;
#else
constexpr rlim_t PLUS_PETITE_LIMITE = 0;
#endif

// Le dossier temporaire des essais : TMPDIR (CTest en donne un, à eux seuls,
// sous build/), sinon /tmp.
inline std::string dossierTemporaire() {
    const char* t = std::getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

// Un dossier vide, propre à l'essai en cours.
fs::path dossierNeuf();
// Le même, un fichier de données tenant contenu.
fs::path dossierAvecLeFichier(const std::string& contenu);

// Lance le programme dans dossier avec entree sur son entrée standard. Une
// limite de taille de fichier fait échouer les écritures au-delà.
Resultat executer(const fs::path& dossier, const std::string& entree,
                  std::optional<rlim_t> limiteFichier = std::nullopt);

// Le même avec une mémoire limitée (RLIMIT_AS, en octets).
Resultat executerAvecMemoire(const fs::path& dossier, const std::string& entree, rlim_t limiteMemoire);

// Le même en deux temps, pour un essai qui agit pendant que le programme tourne.
struct Processus {
    pid_t pid;
    int entree;      // l'entrée standard du programme
    int sortie;      // sa sortie standard (-1 si elle va ailleurs)
    int erreurs;     // sa sortie d'erreur
    std::string lu;  // ce que lireJusqua en a déjà lu
};
Processus demarrer(const fs::path& dossier, const Lancement& comment);
Processus demarrer(const fs::path& dossier, std::optional<rlim_t> limiteFichier = std::nullopt,
                   std::optional<rlim_t> limiteMemoire = std::nullopt);
Resultat executer(const fs::path& dossier, const std::string& entree, const Lancement& comment);
// Lit la sortie jusqu'à y trouver texte ; false si elle ne vient pas à temps.
bool lireJusqua(Processus& p, const std::string& texte, int secondes = 20);
// Donne entree au programme, ferme son entrée et attend sa fin.
Resultat attendre(Processus& p, const std::string& entree);

std::string lire(const fs::path& chemin);
void ecrire(const fs::path& chemin, const std::string& contenu);
// Les noms des fichiers d'un dossier, triés.
std::string contenuDuDossier(const fs::path& dossier);

// Attend, au plus le temps dit, que la condition soit vraie.
bool attendreQue(const std::function<bool()>& condition, int secondes = 30);

// Le programme pid tient ouvert un fichier sans nom : sa sauvegarde est en
// cours, le nouveau fichier pas encore nommé.
bool sauvegardeEnCours(pid_t pid);
