// SPDX-License-Identifier: GPL-3.0-or-later
// Des systèmes de fichiers montés pour un essai (images en boucle, bindfs),
// démontés à sa fin, et les commandes du système qui les font.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "execution.h"

namespace montages {

inline std::string sansBlanc(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// Une commande du système, sa sortie d'erreur gardée pour dire pourquoi elle
// a échoué.
inline bool commande(const std::string& ligne, std::string& pourquoi) {
    std::string journal = dossierTemporaire() + "/candidatures-essai-XXXXXX";
    const int fd = mkstemp(journal.data());
    if (fd < 0) return pourquoi = "mkstemp : " + std::string(std::strerror(errno)), false;
    (void)close(fd);
    const bool fait = std::system((ligne + " >" + journal + " 2>&1").c_str()) == 0;
    if (!fait) pourquoi = ligne + " : " + sansBlanc(lire(journal));
    fs::remove(journal);
    return fait;
}

// Un système de fichiers monté pour l'essai, démonté à la fin.
struct Monte {
    fs::path point;
    std::string pourquoi;  // vide s'il est monté
    explicit Monte(fs::path p) : point(std::move(p)) {}
    Monte(const Monte&) = delete;
    Monte& operator=(const Monte&) = delete;
    ~Monte() {
        if (pourquoi.empty()) umount2(point.c_str(), MNT_DETACH);
    }
};

// Une image de taille Mio faite par mkfs (« mkfs.ext4 -q -F -I 128 »…), montée en boucle.
inline void monterImage(Monte& m, const std::string& mkfs, int taille) {
    const fs::path image = m.point.string() + ".img";
    fs::create_directories(m.point);
    if (!commande("truncate -s " + std::to_string(taille) + "M " + image.string(), m.pourquoi) ||
        !commande(mkfs + " " + image.string(), m.pourquoi) ||
        !commande("mount -o loop " + image.string() + " " + m.point.string(), m.pourquoi))
        return;
    m.pourquoi.clear();
    fs::remove_all(m.point / "lost+found");
}

// Le dossier source vu à travers bindfs (FUSE), qui ne sait pas créer de
// fichier sans nom.
inline void monterBindfs(Monte& m, const fs::path& source, const std::string& options = "") {
    fs::create_directories(m.point);
    if (!commande("bindfs " + options + " " + source.string() + " " + m.point.string(), m.pourquoi)) return;
    m.pourquoi.clear();
}

}  // namespace montages
