#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Les dossiers de src/ et ce que chacun peut utiliser, déclaré une fois, dans
# le README de chaque dossier (« Peut utiliser : a, b. » ; racine : part2.h).
# Chaque inclusion suit la déclaration ; les déclarations ne forment pas de
# cycle (aucune inclusion ne monte) ; le côté du fichier (disque,
# population) et celui de l'écran (ecran) ne s'incluent pas ; les inclusions
# des fichiers ne forment pas de cycle ; la carte du code du README dit les
# mêmes dossiers et les mêmes droits.
#   dependances.sh SOURCES
set -euo pipefail
sources=$(cd "$1" && pwd)
cd "$sources/src"
fautes=0
faute() { echo "$*"; fautes=1; }

declare -A permis
for d in */; do
  d=${d%/}
  ligne=$(grep -m1 '^Peut utiliser : ' "$d/README.md" 2>/dev/null || true)
  if [[ -z $ligne ]]; then
    faute "$d/README.md ne dit pas ce que le dossier peut utiliser (« Peut utiliser : … . »)"
    continue
  fi
  liste=${ligne#Peut utiliser : }
  liste=${liste%.}
  [[ $liste == rien ]] && liste=""
  permis[$d]=$(echo "$liste" | tr ',' ' ' | xargs)
done

for f in *; do
  [[ -d $f || $f == part2.h || $f == tpart2.cpp || $f == .clang-tidy ]] && continue
  faute "src/$f : hors des dossiers (seuls part2.h et tpart2.cpp sont à la racine)"
done

# Les déclarations : des dossiers qui existent, sans cycle, sans passage
# entre le côté du fichier et celui de l'écran.
aretes_dossiers=$(mktemp)
aretes=$(mktemp)
trap 'rm -f "$aretes_dossiers" "$aretes"' EXIT
for d in "${!permis[@]}"; do
  echo "$d $d" >>"$aretes_dossiers"
  for a in ${permis[$d]}; do
    [[ $a == racine || -n ${permis[$a]+x} ]] || faute "$d/README.md : « $a » n'est pas un dossier de src/"
    [[ $a == racine ]] || echo "$a $d" >>"$aretes_dossiers"
    case "$d:$a" in
      disque:ecran | population:ecran | ecran:disque | ecran:population)
        faute "$d/README.md permet $a : le côté du fichier et celui de l'écran ne s'incluent pas" ;;
    esac
  done
done
tsort "$aretes_dossiers" >/dev/null 2>&1 || faute "les dossiers se permettent l'un l'autre en cycle : $(tsort "$aretes_dossiers" 2>&1 >/dev/null | tr '\n' ' ')"

# Chaque inclusion d'un fichier du projet.
while IFS= read -r f; do
  case $f in
    */*) dossier=${f%%/*} ;;
    tpart2.cpp) dossier=tout ;;
    *) dossier=racine ;;
  esac
  while IFS= read -r inclus; do
    [[ $inclus == "${f%.*}.h" ]] && continue
    [[ -e $inclus ]] || { faute "$f inclut $inclus, qui n'est pas dans src/"; continue; }
    echo "$inclus $f" >>"$aretes"
    case $inclus in */*) autre=${inclus%%/*} ;; *) autre=racine ;; esac
    [[ $dossier == tout || $autre == "$dossier" ]] && continue
    [[ $dossier == racine ]] && { faute "$f (racine) inclut $inclus : part2.h n'inclut rien du projet"; continue; }
    [[ " ${permis[$dossier]:-} " == *" $autre "* ]] ||
      faute "$f inclut $inclus : $dossier/ ne peut utiliser que ${permis[$dossier]:-rien} (son README.md)"
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$f")
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort)
tsort "$aretes" >/dev/null 2>&1 || faute "inclusions en cycle : $(tsort "$aretes" 2>&1 >/dev/null | tr '\n' ' ')"

# La machinerie de la vitesse (la découpe en parties, les instructions SSE2)
# reste dans vitesse/, lignes/ et population/ (le chargement et sa chaîne) :
# les commandes, le bureau, le dialogue et l'écran n'en voient que des
# fonctions ordinaires.
while IFS= read -r f; do
  case $f in vitesse/* | lignes/* | population/*) continue ;; esac
  if grep -nE '_mm_|[a-z]mmintrin\.h|\bDecoupe\b|vitesse/decoupe\.h' "$f" >/dev/null; then
    faute "$f nomme la machinerie de la vitesse ($(grep -nE '_mm_|[a-z]mmintrin\.h|\bDecoupe\b|vitesse/decoupe\.h' "$f" | head -1 | cut -c1-80)) : elle ne sort pas de vitesse/, lignes/ et population/"
  fi
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort)

# La carte du code du README : entre ses deux repères, une ligne par dossier,
# ses droits tels que déclarés.
attendu=$(for d in $(printf '%s\n' "${!permis[@]}" | sort); do
  echo "$d|$(echo ${permis[$d]:-rien} | tr ' ' '\n' | sort | xargs)"
done)
trouve=$(sed -n '/<!-- dossiers : début -->/,/<!-- dossiers : fin -->/p' "$sources/README.md" |
  sed -n 's/^| `\([a-z_]*\)\/` | \([^|]*\) |.*/\1|\2/p' |
  while IFS='|' read -r d p; do echo "$d|$(echo "$p" | tr -d ',' | xargs | tr ' ' '\n' | sort | xargs)"; done | sort)
[[ $attendu == "$trouve" ]] || faute "la carte du code du README ne dit pas les dossiers et leurs droits déclarés :
attendu :
$attendu
trouvé :
$trouve"
exit $fautes
