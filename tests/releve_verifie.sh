#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Le relevé de ce que les essais laissent (releve.sh), lui-même à l'essai,
# sur un dossier de construction à part : il passe quand un autre programme
# écrit dans le dossier temporaire du système pendant ce temps (un
# compilateur et ses cc*.s) ; il échoue, en les nommant, sur un processus
# resté dans le dossier de construction et sur un fichier resté dans le
# dossier temporaire des essais.
#   releve_verifie.sh SOURCES
set -euo pipefail
sources=$1
tmp=$(mktemp -d)
survivant=
nettoyer() {
  [[ -n $survivant ]] && kill "$survivant" 2>/dev/null && wait "$survivant" 2>/dev/null
  rm -rf "$tmp"
}
trap nettoyer EXIT
echec() { echo "ÉCHEC : $*" >&2; exit 1; }
construction=$tmp/construction
mkdir -p "$construction/temporaire"
releve() { TMPDIR=$construction/temporaire bash "$sources/tests/releve.sh" "$1" "$tmp/releve.txt" "$construction"; }

releve avant
# Un autre programme de l'utilisateur écrit dans /tmp pendant les essais.
autre=$(mktemp /tmp/ccXXXXXX.s)
releve apres >"$tmp/dit" 2>&1 || { rm -f "$autre"; echec "un fichier d'un autre programme dans /tmp l'a fait échouer : $(cat "$tmp/dit")"; }
rm -f "$autre"

# Un processus resté dans le dossier de construction (un pager, un shell
# d'essai qui boucle), détaché comme ceux qu'init adopte.
(cd "$construction" && exec setsid sleep 600) &
survivant=$!
if releve apres >"$tmp/dit" 2>&1; then echec "le processus resté n'a pas été vu"; fi
grep -q "^> $survivant .*sleep 600" "$tmp/dit" || echec "le processus resté n'est pas nommé : $(cat "$tmp/dit")"
kill "$survivant"
wait "$survivant" 2>/dev/null || true
survivant=
releve apres >"$tmp/dit" 2>&1 || echec "le processus fini compte encore : $(cat "$tmp/dit")"

# Un fichier resté dans le dossier temporaire des essais.
: >"$construction/temporaire/reste"
if releve apres >"$tmp/dit" 2>&1; then echec "le fichier resté n'a pas été vu"; fi
grep -q "^> reste$" "$tmp/dit" || echec "le fichier resté n'est pas nommé : $(cat "$tmp/dit")"
echo "le relevé nomme un processus et un fichier restés, et laisse /tmp aux autres programmes"
