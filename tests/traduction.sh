#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# La traduction anglaise du manuel couvre la page française telle qu'elle
# est : mise à jour par po4a depuis la source, elle n'a aucune entrée floue
# ni vide, et la page anglaise s'en fait entière (-k 100), avec ses sections. Une phrase
# changée ou ajoutée au manuel français sans sa traduction se voit ici.
#   traduction.sh SOURCES
# Code 77 (sauté, en disant pourquoi) sans po4a.
set -euo pipefail
sources=$1
for outil in po4a-updatepo po4a-translate msgattrib; do
  command -v "$outil" >/dev/null || { echo "$outil absent (paquets po4a, gettext) : la traduction n'est pas vérifiée"; exit 77; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp "$sources/docs/po/en.po" "$tmp/en.po"
po4a-updatepo -f man -M UTF-8 -m "$sources/docs/candidatures.fr.1.in" -p "$tmp/en.po" >/dev/null 2>&1
# « N messages traduits. », sans « flou » ni « non traduit » (LC_ALL=C :
# en anglais, quelle que soit la langue de qui lance l'essai).
etat=$(LC_ALL=C msgfmt --statistics -o /dev/null "$tmp/en.po" 2>&1)
if [[ $etat == *fuzzy* || $etat == *untranslated* ]]; then
  echo "ÉCHEC : docs/po/en.po ne traduit pas tout le manuel français ($etat) ; po4a-updatepo -f man -M UTF-8" \
       "-m docs/candidatures.fr.1.in -p docs/po/en.po, puis traduire les entrées floues ou vides" >&2
  exit 1
fi
po4a-translate -f man -M UTF-8 -L UTF-8 -k 100 -m "$sources/docs/candidatures.fr.1.in" -p "$sources/docs/po/en.po" \
  -l "$tmp/en.1" >/dev/null 2>&1 || true
[[ -f $tmp/en.1 ]] || { echo "ÉCHEC : po4a-translate -k 100 n'a pas fait la page anglaise" >&2; exit 1; }
for titre in NAME SYNOPSIS DESCRIPTION OPTIONS COMMANDS FILES ENVIRONMENT '"EXIT STATUS"' EXAMPLES '"SEE ALSO"'; do
  grep -qx ".SH $titre" "$tmp/en.1" || { echo "ÉCHEC : la page anglaise n'a pas de section $titre" >&2; exit 1; }
done
echo "la traduction anglaise couvre le manuel français"
