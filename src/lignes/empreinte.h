// SPDX-License-Identifier: GPL-3.0-or-later
// L'empreinte du contenu lu au chargement : de quoi savoir, au moment de
// réécrire, si le fichier sur le disque tient encore exactement ces octets,
// là où ses dates ne suffisent pas à le dire (dates à la seconde près, date
// de modification remise en arrière par un autre programme).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Une plage d'octets du fichier et l'empreinte XXH3 sur 128 bits de ce
// qu'elle tenait ; les plages se suivent, de l'octet 0 à la fin du fichier.
struct PlageEmpreinte {
    off_t debut = 0;
    off_t fin = 0;
    std::uint64_t haut = 0;
    std::uint64_t bas = 0;
};

struct Empreinte {
    std::vector<PlageEmpreinte> plages;
};

enum class Contenu { Pareil, Different, Illisible };
// Le fichier fd tient-il, de l'octet 0 à sa fin (taille), exactement ce
// dont e est l'empreinte ? Les plages sont relues à la fois, sur l'équipe de
// fils. Illisible : erreur reçoit l'errno de la lecture ratée.
Contenu comparerEmpreinte(int fd, off_t taille, const Empreinte& e, int& erreur);

// Une empreinte faite au fil de la lecture, octet après octet consommé, à
// partir de l'octet debut du fichier.
struct XXH3_state_s;
struct EmpreinteEnCours {
    off_t debut = 0;
    std::unique_ptr<XXH3_state_s, void (*)(XXH3_state_s*)> etat{nullptr, nullptr};
};
// Lève std::bad_alloc si la mémoire manque.
EmpreinteEnCours commencerEmpreinte(off_t debut);
void ajouterAEmpreinte(EmpreinteEnCours& e, const char* octets, std::size_t n);
// La plage de e.debut jusqu'à fin, qui doit être ce qui a été ajouté.
PlageEmpreinte finirEmpreinte(EmpreinteEnCours& e, off_t fin);
