// Un vrai terminal, sous tmux : chaque question est à l'écran avant que le
// programme n'attende la réponse, y compris la dernière ligne du menu de
// gestion, qui n'a pas de fin de ligne.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "execution.h"

namespace {

std::string sortieDe(const std::string& commande) {
    std::string s;
    if (std::FILE* p = popen(commande.c_str(), "r")) {
        char bloc[4096];
        for (std::size_t n; (n = std::fread(bloc, 1, sizeof bloc, p)) > 0;) s.append(bloc, n);
        pclose(p);
    }
    return s;
}

std::string entreApostrophes(const std::string& s) {
    std::string r = "'";
    for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

// Une commande tmux ; son échec se voit à l'écran que l'essai attend.
void lancer(const std::string& commande) {
    if (std::system(commande.c_str()) != 0) std::fprintf(stderr, "échec de : %s\n", commande.c_str());
}

// Un serveur tmux à part, arrêté à la fin de l'essai quoi qu'il arrive.
struct Terminal {
    std::string tmux = "tmux -L candidatures-essai-" + std::to_string(getpid());

    static inline const std::string FIN = "fin du programme, statut ";

    Terminal(const fs::path& dossier) {
        const std::string commande = std::string(PROGRAMME) + "; echo \"" + FIN + "$?\"; sleep 300";
        lancer(tmux + " new-session -d -x 120 -y 60 -s essai -c " + entreApostrophes(dossier.string()) + " " +
               entreApostrophes("sh -c " + entreApostrophes(commande)));
    }
    ~Terminal() { lancer(tmux + " kill-server 2>/dev/null"); }

    std::string ecran() { return sortieDe(tmux + " capture-pane -p -N -t essai"); }

    // Attend que l'écran montre texte ; le programme ne reçoit rien d'ici là.
    // Le délai est large et compté en temps, non en regards : sur une machine
    // chargée, lancer tmux pour chaque regard peut prendre longtemps, et un
    // fsync attendre plusieurs secondes.
    bool attendre(const std::string& texte) {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < limite) {
            if (ecran().find(texte) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void taper(const std::string& reponse) {
        lancer(tmux + " send-keys -t essai -l " + entreApostrophes(reponse) + " \\; send-keys -t essai Enter");
    }

    // La fin du programme et son statut, écrits à l'écran par le shell qui
    // l'a lancé : tmux, sur une machine chargée, peut voir le terminal fermé
    // sans jamais recueillir le statut.
    bool termine() { return attendre(FIN + "0\n"); }
};

TEST(Terminal, ChaqueQuestionALEcranAvantLaReponse) {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierNeuf();
    fs::copy_file(fs::path(SCENARIOS) / "ajout_en_tete_codes_zero" / "part2.don", d / "part2.don");
    Terminal t(d);

    ASSERT_TRUE(t.attendre("(2) Affichage Candidature")) << t.ecran();
    t.taper("1");
    ASSERT_TRUE(t.attendre("1Menu : ")) << t.ecran();
    ASSERT_TRUE(t.attendre(" (3) Supprimer une Candidature")) << t.ecran();
    t.taper("1");
    ASSERT_TRUE(t.attendre("Veuillez renseigner votre nom d'étudiant")) << t.ecran();
    t.taper("Inconnu");
    ASSERT_TRUE(t.attendre("nom inconnu veuillez saisir à nouveau")) << t.ecran();
    t.taper("Dubois");
    ASSERT_TRUE(t.attendre("Saisir le choix de la ville ")) << t.ecran();
    t.taper("Brest");
    ASSERT_TRUE(t.attendre("Saisir le choix du departement d'étude")) << t.ecran();
    t.taper("Art");
    ASSERT_TRUE(t.termine()) << t.ecran();
    EXPECT_NE(t.ecran().find("Brest \nArt \n0 \n0 \n"), std::string::npos) << t.ecran();
    EXPECT_NE(lire(d / "part2.don").find("2\nBrest\nArt\n0\n0\nNice\nChimie\n"), std::string::npos);
}

}  // namespace
