#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# La première commande du README sur une machine sans les outils des essais :
# dans un espace de montage à part (unshare -m), GoogleTest, Google Benchmark
# et Ninja sont cachés ; outils/essayer doit construire le programme et le
# lancer sur l'exemple. Sur une copie des sources suivies par git.
#   machine_nue.sh SOURCES
# Code 77 (sauté, en disant pourquoi) là où la machine ne le permet pas.
set -euo pipefail
sources=$1
if ((EUID != 0)) || ! command -v unshare >/dev/null || ! unshare -m true 2>/dev/null; then
  echo "unshare -m n'est pas permis ici (root et l'espace de montage sont nécessaires)"
  exit 77
fi
if ! git -C "$sources" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "les sources ne sont pas une copie git : rien à copier"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/sources" "$tmp/vide"
git -C "$sources" ls-files -z | (cd "$sources" && xargs -0 cp --parents -t "$tmp/sources")
chmod +x "$tmp/sources/outils/essayer" "$tmp/sources/outils/paquets"
sortie=$(unshare -m bash -c '
  set -e
  vide=$1
  for d in /usr/include/gtest /usr/include/gmock /usr/include/benchmark \
           /usr/lib/*/cmake/GTest /usr/lib/*/cmake/benchmark /usr/src/googletest; do
    [[ -d $d ]] && mount --bind "$vide" "$d"
  done
  for f in /usr/bin/ninja /usr/bin/ninja-build; do
    [[ -e $f ]] && mount --bind /dev/null "$f"
  done
  ! ninja --version >/dev/null 2>&1 || { echo "Ninja encore là"; exit 1; }
  [[ ! -e /usr/include/gtest/gtest.h ]] || { echo "GoogleTest encore visible"; exit 1; }
  printf "3\n" | "$2/outils/essayer"
' _ "$tmp/vide" "$tmp/sources" 2>&1) || { echo "ÉCHEC : $sortie"; exit 1; }
[[ $sortie == *"Construction du programme"* ]] || { echo "ÉCHEC : rien ne dit que le programme se construit : $sortie"; exit 1; }
[[ $sortie == *"(2) Affichage Candidature"* ]] || { echo "ÉCHEC : le programme n'a pas démarré : $sortie"; exit 1; }
# Ce que le préréglage programme construit est durci.
if command -v hardening-check >/dev/null; then
  rapport=$(hardening-check "$tmp/sources/build/programme/candidatures" 2>&1 || true)
  for ligne in "Position Independent Executable: yes" "Stack protected: yes" "Fortify Source functions: yes" \
               "Read-only relocations: yes" "Immediate binding: yes"; do
    grep -q "$ligne" <<<"$rapport" || { echo "ÉCHEC : le programme n'est pas durci ($ligne) : $rapport"; exit 1; }
  done
else
  echo "hardening-check absent : le durcissement du préréglage programme n'est pas vérifié"
fi
echo "la première commande construit et lance le programme sans les outils des essais"
