#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Ce que les essais laissent derrière eux : relevé avant le premier essai et
# après le dernier (une fixture de CTest), comparé ; ce qui est apparu entre
# les deux fait échouer, nommé. On regarde ce que font les essais, et
# seulement cela : un autre programme peut écrire dans le dossier temporaire
# du système pendant ce temps sans que cela compte.
#   - le dossier temporaire des essais (TMPDIR, à eux seuls) : tout ;
#   - le dossier temporaire du système : ce qui est aux utilisateurs d'essai
#     (4242, 4343), et les « candidatures-* » de l'utilisateur qui lance les
#     essais (prises tmux quand TMPDIR est trop long pour une prise) : ceux
#     d'un autre utilisateur qui fait tourner ses essais en même temps ne
#     comptent pas ;
#   - les montages, les périphériques de boucle, les prises tmux de
#     l'utilisateur ;
#   - les processus des utilisateurs d'essai, et ceux dont la ligne de
#     commande ou le dossier courant est dans le dossier de construction ou
#     le dossier temporaire des essais.
#   releve.sh avant|apres FICHIER DOSSIER_DE_CONSTRUCTION
set -euo pipefail
quand=$1
fichier=$(realpath -m "$2")
construction=$(realpath "$3")
essais=$(realpath -m "${TMPDIR:-$construction/temporaire}")
systeme=/tmp
mkdir -p "$essais"
# Hors du dossier de construction : les commandes du relevé lui-même n'y
# sont pas comptées.
cd /

# Ce relevé et ceux qui l'ont lancé (ctest, un shell) ne comptent pas.
ancetres() {
    local p=$$
    while [[ $p -gt 1 ]]; do
        echo "$p"
        p=$(awk '/^PPid:/ {print $2}' "/proc/$p/status" 2>/dev/null || echo 1)
    done
}

processus() {
    local moi pid uid ligne ou
    moi=" $(ancetres | tr '\n' ' ') "
    for d in /proc/[0-9]*; do
        pid=${d#/proc/}
        [[ $moi == *" $pid "* ]] && continue
        uid=$(awk '/^Uid:/ {print $2}' "$d/status" 2>/dev/null) || continue
        [[ -n $uid ]] || continue
        ligne=$(tr '\0' ' ' <"$d/cmdline" 2>/dev/null) || continue
        [[ -n $ligne ]] || continue  # fils du noyau, ou déjà fini
        ou=$(readlink "$d/cwd" 2>/dev/null || true)
        if [[ $uid == 4242 || $uid == 4343 || $ligne == *"$construction"* || $ligne == *"$essais"* ||
              $ou == "$construction"* || $ou == "$essais"* ]]; then
            # Un relevé lancé à côté de celui-ci (un autre préréglage) est
            # lui aussi de la maison.
            [[ $ligne == *releve.sh* ]] && continue
            echo "$pid uid=$uid dans $ou : $ligne"
        fi
    done
}

releve() {
    echo "# dossier temporaire des essais $essais"
    { find "$essais" -mindepth 1 -maxdepth 1 -printf '%f\n' 2>/dev/null || true; } | sort
    echo "# dossier temporaire du système $systeme"
    # (Sans les dossiers privés que systemd fait aux services qui démarrent
    # pendant ce temps, PrivateTmp=.)
    { find "$systeme" -mindepth 1 -maxdepth 1 \( -uid 4242 -o -uid 4343 -o \( -name 'candidatures-*' -uid "$(id -u)" \) \) \
        ! -name 'systemd-private-*' -printf '%f\n' 2>/dev/null || true; } | sort
    echo "# montages"
    awk '{print $5}' /proc/self/mountinfo | sort
    echo "# boucles"
    if command -v losetup >/dev/null; then { losetup -a -n -O NAME,BACK-FILE 2>/dev/null || true; } | sort; fi
    echo "# tmux"
    # (Absent tant qu'aucun serveur tmux de l'utilisateur n'a tourné.)
    { find "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)" -mindepth 1 -maxdepth 1 -printf '%f\n' 2>/dev/null || true; } | sort
    echo "# processus"
    processus | sort
}

case $quand in
  avant) releve >"$fichier" ;;
  apres)
    releve >"$fichier.apres"
    # Seul ce qui est apparu compte : ce qui a disparu n'est pas des essais.
    nouveau=$(diff "$fichier" "$fichier.apres" | sed -n 's/^> //p' || true)
    if [[ -n $nouveau ]]; then
      echo "ÉCHEC : les essais ont laissé derrière eux :" >&2
      diff "$fichier" "$fichier.apres" >&2 || true
      exit 1
    fi
    echo "rien de nouveau dans $essais ni $systeme, les montages, les boucles, tmux ni les processus"
    ;;
  *) echo "usage : releve.sh avant|apres FICHIER DOSSIER_DE_CONSTRUCTION" >&2; exit 2 ;;
esac
