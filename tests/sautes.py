#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Les essais sautés d'un passage, une ligne chacun avec sa raison, lus dans
# le rapport JUnit que CTest écrit (le journal de CTest ne les distingue pas
# des essais passés).
#   sautes.py RAPPORT.xml
import sys
import xml.etree.ElementTree as ET


def raison(sortie: str) -> str:
    """La raison qu'un essai donne en sautant : pour GoogleTest, les lignes
    entre « Skipped » et « [  SKIPPED ] » ; pour un script, sa dernière
    ligne non vide."""
    lignes = [l.strip() for l in sortie.splitlines()]
    for i, l in enumerate(lignes):
        if l.endswith(": Skipped"):
            dites = []
            for suite in lignes[i + 1:]:
                if suite.startswith("[  SKIPPED ]"):
                    break
                if suite:
                    dites.append(suite)
            return " ".join(dites) or "(sans raison dite)"
    dites = [l for l in lignes if l]
    return dites[-1] if dites else "(sans raison dite)"


def main() -> int:
    if len(sys.argv) != 2:
        print("usage : sautes.py RAPPORT.xml", file=sys.stderr)
        return 2
    try:
        racine = ET.parse(sys.argv[1]).getroot()
    except (OSError, ET.ParseError) as e:
        print(f"sautes.py : {sys.argv[1]} illisible : {e}", file=sys.stderr)
        return 1
    sautes = []
    for cas in racine.iter("testcase"):
        if cas.find("skipped") is None:
            continue
        sortie = cas.findtext("system-out") or ""
        sautes.append((cas.get("name", "?"), raison(sortie)))
    if not sautes:
        print("Aucun essai sauté.")
        return 0
    print(f"Essais sautés ({len(sautes)}), avec leur raison :")
    for nom, pourquoi in sautes:
        print(f"  {nom} : {pourquoi}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
