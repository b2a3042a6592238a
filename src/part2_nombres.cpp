#include "part2_nombres.h"

#include <algorithm>

#include "part2_lignes.h"

bool texteVersEntier(std::string_view s, std::int32_t& v) {
    s = sansBlancs(s);
    const bool negatif = !s.empty() && s.front() == '-';
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    // Au-delà de dix chiffres significatifs, hors de 32 bits à coup sûr.
    while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
    if (s.empty() || s.size() > 10) return false;
    std::int64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (negatif) n = -n;
    if (n < INT32_MIN || n > INT32_MAX) return false;
    v = static_cast<std::int32_t>(n);
    return true;
}

// Le float le plus proche du texte : pour une note courante (moins de 2^24
// en entier, dix décimales au plus), le quotient de deux floats exacts, que
// la division arrondit correctement ; sinon from_chars, plus lent.
bool texteVersNote(std::string_view s, float& v) {
    constexpr std::uint64_t TROP_GRAND = std::uint64_t{1} << 24;
    static constexpr float puissancesDeDix[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                                 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    const bool negatif = !s.empty() && s.front() == '-';
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    std::uint64_t m = 0;
    std::size_t chiffres = 0, decimales = 0, points = 0;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            m = std::min(m * 10 + static_cast<unsigned>(c - '0'), TROP_GRAND);
            ++chiffres;
            decimales += points;
        } else if (c == '.') {
            ++points;
        } else {
            return false;
        }
    }
    if (chiffres == 0 || points > 1) return false;
    if (m < TROP_GRAND && decimales <= 10) {
        v = static_cast<float>(m) / puissancesDeDix[decimales];
    } else {
        auto [fin, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
        if (ec != std::errc() || fin != s.data() + s.size()) return false;
    }
    if (negatif) v = -v;
    return true;
}

