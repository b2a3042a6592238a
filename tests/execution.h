// Lancer le programme construit comme le lance un utilisateur : dans un
// dossier de travail, les réponses sur l'entrée standard.
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;

struct Resultat {
    int statut;  // code de sortie, ou 128 + signal
    std::string sortie;
};

// Un dossier vide, propre à l'essai en cours.
fs::path dossierNeuf();

// Lance le programme dans dossier avec entree sur son entrée standard. Une
// limite de taille de fichier fait échouer les écritures au-delà.
Resultat executer(const fs::path& dossier, const std::string& entree,
                  std::optional<rlim_t> limiteFichier = std::nullopt);

std::string lire(const fs::path& chemin);
void ecrire(const fs::path& chemin, const std::string& contenu);
// Les noms des fichiers d'un dossier, triés.
std::string contenuDuDossier(const fs::path& dossier);
