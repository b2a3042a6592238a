#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# La mise en forme (clang-format) et les vérifications statiques (clang-tidy)
# sur tout le code du dépôt. Sans l'outil, l'essai est sauté en disant
# pourquoi (code 77).
#   style.sh forme  SOURCES CLANG_FORMAT
#   style.sh verifs SOURCES CLANG_TIDY CONSTRUCTION
set -euo pipefail
quoi=$1 sources=$2 outil=$3
if [[ -z $outil || $outil == *NOTFOUND ]]; then
  echo "${quoi} : l'outil n'est pas installé, rien n'est vérifié"
  exit 77
fi
cd "$sources"
case $quoi in
  forme)
    find src tests fuzz mesures outils \( -name '*.cpp' -o -name '*.h' \) -print0 |
      xargs -0 "$outil" --dry-run --Werror
    ;;
  verifs)
    construction=$4
    [[ -f $construction/compile_commands.json ]] || { echo "pas de compile_commands.json dans $construction"; exit 1; }
    # Chaque unité que la construction compile (programme, essais, mesures,
    # outils), une fois, avec ses options de compilation.
    sed -n 's/^ *"file": "\(.*\)",*$/\1/p' "$construction/compile_commands.json" | sort -u |
      tr '\n' '\0' | xargs -0 -n 1 -P "$(nproc)" \
        "$outil" -p "$construction" --quiet --extra-arg=-Wno-unknown-warning-option
    ;;
esac
