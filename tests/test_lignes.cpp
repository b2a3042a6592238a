// SPDX-License-Identifier: GPL-3.0-or-later
// Les formes rapides des lignes courantes (entier, mot, texte), lues au
// milieu d'un tampon, où bien des octets suivent la ligne, comme à son bord,
// où la ligne est la dernière : chaque fois ce que dit la forme, ni plus ni
// moins, au même octet près.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "lignes/formes_rapides.h"
#include "lignes/lignes.h"
#include "lignes/regard_csv.h"

namespace {

LecteurLignes lecteurSurOctets(const std::string& octets) {
    LecteurLignes r;
    r.capacite = octets.size();
    r.tampon = std::make_unique<char[]>(octets.size() + 1);
    std::memcpy(r.tampon.get(), octets.data(), octets.size());
    r.fin = octets.size();
    return r;
}

// Ce que la forme admet, écrit à part : la longueur de la ligne (sans son
// \n), ou rien.
std::optional<std::size_t> entierAdmis(const std::string& o, bool negatifPermis) {
    const std::size_t signe = negatifPermis && !o.empty() && o[0] == '-';
    std::size_t k = signe;
    while (k < o.size() && o[k] >= '0' && o[k] <= '9') ++k;
    const std::size_t chiffres = k - signe;
    if (chiffres < 1 || chiffres > 9 || k == o.size() || o[k] != '\n') return std::nullopt;
    return k;
}

std::optional<std::size_t> texteAdmis(const std::string& o, bool mot) {
    std::size_t n = 0;
    const auto arrete = [&](unsigned char c) { return mot ? c <= ' ' : c == '\n' || c == '\r' || c == '\0'; };
    while (n < o.size() && !arrete(static_cast<unsigned char>(o[n]))) ++n;
    if (n >= TAILLE_TEXTE || n == o.size() || o[n] != '\n' || (mot && n == 0)) return std::nullopt;
    return n;
}

// Une ligne qui ressemble souvent à une forme admise, et souvent presque.
std::string ligneAuHasard(std::mt19937& g) {
    static const std::string alphabet = std::string("0123456789-- \t\r\n\nabcZ\xC3\xA9", 23) + std::string(1, '\0');
    std::string s;
    const int longueur = static_cast<int>(g() % 26);
    const bool chiffres = g() % 2;
    for (int k = 0; k < longueur; ++k)
        s += chiffres && g() % 8 ? static_cast<char>('0' + g() % 10) : alphabet[g() % alphabet.size()];
    if (g() % 4) s += '\n';
    return s;
}

TEST(Lignes, FormesRapidesAuMilieuEtAuBordDuTampon) {
    std::mt19937 g(21);
    int admises = 0;
    for (int i = 0; i < 300'000; ++i) {
        const std::string ligne = ligneAuHasard(g);
        std::string suite;
        for (int k = 0; k < 40; ++k) suite += g() % 8 ? static_cast<char>(g() % 256) : '\n';
        for (const std::string& octets : {ligne, ligne + suite}) {
            for (const bool negatifPermis : {false, true}) {
                LecteurLignes r = lecteurSurOctets(octets);
                std::int32_t v = -12345;
                const std::optional<std::size_t> attendu = entierAdmis(octets, negatifPermis);
                ASSERT_EQ(lireEntierSimple(r, v, negatifPermis), attendu.has_value()) << octets;
                if (!attendu) {
                    EXPECT_EQ(r.debut, 0u);
                    continue;
                }
                ++admises;
                EXPECT_EQ(v, std::stol(octets.substr(0, *attendu))) << octets;
                EXPECT_EQ(r.debut, *attendu + 1);
                EXPECT_EQ(r.numero, 1);
            }
            for (const bool mot : {false, true}) {
                LecteurLignes r = lecteurSurOctets(octets);
                char champ[TAILLE_TEXTE];
                std::memset(champ, 0x55, sizeof champ);
                const std::optional<std::size_t> attendu = texteAdmis(octets, mot);
                ASSERT_EQ(lireTexteSimple(r, champ, mot), attendu.has_value()) << octets;
                if (!attendu) {
                    EXPECT_EQ(r.debut, 0u);
                    continue;
                }
                ++admises;
                char voulu[TAILLE_TEXTE] = {};
                std::memcpy(voulu, octets.data(), *attendu);
                EXPECT_EQ(std::memcmp(champ, voulu, TAILLE_TEXTE), 0) << octets;
                EXPECT_EQ(r.debut, *attendu + 1);
                EXPECT_EQ(r.numero, 1);
            }
        }
    }
    EXPECT_GT(admises, 100'000);
}

// Les deux voies de chaque forme rapide, sur des tampons entiers (assez
// d'octets pour que la voie par seize octets s'y essaie) : la voie octet par
// octet, celle de toute architecture sans SSE2, rend la même chose, au même
// endroit, que la voie par seize octets et que ce qui est lu d'ordinaire.
// Chaque longueur jusqu'à 64, chaque place d'un octet qui arrête, des
// octets tirés au hasard.
std::vector<std::string> entreesDesDeuxVoies() {
    std::vector<std::string> entrees;
    const std::string arrets = std::string("\n\r\0 -\t;,\"x9", 12);
    for (std::size_t n = 0; n <= 64; ++n)
        for (std::size_t place = 0; place <= n; ++place)
            for (char arret : arrets) {
                std::string chiffres(n, '7'), lettres(n, 'e');
                if (place < n) chiffres[place] = lettres[place] = arret;
                for (const std::string& debut : {chiffres, lettres, "-" + chiffres})
                    entrees.push_back(debut + "\n" + std::string(40, 'z'));
            }
    std::mt19937 g(64);
    for (int i = 0; i < 20'000; ++i) {
        std::string o;
        const std::size_t n = g() % 65;
        for (std::size_t k = 0; k < n; ++k)
            o += g() % 4 ? static_cast<char>('0' + g() % 10) : static_cast<char>(g() % 256);
        entrees.push_back(o + std::string(40, '\n'));
    }
    return entrees;
}

TEST(VoiesRapides, OctetParOctetCommeParSeizeSurDesTamponsEntiers) {
    int lues = 0;
    for (const std::string& o : entreesDesDeuxVoies()) {
        for (const bool negatifPermis : {false, true}) {
            LecteurLignes a = lecteurSurOctets(o), b = lecteurSurOctets(o);
            std::int32_t va = -1, vb = -1;
            const bool la = lireEntierSimple(a, va, negatifPermis);
            ASSERT_EQ(la, lireEntierOctetParOctet(b, vb, negatifPermis)) << o;
            EXPECT_EQ(va, vb) << o;
            EXPECT_EQ(a.debut, b.debut) << o;
            EXPECT_EQ(a.numero, b.numero) << o;
            lues += la;
        }
        for (const bool mot : {false, true}) {
            LecteurLignes a = lecteurSurOctets(o), b = lecteurSurOctets(o);
            char ca[TAILLE_TEXTE], cb[TAILLE_TEXTE];
            std::memset(ca, 0x55, sizeof ca);
            std::memset(cb, 0x55, sizeof cb);
            const bool la = lireTexteSimple(a, ca, mot);
            ASSERT_EQ(la, lireTexteOctetParOctet(b, cb, mot)) << o;
            if (la) {
                EXPECT_EQ(std::memcmp(ca, cb, TAILLE_TEXTE), 0) << o;
            }
            EXPECT_EQ(a.debut, b.debut) << o;
            lues += la;
        }
    }
    // Des formes lues, et non seulement des refus.
    EXPECT_GT(lues, 1000);
}

// Un champ de texte de chaque longueur, un octet à protéger (ou non) à
// chaque place, devant sa fin comme après elle, et des octets au hasard
// après le zéro qui le termine : les deux voies de regarder() disent la même
// longueur et le même besoin de guillemets.
TEST(VoiesRapides, RegarderUnChampOctetParOctetCommeParSeize) {
    std::mt19937 g(20);
    for (const char separateur : {';', ','})
        for (std::size_t n = 0; n < TAILLE_TEXTE; ++n)
            for (std::size_t place = 0; place < TAILLE_TEXTE; ++place)
                for (const char octet : {';', ',', '"', '\r', '\n', 'a', '='}) {
                    char champ[TAILLE_TEXTE];
                    for (char& c : champ) c = static_cast<char>('A' + g() % 26);
                    champ[n] = '\0';
                    for (std::size_t k = n + 1; k < TAILLE_TEXTE; ++k)
                        champ[k] = g() % 2 ? '\0' : static_cast<char>(g() % 256);
                    if (place != n) champ[place] = octet;
                    const Regard a = regarder(champ, separateur), b = regarderOctetParOctet(champ, separateur);
                    ASSERT_EQ(a.longueur, b.longueur) << n << " " << place;
                    ASSERT_EQ(a.aProteger, b.aProteger) << n << " " << place << " " << octet;
                }
}

}  // namespace
