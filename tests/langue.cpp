// SPDX-License-Identifier: GPL-3.0-or-later
// La langue des essais, la même quelle que soit celle de qui les lance :
// l'UTF-8 d'un terminal ordinaire (un « su - » n'en donne aucune, et
// readline, bash ou le programme liraient alors les accents comme des
// octets). Posée avant le premier essai ; tout ce qu'ils lancent en hérite.
// Un essai qui en veut une autre la donne à sa commande.
#include <cstdlib>

namespace {

const bool langueDesEssais = [] {
    (void)setenv("LANG", "C.UTF-8", 1);
    (void)unsetenv("LC_ALL");
    (void)unsetenv("LANGUAGE");
    return true;
}();

}  // namespace
