// SPDX-License-Identifier: GPL-3.0-or-later
#include "lignes/nombres.h"

#include "commun/textes.h"

// Both conversions accept the text whole or return false. They strip the sign first, check the
// remaining characters and apply the sign at the end; only the integer one tolerates surrounding
// blanks.
bool texteVersEntier(std::string_view s, std::int32_t& v) {
    s = sansBlancs(s);
    const bool negatif = !s.empty() && s.front() == '-';
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    // Au-delà de dix chiffres significatifs, hors de 32 bits à coup sûr.
    while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
    // A lone sign leaves nothing and is refused; "000" keeps its last zero. Ten digits cannot
    // overflow the 64-bit n.
    if (s.empty() || s.size() > 10) return false;
    std::int64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    // Negated before the range check so that -2147483648 passes while +2147483648 fails.
    if (negatif) n = -n;
    if (n < INT32_MIN || n > INT32_MAX) return false;
    v = static_cast<std::int32_t>(n);
    return true;
}

// Les notes courantes passent par lireNoteSimple ; ici, le cas général.
bool texteVersNote(std::string_view s, float& v) {
    const bool negatif = !s.empty() && s.front() == '-';
    // from_chars rejects a leading '+'. A second sign, as in "+-5", fails in the loop below.
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    std::size_t chiffres = 0, points = 0;
    for (char c : s) {
        if (c >= '0' && c <= '9')
            ++chiffres;
        else if (c == '.')
            ++points;
        else
            return false;
    }
    if (chiffres == 0 || points > 1) return false;
    auto [fin, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
    if (ec != std::errc() || fin != s.data() + s.size()) return false;
    if (negatif) v = -v;
    return true;
}
