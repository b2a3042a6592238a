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

std::string message::causeDuFichier(const std::string& cause) { return "part2.don : " + cause; }

std::string message::argumentInconnu(const std::string& argument) {
    return "argument inconnu « " + argument + " » ; candidatures --help dit comment s'en servir";
}

std::string message::affichageIncomplet(const std::string& pourquoi, bool enregistre) {
    return "l'affichage est incomplet, la sortie standard n'a pas pu être écrite" +
           (pourquoi.empty() ? "" : " (" + pourquoi + ")") + (enregistre ? " ; part2.don a bien été enregistré" : "");
}

void dire(const char* texte) { (void)std::fputs(texte, stdout); }
void dire(const std::string& texte) { (void)std::fwrite(texte.data(), 1, texte.size(), stdout); }
void signaler(const std::string& texte) { (void)std::fprintf(stderr, "candidatures : %s\n", texte.c_str()); }
