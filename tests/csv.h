// SPDX-License-Identifier: GPL-3.0-or-later
// Un CSV de la RFC 4180 (virgules, guillemets doublés, fins de ligne LF),
// lu en table de textes, pour comparer ce que le programme et LibreOffice
// écrivent.
#pragma once

#include <string>
#include <vector>

using Table = std::vector<std::vector<std::string>>;

inline Table lireCsv(const std::string& csv) {
    Table t(1);
    std::string champ;
    bool entre = false, ligneCommencee = false;
    for (std::size_t i = 0; i < csv.size(); ++i) {
        const char c = csv[i];
        ligneCommencee = true;
        if (entre) {
            if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"')
                champ += '"', ++i;
            else if (c == '"')
                entre = false;
            else
                champ += c;
        } else if (c == '"') {
            entre = true;
        } else if (c == ',') {
            t.back().push_back(champ), champ.clear();
        } else if (c == '\n') {
            t.back().push_back(champ), champ.clear();
            t.emplace_back();
            ligneCommencee = false;
        } else if (c != '\r') {
            champ += c;
        }
    }
    if (ligneCommencee) t.back().push_back(champ);
    if (t.back().empty()) t.pop_back();
    return t;
}
