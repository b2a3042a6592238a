// SPDX-License-Identifier: GPL-3.0-or-later
// Un descripteur de fichier à soi : fermé par son destructeur, sur chaque
// chemin, succès ou échec ; déplacé, jamais copié.
#pragma once

#include <unistd.h>

#include <utility>

class Descripteur {
   public:
    Descripteur() = default;
    explicit Descripteur(int fd) : fd_(fd) {}
    Descripteur(Descripteur&& autre) noexcept : fd_(std::exchange(autre.fd_, -1)) {}
    Descripteur& operator=(Descripteur&& autre) noexcept {
        if (this != &autre) reset(std::exchange(autre.fd_, -1));
        return *this;
    }
    Descripteur(const Descripteur&) = delete;
    Descripteur& operator=(const Descripteur&) = delete;
    ~Descripteur() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Ferme l'ancien (ce qu'il a écrit est déjà synchronisé là où il le
    // fallait : un échec de close n'y change rien) et prend fd.
    void reset(int fd = -1) {
        if (fd_ >= 0) (void)::close(fd_);
        fd_ = fd;
    }
    int release() { return std::exchange(fd_, -1); }

   private:
    int fd_ = -1;
};
