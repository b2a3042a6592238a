// SPDX-License-Identifier: GPL-3.0-or-later
#include "commun/affichable.h"

#include <utf8proc.h>

namespace {

constexpr std::string_view REMPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::size_t CARACTERES_CITES = 60;

bool estDeControle(utf8proc_int32_t point) {
    return (point < 0x20 && point != '\t' && point != '\n') || point == 0x7F || (point >= 0x80 && point < 0xA0);
}

// Le caractère qui commence texte : sa longueur en octets et son point, ou
// une longueur négative s'il n'est pas de l'UTF-8 valide.
utf8proc_ssize_t lireUnCaractere(std::string_view texte, utf8proc_int32_t& point) {
    return utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(texte.data()),
                            static_cast<utf8proc_ssize_t>(texte.size()), &point);
}

void ecrireAffichable(std::string& sortie, utf8proc_int32_t point, std::string_view octets) {
    if (!estDeControle(point)) {
        sortie += octets;
    } else if (point < 0x20 || point == 0x7F) {
        sortie += '^';
        sortie += static_cast<char>(point ^ 0x40);
    } else {
        sortie += REMPLACEMENT;
    }
}

// Combien d'octets le caractère qui commence par cet octet doit avoir ; 0
// s'il ne peut en commencer aucun.
std::size_t longueurAnnoncee(unsigned char premier) {
    if (premier < 0x80) return 1;
    if (premier >= 0xC2 && premier <= 0xDF) return 2;
    if (premier >= 0xE0 && premier <= 0xEF) return 3;
    if (premier >= 0xF0 && premier <= 0xF4) return 4;
    return 0;
}

// La fin du texte est-elle le début d'un caractère qui s'y poursuivrait ?
// Sa longueur, ou 0.
std::size_t debutCoupe(std::string_view texte) {
    for (std::size_t n = 1; n <= 3 && n <= texte.size(); ++n) {
        const auto premier = static_cast<unsigned char>(texte[texte.size() - n]);
        if ((premier & 0xC0) == 0x80) continue;  // une suite : le début est avant
        const std::size_t annoncee = longueurAnnoncee(premier);
        return annoncee > n ? n : 0;
    }
    return 0;
}

// Le texte affichable, jusqu'à limite caractères ; combien d'octets en sont lus.
std::size_t neutraliser(std::string_view texte, std::string& sortie, std::size_t limite = std::string_view::npos) {
    std::size_t i = 0;
    for (std::size_t caracteres = 0; i < texte.size() && caracteres < limite; ++caracteres) {
        utf8proc_int32_t point = 0;
        const utf8proc_ssize_t n = lireUnCaractere(texte.substr(i), point);
        if (n <= 0) {
            sortie += REMPLACEMENT;
            ++i;
            continue;
        }
        ecrireAffichable(sortie, point, texte.substr(i, static_cast<std::size_t>(n)));
        i += static_cast<std::size_t>(n);
    }
    return i;
}

}  // namespace

std::string affichable(std::string_view texte) {
    std::string sortie;
    sortie.reserve(texte.size());
    neutraliser(texte, sortie);
    return sortie;
}

std::string Neutralisation::passer(std::string_view morceau) {
    attente_.append(morceau);
    const std::size_t coupe = debutCoupe(attente_);
    std::string sortie;
    neutraliser(std::string_view(attente_).substr(0, attente_.size() - coupe), sortie);
    attente_.erase(0, attente_.size() - coupe);
    return sortie;
}

std::string Neutralisation::finir() {
    std::string sortie;
    neutraliser(attente_, sortie);
    attente_.clear();
    return sortie;
}

const char* defautDuTexte(std::string_view texte) {
    for (std::size_t i = 0; i < texte.size();) {
        utf8proc_int32_t point = 0;
        const utf8proc_ssize_t n = lireUnCaractere(texte.substr(i), point);
        if (n <= 0) return "n'est pas de l'UTF-8 valide";
        if (estDeControle(point) || point == '\t' || point == '\n') return "contient un caractère de contrôle";
        i += static_cast<std::size_t>(n);
    }
    return nullptr;
}

std::string citee(std::string_view valeur) {
    std::string sortie;
    if (neutraliser(valeur, sortie, CARACTERES_CITES) < valeur.size()) sortie += "…";
    return sortie;
}
