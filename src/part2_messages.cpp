#include "part2_messages.h"

#include <cstdio>

std::string message::pasUnFichier(const std::string& ce) {
    return "part2.don n'est pas un fichier de données : c'est " + ce + ", qui n'a pas été lu\n";
}

std::string message::nonReecrit(const std::string& cause, bool entame) {
    return "part2.don n'a pas été réécrit : " + cause +
           (entame ? " ; la réécriture sur place a été interrompue, le fichier peut être incomplet"
                   : " ; le fichier est intact");
}

void dire(const char* texte) { (void)std::fputs(texte, stdout); }
void dire(const std::string& texte) { (void)std::fwrite(texte.data(), 1, texte.size(), stdout); }
void signaler(const std::string& texte) { (void)std::fprintf(stderr, "candidatures : %s\n", texte.c_str()); }
