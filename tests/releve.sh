#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Ce que les essais laissent hors de build/ : relevé avant le premier essai
# et après le dernier (une fixture de CTest), comparé. Le dossier
# temporaire (TMPDIR, sinon /tmp : ce qui y est à l'utilisateur des essais
# ou à l'utilisateur d'essai 4343), les montages, les périphériques de
# boucle, les serveurs tmux de l'utilisateur.
#   releve.sh avant|apres FICHIER
set -euo pipefail
quand=$1
fichier=$2
temporaire=${TMPDIR:-/tmp}
releve() {
  echo "# dossier temporaire $temporaire"
  # (Sans les dossiers privés que systemd fait aux services qui démarrent
  # pendant ce temps, PrivateTmp=.)
  { find "$temporaire" -mindepth 1 -maxdepth 1 \( -uid "$(id -u)" -o -uid 4343 \) ! -name 'systemd-private-*' \
      -printf '%f\n' 2>/dev/null || true; } | sort
  echo "# montages"
  awk '{print $5}' /proc/self/mountinfo | sort
  echo "# boucles"
  if command -v losetup >/dev/null; then { losetup -a -n -O NAME,BACK-FILE 2>/dev/null || true; } | sort; fi
  echo "# tmux"
  # (Absent tant qu'aucun serveur tmux de l'utilisateur n'a tourné.)
  { find "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)" -mindepth 1 -maxdepth 1 -printf '%f\n' 2>/dev/null || true; } | sort
}
case $quand in
  avant) releve >"$fichier" ;;
  apres)
    releve >"$fichier.apres"
    # Seul ce qui est apparu compte : ce qui a disparu n'est pas des essais.
    nouveau=$(diff "$fichier" "$fichier.apres" | sed -n 's/^> //p' || true)
    if [[ -n $nouveau ]]; then
      echo "ÉCHEC : les essais ont laissé hors de build/ :" >&2
      diff "$fichier" "$fichier.apres" >&2 || true
      exit 1
    fi
    echo "rien de nouveau dans $temporaire, les montages, les boucles ni tmux"
    ;;
  *) echo "usage : releve.sh avant|apres FICHIER" >&2; exit 2 ;;
esac
