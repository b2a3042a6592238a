// SPDX-License-Identifier: GPL-3.0-or-later
// Ce qu'un programme mesuré écrit (sur un tube ou un pseudo-terminal), lu à
// mesure jusqu'à ce qu'on y voie ce qu'on attend.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

struct SortieLue {
    using Horloge = std::chrono::steady_clock;
    int fd;
    std::string lu;
    std::string qui;  // nommé dans les erreurs (« au terminal », « bureau »)

    // Lit jusqu'à ce que vu() soit vrai ; rend l'instant où il l'est devenu.
    // Une minute au plus : une machine chargée peut être lente.
    template <class Vu>
    Horloge::time_point lireJusqua(Vu vu, const std::string& quoi) {
        const auto limite = Horloge::now() + std::chrono::minutes(1);
        while (!vu()) {
            if (Horloge::now() > limite) throw std::runtime_error(qui + " : jamais vu : " + quoi);
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0) continue;
            char bloc[65536];
            const ssize_t n = read(fd, bloc, sizeof bloc);
            if (n <= 0) throw std::runtime_error(qui + " : parti avant : " + quoi);
            lu.append(bloc, static_cast<std::size_t>(n));
        }
        return Horloge::now();
    }

    // Jusqu'à voir attendu (ou bien ouBien, s'il est donné) après la position depuis.
    Horloge::time_point attendre(const std::string& attendu, std::size_t depuis, const std::string& ouBien = {}) {
        return lireJusqua(
            [&] {
                return lu.find(attendu, depuis) != std::string::npos ||
                       (!ouBien.empty() && lu.find(ouBien, depuis) != std::string::npos);
            },
            attendu);
    }

    void envoyer(const std::string& octets) const {
        if (write(fd, octets.data(), octets.size()) != static_cast<ssize_t>(octets.size()))
            throw std::runtime_error(qui + " : rien n'a pu être envoyé");
    }
};
