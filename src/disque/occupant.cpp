// SPDX-License-Identifier: GPL-3.0-or-later
#include "disque/occupant.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace {

// Le verrou tel que le noyau l'écrit : « OFDLCK ADVISORY WRITE -1
// fe:00:10953974 0 EOF » ; le fichier y est appareil (majeur:mineur, en
// hexadécimal) et inœud.
std::string fichierDansLesVerrous(const struct stat& f) {
    char texte[64];
    // The spaces at both ends keep an inode from matching inside a longer one: major 254, minor 0,
    // inode 10953974 gives " fe:00:10953974 ", which is not found in a line about 109539741.
    std::snprintf(texte, sizeof texte, " %02x:%02x:%llu ", major(f.st_dev), minor(f.st_dev),
                  static_cast<unsigned long long>(f.st_ino));
    return texte;
}

// Reads /proc/PID/fdinfo, one entry per open descriptor, until a "lock:" line carries both the
// kind and the file. A process whose folder cannot be opened counts as holding nothing.
bool tientUnVerrou(const std::string& pid, const std::string& fichier, const char* sorte) {
    const std::string dossier = "/proc/" + pid + "/fdinfo";
    DIR* d = opendir(dossier.c_str());
    if (!d) return false;
    bool tient = false;
    while (const dirent* e = readdir(d)) {
        // Passes over "." and "..", which are not descriptors.
        if (!std::isdigit(static_cast<unsigned char>(e->d_name[0]))) continue;
        std::ifstream info(dossier + "/" + e->d_name);
        for (std::string ligne; !tient && std::getline(info, ligne);)
            tient = ligne.rfind("lock:", 0) == 0 && ligne.find(sorte) != std::string::npos &&
                    ligne.find(fichier) != std::string::npos;
        if (tient) break;
    }
    closedir(d);
    return tient;
}

}  // namespace

std::optional<unsigned long long> lancementDe(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string tout((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Le nom du programme, entre parenthèses, peut en contenir : les champs
    // suivants commencent après la dernière.
    const std::size_t fin = tout.rfind(')');
    // A process already gone gives an empty text, so no parenthesis and no result. The 2 steps
    // over the parenthesis and the space after it.
    if (fin == std::string::npos || fin + 2 >= tout.size()) return std::nullopt;
    std::istringstream champs(tout.substr(fin + 2));
    std::string etat, champ;
    champs >> etat;
    // A zombie keeps its /proc entry until its parent reaps it, though it no longer runs.
    if (etat == "Z" || etat == "X") return std::nullopt;
    // The state was field 3, so the count resumes at 4 and leaves field 22, the start time, in
    // champ.
    for (int i = 4; i <= 22 && champs >> champ; ++i) {
    }
    try {
        return std::stoull(champ);
    } catch (...) {
        return std::nullopt;
    }
}

// Le départ d'un processus en tops d'horloge depuis le démarrage de la
// machine (btime de /proc/stat).
std::optional<std::time_t> heureDeLancement(unsigned long long tops) {
    std::ifstream machine("/proc/stat");
    long long demarrage = -1;
    for (std::string ligne; std::getline(machine, ligne);)
        if (ligne.rfind("btime ", 0) == 0) demarrage = std::stoll(ligne.substr(6));
    const long parSeconde = sysconf(_SC_CLK_TCK);
    if (demarrage < 0 || parSeconde <= 0) return std::nullopt;
    // With 100 ticks a second, 12345 ticks add 123 whole seconds to the boot time.
    return static_cast<std::time_t>(demarrage +
                                    static_cast<long long>(tops / static_cast<unsigned long long>(parSeconde)));
}

std::string heureEnClair(std::time_t t) {
    const std::time_t maintenant = std::time(nullptr);
    std::tm a{}, m{};
    if (!localtime_r(&t, &a) || !localtime_r(&maintenant, &m)) return "";
    char texte[32];
    // The year counts too: the same day number a year earlier is not today.
    const bool aujourdhui = a.tm_year == m.tm_year && a.tm_yday == m.tm_yday;
    std::strftime(texte, sizeof texte, aujourdhui ? "%H:%M" : "%d/%m à %H:%M", &a);
    return texte;
}

std::string nomDeLUtilisateur(uid_t uid) {
    std::vector<char> place(16384);
    passwd p{}, *trouve = nullptr;
    // An unknown uid also returns 0, but with trouve null. The name lies in place, so it is copied
    // into the returned string before the buffer goes.
    if (getpwuid_r(uid, &p, place.data(), place.size(), &trouve) == 0 && trouve) return p.pw_name;
    return "l'utilisateur n° " + std::to_string(uid);
}

Occupant occupantDu(const struct stat& f, bool lecture) {
    const std::string fichier = fichierDansLesVerrous(f);
    DIR* proc = opendir("/proc");
    if (!proc) return {};
    Occupant o;
    while (const dirent* e = readdir(proc)) {
        const std::string pid = e->d_name;
        // This process is passed over, so that it is never named as the occupant it is looking
        // for.
        if (!std::isdigit(static_cast<unsigned char>(pid[0])) || std::stol(pid) == getpid()) continue;
        if (!tientUnVerrou(pid, fichier, lecture ? " READ " : " WRITE ")) continue;
        struct stat p;
        if (stat(("/proc/" + pid).c_str(), &p) == 0) o.utilisateur = nomDeLUtilisateur(p.st_uid);
        o.processus = std::stol(pid);
        // The process may end during the search: its number is then kept and depuis stays empty.
        if (const auto tops = lancementDe(o.processus))
            if (const auto heure = heureDeLancement(*tops)) o.depuis = heureEnClair(*heure);
        // A read lock can have several holders; the first one found is reported.
        break;
    }
    closedir(proc);
    return o;
}
