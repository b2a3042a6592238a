// SPDX-License-Identifier: GPL-3.0-or-later
// candidatures bureau : la boucle de travail d'un bureau. Une commande par
// ligne de l'entrée ; chaque changement est enregistré aussitôt, le fichier
// réservé le temps de l'enregistrer seulement (bureau_session.cpp). Au
// terminal, la même boucle avec une invite (bureau_terminal.cpp).
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "bureau/bureau.h"
#include "bureau/valeurs.h"
#include "commun/messages.h"
#include "disque/fichier.h"
#include "ecran/terminal.h"
#include "lignes/nombres.h"
#include "population/chargement.h"
#include "sortie/sortie.h"

namespace {

// Tout ce qui a été dit est écrit : statut, ou STATUT_SORTIE_INCOMPLETE
// (une ligne refusée garde son statut : elle a été dite la première).
int finirLaSession(int statut) { return sortieEcrite() || statut != 0 ? statut : STATUT_SORTIE_INCOMPLETE; }

// Une ligne de commande tient en 64 Kio : au-delà, ce n'en est pas une, et
// elle n'est pas lue plus loin (une ligne sans fin ne remplit pas la
// mémoire).
constexpr std::size_t LIGNE_MAX = 64 * 1024;

enum class Lue { Ligne, TropLongue, Fin };

Lue lireUneLigne(std::istream& entree, std::string& ligne) {
    ligne.clear();
    std::streambuf* octets = entree.rdbuf();
    for (;;) {
        const int c = octets->sbumpc();
        if (c == std::char_traits<char>::eof()) return ligne.empty() ? Lue::Fin : Lue::Ligne;
        if (c == '\n') return Lue::Ligne;
        if (ligne.size() == LIGNE_MAX) return Lue::TropLongue;
        ligne.push_back(static_cast<char>(c));
    }
}

}  // namespace

int menerLeBureau(const std::string* attente) {
    Session s;
    // La dernière vue vit jusqu'à la fin du processus, qui rend sa mémoire
    // d'un coup, plutôt que maillon par maillon.
    const struct Garder {
        Session& s;
        ~Garder() { garderJusquALaFin(s.vue); }
    } garder{s};
    if (attente) {
        std::int32_t secondes = 0;
        if (!texteVersEntier(*attente, secondes) || secondes < 0) {
            signaler(message::argumentInconnu(*attente));
            return STATUT_ARGUMENTS;
        }
        s.attente = std::chrono::seconds(secondes);
    }
    // Au terminal, la vue se lit pendant que la première ligne se tape.
    if (auTerminal() && passerAuTerminal()) return bureauAuTerminal(s);
    if (const int refus = lireLaVue(s)) return refus;
    int statut = 0;
    std::string texte;
    std::vector<std::string> mots;
    for (long numero = 1; !s.fini; ++numero) {
        const Lue lue = lireUneLigne(std::cin, texte);
        if (lue == Lue::Fin) break;
        if (lue == Lue::TropLongue) {
            signaler("ligne " + std::to_string(numero) + " : plus de " + std::to_string(LIGNE_MAX) +
                     " octets, ce n'est pas une commande : rien n'en est fait");
            return finirLaSession(STATUT_LIGNE_REFUSEE);
        }
        std::string faute;
        int fait = decouperEnMots(texte, mots, faute) ? 0 : STATUT_LIGNE_REFUSEE;
        if (fait == 0 && !mots.empty()) fait = faireLaLigne(s, mots, faute);
        if (!s.avertissement.empty())
            signaler("ligne " + std::to_string(numero) + " : " + std::exchange(s.avertissement, {}));
        // Chaque changement enregistré est dit aussitôt : qui mène la session
        // par un tube le lit avant d'envoyer la ligne suivante, et un arrêt
        // plus tard ne le perd pas.
        viderLaSortie();
        if (fait == STATUT_DOSSIER_NON_SYNCHRONISE) {
            statut = fait;
            continue;
        }
        if (fait == 0) continue;
        if (!faute.empty()) signaler("ligne " + std::to_string(numero) + " : " + faute);
        return finirLaSession(fait);
    }
    return finirLaSession(statut);
}
