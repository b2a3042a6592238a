// SPDX-License-Identifier: GPL-3.0-or-later
#include "part2_occupant.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Le verrou tel que le noyau l'écrit : « OFDLCK ADVISORY WRITE -1
// fe:00:10953974 0 EOF » ; le fichier y est appareil (majeur:mineur, en
// hexadécimal) et inœud.
std::string fichierDansLesVerrous(const struct stat& f) {
    char texte[64];
    // The spaces at both ends keep the search on whole fields: inode 1095 is not found inside
    // 10953974.
    std::snprintf(texte, sizeof texte, " %02x:%02x:%llu ", major(f.st_dev), minor(f.st_dev),
                  static_cast<unsigned long long>(f.st_ino));
    return texte;
}

// False also covers a process whose descriptors can't be listed, because it has ended or belongs
// to another user.
bool tientLeVerrou(const std::string& pid, const std::string& fichier) {
    const std::string dossier = "/proc/" + pid + "/fdinfo";
    DIR* d = opendir(dossier.c_str());
    if (!d) return false;
    bool tient = false;
    while (const dirent* e = readdir(d)) {
        if (!std::isdigit(static_cast<unsigned char>(e->d_name[0]))) continue;
        std::ifstream info(dossier + "/" + e->d_name);
        // All three signs must be on one line: a descriptor can carry several locks, and a read
        // lock on this file doesn't count.
        for (std::string ligne; !tient && std::getline(info, ligne);)
            tient = ligne.rfind("lock:", 0) == 0 && ligne.find("WRITE") != std::string::npos &&
                    ligne.find(fichier) != std::string::npos;
        if (tient) break;
    }
    closedir(d);
    return tient;
}

// L'heure du lancement d'un processus : son départ en tops d'horloge depuis
// le démarrage de la machine (22e champ de /proc/PID/stat), et l'heure du
// démarrage (btime de /proc/stat).
std::string lancement(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string tout((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The program name, in parentheses, may itself hold spaces or a ')': only what follows the
    // last one splits reliably.
    const std::size_t fin = tout.rfind(')');
    if (fin == std::string::npos) return "";
    // Skipping ") " puts field 3 first, hence the count from 3 below; champ ends up holding field
    // 22.
    std::istringstream champs(tout.substr(fin + 2));
    std::string champ;
    for (int i = 3; i <= 22 && champs >> champ; ++i) {
    }
    std::ifstream machine("/proc/stat");
    long long demarrage = -1;
    for (std::string ligne; std::getline(machine, ligne);)
        if (ligne.rfind("btime ", 0) == 0) demarrage = std::stoll(ligne.substr(6));
    const long tops = sysconf(_SC_CLK_TCK);
    if (champ.empty() || demarrage < 0 || tops <= 0) return "";
    // With 100 ticks per second, 360050 ticks give 3600 whole seconds after boot.
    const std::time_t depuis = static_cast<std::time_t>(demarrage + std::stoll(champ) / tops);
    const std::time_t maintenant = std::time(nullptr);
    std::tm a{}, m{};
    if (!localtime_r(&depuis, &a) || !localtime_r(&maintenant, &m)) return "";
    char texte[32];
    // The day of the year alone would confuse the same day of two different years.
    const bool aujourdhui = a.tm_year == m.tm_year && a.tm_yday == m.tm_yday;
    std::strftime(texte, sizeof texte, aujourdhui ? "%H:%M" : "%d/%m à %H:%M", &a);
    return texte;
}

std::string nomDeLUtilisateur(uid_t uid) {
    std::vector<char> place(16384);
    passwd p{}, *trouve = nullptr;
    // An unknown uid also returns 0, but leaves trouve null. The name points into place, so it is
    // copied before that buffer goes away.
    if (getpwuid_r(uid, &p, place.data(), place.size(), &trouve) == 0 && trouve) return p.pw_name;
    return "l'utilisateur n° " + std::to_string(uid);
}

}  // namespace

// The first matching process wins; with none, both fields stay empty.
Occupant occupantDu(const struct stat& f) {
    const std::string fichier = fichierDansLesVerrous(f);
    DIR* proc = opendir("/proc");
    if (!proc) return {};
    Occupant o;
    while (const dirent* e = readdir(proc)) {
        const std::string pid = e->d_name;
        // The digit test comes first because stol throws on names such as "self"; this process is
        // never its own occupant.
        if (!std::isdigit(static_cast<unsigned char>(pid[0])) || std::stol(pid) == getpid()) continue;
        if (!tientLeVerrou(pid, fichier)) continue;
        struct stat p;
        // The owner of /proc/PID is normally the process's user. If it has just ended, the name
        // stays empty.
        if (stat(("/proc/" + pid).c_str(), &p) == 0) o.utilisateur = nomDeLUtilisateur(p.st_uid);
        o.depuis = lancement(pid);
        break;
    }
    closedir(proc);
    return o;
}
