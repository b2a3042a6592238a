// SPDX-License-Identifier: GPL-3.0-or-later
// Ce que les essais des situations réelles partagent : le fichier de départ,
// les réponses les plus courantes, les utilisateurs d'essai.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "execution.h"
#include "generation.h"

namespace situations {

const fs::path gestion = fs::path(SCENARIOS) / "ajout_en_tete_codes_zero";
const std::string ajout = "1\n1\nDubois\nBrest\nArt\n";
const std::string modifieAilleurs =
    "part2.don a été modifié par un autre programme pendant l'exécution : rien n'a été écrit\n";

inline ino_t inoeud(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
    return st.st_ino;
}

inline bool contient(const std::string& s, const std::string& morceau) { return s.find(morceau) != std::string::npos; }

// Un fichier généré de n candidats dans d/part2.don ; rend un nom qui y est.
inline std::string generer(const fs::path& d, long n, unsigned graine) {
    std::FILE* f = std::fopen((d / "part2.don").c_str(), "w");
    EXPECT_TRUE(genererFichier(f, n, graine));
    EXPECT_EQ(std::fclose(f), 0);
    const std::string contenu = lire(d / "part2.don");
    std::size_t debut = 0;
    for (int i = 0; i < 2; ++i) debut = contenu.find('\n', debut) + 1;
    return contenu.substr(debut, contenu.find('\n', debut) - debut);
}

// Le programme attend, bloqué dans l'écriture de sa sortie sur un tube plein.
inline bool bloqueSurSaSortie(pid_t pid) {
    try {
        return contient(lire("/proc/" + std::to_string(pid) + "/wchan"), "pipe_write");
    } catch (...) {
        return false;
    }
}

// Le premier enfant du processus pid (le programme que lance strace), ou 0.
inline pid_t enfantDe(pid_t pid) {
    try {
        const std::string p = std::to_string(pid);
        return static_cast<pid_t>(std::atol(lire("/proc/" + p + "/task/" + p + "/children").c_str()));
    } catch (...) {
        return 0;
    }
}

// Root, et permis de s'en servir : la construction d'un paquet ne monte rien
// et ne prend pas d'autre utilisateur, même lancée en root
// (CANDIDATURES_ESSAIS_SANS_ROOT).
inline bool root() { return geteuid() == 0 && !std::getenv("CANDIDATURES_ESSAIS_SANS_ROOT"); }

// Deux ajouts lancés ensemble, un par chemin (suffixes : de quoi distinguer
// leurs villes), tour après tour : les villes des ajouts rendus par un statut
// 0. Une exécution qui n'ajoute rien doit avoir été refusée parce que l'autre
// tenait le fichier ; sinon l'essai échoue, et s'arrête là.
inline std::vector<std::string> deuxAjoutsParTour(const fs::path (&chemins)[2], int tours, const char* (&suffixes)[2]) {
    const std::string occupe =
        "part2.don est utilisé par une autre exécution du programme, veuillez réessayer plus tard\n";
    std::vector<std::string> ajoutes;
    for (int tour = 0; tour < tours; ++tour) {
        Processus p[2] = {demarrer(chemins[0]), demarrer(chemins[1])};
        std::string villes[2];
        for (int i = 0; i < 2; ++i) {
            villes[i] = "V" + std::to_string(tour) + suffixes[i];
            const std::string entree = "1 1 Dubois " + villes[i] + " Art\n";
            // Refusée d'emblée (l'autre tient le fichier), une exécution se
            // termine sans lire son entrée : l'écriture peut alors échouer.
            if (write(p[i].entree, entree.data(), entree.size()) < 0) continue;
        }
        bool refusesCommeIlFaut = true;
        for (int i = 0; i < 2; ++i) {
            const Resultat r = attendre(p[i], "");
            if (r.statut == 0) {
                ajoutes.push_back(villes[i]);
            } else if (r.statut != 255 || !contient(r.sortie, occupe)) {
                ADD_FAILURE() << "tour " << tour << " : " << r.statut << r.sortie << r.erreurs;
                refusesCommeIlFaut = false;
            }
        }
        if (!refusesCommeIlFaut) break;
    }
    return ajoutes;
}

// Ce qui reste de place sur le disque de chemin, pris par ce fichier.
inline void remplirLeDisque(const fs::path& chemin) {
    std::FILE* f = std::fopen(chemin.c_str(), "w");
    const std::string bloc(4096, 'x');
    while (std::fwrite(bloc.data(), 1, bloc.size(), f) == bloc.size() && std::fflush(f) == 0) {
    }
    (void)std::fclose(f);  // le disque est plein : son échec est voulu
    sync();
}

// Un autre utilisateur que root, dans des dossiers et sur des fichiers
// d'autres propriétaires.
constexpr uid_t UTILISATEUR = 4242, AUTRE = 4343;
constexpr gid_t GROUPE = 4242, GROUPE_PARTAGE = 4444;

// L'utilisateur uid peut-il, lui, traverser jusqu'à chacun de ces chemins ?
// Vu par un processus à lui, comme le programme le sera.
inline bool atteignablePar(uid_t uid, gid_t gid, const std::vector<fs::path>& chemins) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(2);
        for (const fs::path& c : chemins)
            if (access(c.c_str(), X_OK) != 0) _exit(1);
        _exit(0);
    }
    int etat = 0;
    return waitpid(pid, &etat, 0) == pid && WIFEXITED(etat) && WEXITSTATUS(etat) == 0;
}
// Une ACL POSIX telle que le noyau la range dans l'attribut
// system.posix_acl_access : propriétaire rw, l'utilisateur uid r, groupe r,
// masque r, autres rien (qui va avec les droits 0640).
inline std::string aclLectureDe(std::uint32_t uid) {
    struct Entree {
        std::uint16_t etiquette, droits;
        std::uint32_t id;
    };
    const Entree entrees[] = {{0x01, 6, ~0u}, {0x02, 4, uid}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}};
    std::string s(4, '\0');
    s[0] = 2;  // version
    s.append(reinterpret_cast<const char*>(entrees), sizeof entrees);
    return s;
}
}  // namespace situations
