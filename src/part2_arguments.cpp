// SPDX-License-Identifier: GPL-3.0-or-later
#include "part2_arguments.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "part2_messages.h"

namespace {

// Matches arguments against one option table and turns the command line into a mode flag or an
// exit status. traiterArguments stops at the first argument that settles the outcome; a status
// left at -1 lets the dialogue start.
enum class Quoi { Simple, Aide, Version };

// Les options, une ligne chacune : ce que l'analyse reconnaît.
struct Option {
    std::string_view nom;
    std::string_view court;  // vide s'il n'y en a pas
    Quoi quoi;
    bool seule;  // n'admet aucun autre argument
};

constexpr Option OPTIONS[] = {
    {"--simple", "", Quoi::Simple, false},
    {"--help", "-h", Quoi::Aide, true},
    {"--version", "", Quoi::Version, true},
};

const Option* option(std::string_view a) {
    for (const Option& o : OPTIONS)
        if (a == o.nom || (!o.court.empty() && a == o.court)) return &o;
    return nullptr;
}

int inconnu(const char* a) {
    signaler(message::argumentInconnu(a));
    return 2;
}

int afficherPuisFinir(Quoi quoi) {
    if (quoi == Quoi::Aide) dire(message::USAGE);
    if (quoi == Quoi::Version) dire("candidatures " CANDIDATURES_VERSION "\n");
    // Flushing before the test lets a write error delayed by buffering still give status 1.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace

LigneDeCommande traiterArguments(int argc, char** argv) {
    LigneDeCommande l;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Après « -- », plus d'option ; le dialogue ne prend aucun argument.
        if (a == "--") {
            // Only the first argument after -- is reported; a final -- leaves the status at -1.
            if (i + 1 < argc) l.statut = inconnu(argv[i + 1]);
            return l;
        }
        const Option* o = option(a);
        if (!o) return l.statut = inconnu(argv[i]), l;
        // The argument reported is the other one: --simple --help names argv[1], while --help x
        // names argv[2].
        if (o->seule && argc > 2) return l.statut = inconnu(argv[i == 1 ? 2 : 1]), l;
        if (o->seule) return l.statut = afficherPuisFinir(o->quoi), l;
        l.simple = true;
    }
    return l;
}
