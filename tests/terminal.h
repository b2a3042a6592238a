// SPDX-License-Identifier: GPL-3.0-or-later
// Un vrai terminal pour les essais : un serveur tmux, ses touches et son écran.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>

#include "execution.h"

inline bool sansTmux() { return std::system("command -v tmux >/dev/null 2>&1") != 0; }

inline std::string sortieDe(const std::string& commande) {
    std::string s;
    if (std::FILE* p = popen(commande.c_str(), "r")) {
        char bloc[4096];
        for (std::size_t n; (n = std::fread(bloc, 1, sizeof bloc, p)) > 0;) s.append(bloc, n);
        pclose(p);
    }
    return s;
}

inline std::string entreApostrophes(const std::string& s) {
    std::string r = "'";
    for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

// Une commande tmux ; son échec se voit à l'écran que l'essai attend.
inline void lancer(const std::string& commande) {
    if (std::system(commande.c_str()) != 0) std::fprintf(stderr, "échec de : %s\n", commande.c_str());
}

// Combien de fois texte est à l'écran.
inline std::size_t fois(const std::string& ecran, const std::string& texte) {
    std::size_t n = 0;
    for (std::size_t i = ecran.find(texte); i != std::string::npos; i = ecran.find(texte, i + 1)) ++n;
    return n;
}

// Le dossier de la prise d'un serveur tmux, à lui seul : tmux n'y laisse
// rien d'autre, et il est effacé avec le terminal (rien ne reste dans
// /tmp/tmux-UID). Dans TMPDIR s'il est assez court pour le chemin d'une
// prise (108 octets), sinon dans /tmp.
inline fs::path dossierDePrise() {
    const char* t = std::getenv("TMPDIR");
    std::string modele = std::string(t && *t && std::string(t).size() < 60 ? t : "/tmp") + "/candidatures-tmux-XXXXXX";
    if (!mkdtemp(modele.data())) std::fprintf(stderr, "mkdtemp %s impossible\n", modele.c_str());
    // Qui l'a fait (l'essai, le processus) : un dossier resté le dit.
    if (std::FILE* qui = std::fopen((modele + "/qui").c_str(), "w")) {
        const testing::TestInfo* essai = testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(qui, "%s.%s %d\n", essai ? essai->test_suite_name() : "?", essai ? essai->name() : "?",
                     static_cast<int>(getpid()));
        (void)std::fclose(qui);
    }
    return modele;
}

// Un serveur tmux à part, arrêté à la fin de l'essai quoi qu'il arrive.
struct Terminal {
    // Un serveur par terminal, sur sa propre prise.
    const fs::path prise = dossierDePrise();
    std::string tmux = "tmux -S " + entreApostrophes((prise / "s").string());

    static inline const std::string FIN = "fin du programme, statut ";

    // Le programme lancé dans dossier, avec ce qui précède sa commande
    // (« TERM=dumb », « PAGER=… », des options après) ; avecControle : dans un bash
    // interactif, qui sait arrêter et reprendre un travail (Ctrl-Z, fg).
    explicit Terminal(const fs::path& dossier, const std::string& options = "", const std::string& avant = "",
                      bool avecControle = false) {
        // Sans pager, sauf pour les essais du pager (avant en donne un) : ce
        // qu'affichent les autres reste à l'écran.
        const std::string programme = "PAGER=cat " + avant + " " + std::string(PROGRAMME) + " " + options;
        const std::string commande = programme + "; echo \"" + FIN + "$?\"; sleep 300";
        const std::string shell =
            avecControle ? "env PS1='prêt> ' bash --norc --noprofile -i" : "sh -c " + entreApostrophes(commande);
        lancer(tmux + " new-session -d -x 120 -y 60 -s essai -c " + entreApostrophes(dossier.string()) + " " +
               entreApostrophes(shell));
        if (avecControle) {
            (void)attendre(INVITE);
            taper(programme);
        }
    }

    // Dans le bash interactif : son invite, qui revient quand le programme
    // est fini ou arrêté.
    static inline const std::string INVITE = "prêt> ";
    std::size_t invites() { return fois(ecran(), INVITE); }
    // Le programme fini, son statut demandé au shell.
    bool termineAuShell(int statut) {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (invites() < 2 && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Un octet tapé pendant que le terminal change de mains peut se perdre :
        // Ctrl-U d'abord, qui ne coûte rien s'il se perd.
        touches("C-u");
        taper("echo \"" + FIN + "$?\"");
        return attendre(FIN + std::to_string(statut) + "\n");
    }
    // Le serveur arrêté et attendu, puis le dossier de sa prise effacé : un
    // serveur qui finit encore pendant qu'on efface (il ôte sa prise en
    // partant) ne laisse pas le dossier derrière.
    ~Terminal() {
        const std::string pid = sortieDe(tmux + " display-message -p '#{pid}' 2>/dev/null");
        lancer(tmux + " kill-server 2>/dev/null");
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const auto vivant = [&] {
            std::FILE* f = std::fopen(("/proc/" + pid.substr(0, pid.find('\n')) + "/stat").c_str(), "r");
            if (!f) return false;
            char ligne[512] = "";
            const bool lu = std::fgets(ligne, sizeof ligne, f) != nullptr;
            (void)std::fclose(f);
            const char* fin = lu ? std::strrchr(ligne, ')') : nullptr;
            return fin && fin[1] == ' ' && fin[2] != 'Z';
        };
        while (!pid.empty() && vivant() && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!pid.empty() && vivant()) ADD_FAILURE() << "le serveur tmux " << pid << " ne s'est pas arrêté";
        std::error_code e;
        const auto effacement = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (fs::exists(prise, e) && std::chrono::steady_clock::now() < effacement) {
            (void)fs::remove_all(prise, e);
            if (fs::exists(prise, e)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (fs::exists(prise, e))
            ADD_FAILURE() << "le dossier de la prise tmux " << prise << " reste : " << e.message();
    }

    std::string ecran() { return sortieDe(tmux + " capture-pane -p -N -t essai"); }
    // Le titre du terminal, tel qu'une séquence OSC 2 le changerait.
    std::string titre() { return sortieDe(tmux + " display-message -p -t essai '#{pane_title}'"); }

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
    bool termine(int statut = 0) { return attendre(FIN + std::to_string(statut) + "\n"); }

    // Une réponse par ligne, l'une après l'autre.
    void taperChacune(std::initializer_list<std::string> reponses) {
        for (const std::string& r : reponses) taper(r);
    }
    // Une ville ou un département qu'aucun étudiant n'a encore : la réponse,
    // puis « o » quand le programme demande de la confirmer.
    bool taperNouveau(const std::string& valeur) {
        taper(valeur);
        if (!attendre("Garder « " + valeur + " » (o/N)")) return false;
        taper("o");
        return true;
    }

    // Des touches (« Left », « C-d »…), sans Entrée.
    void touches(const std::string& noms) { lancer(tmux + " send-keys -t essai " + noms); }
    // Du texte tel quel, sans Entrée.
    void ecrireSansEntree(const std::string& texte) {
        lancer(tmux + " send-keys -t essai -l " + entreApostrophes(texte));
    }
};
