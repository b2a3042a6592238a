#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Les unités de src/ par couches, du sol vers le haut : une unité n'inclut
# que des unités de sa couche ou d'en dessous, et aucune inclusion ne forme
# de cycle. Une unité nouvelle doit être rangée ici (le README le dit).
#   couches.sh SOURCES
set -euo pipefail
cd "$1/src"

declare -A couche=(
  # 0. Les fiches et les notions de texte ; ce qui sert partout : l'équipe de
  #    fils, la réserve de maillons, les messages, les demandes d'arrêt.
  [part2]=0 [part2_textes]=0 [part2_pliage]=0 [part2_descripteur]=0 [part2_fils]=0 [part2_maillons]=0 [part2_messages]=0 [part2_signaux]=0
  # 1. Les chaînes : opérations, tri, découpe.
  [part2_listes]=1 [part2_chaines]=1 [part2_tri]=1 [part2_decoupe]=1
  # 2. Les nombres et les lignes du fichier, l'empreinte de ce qui est lu.
  [part2_nombres]=2 [part2_lignes]=2 [part2_empreinte]=2
  # 3. Le chargement et le fichier sur le disque ; la population chargée.
  [part2_lignes_de_fiche]=3 [part2_chargement]=3 [part2_fichier]=3 [part2_occupant]=3 [part2_verrou]=3 [part2_nouveau]=3 [part2_sur_place]=3 [part2_population]=3 [part2_lecture_seule]=3 [part2_enregistrement]=4
  # 4. La mise en forme.
  [part2_tampon]=4 [part2_mise_en_forme]=4 [part2_regard_csv]=4
  # 5. La sauvegarde, l'affichage et la saisie.
  [part2_sauvegarde]=5 [part2_affichage]=5 [part2_clavier]=5 [part2_terminal]=5 [part2_pagination]=5
  # 6. Le dialogue.
  [tpart2]=6 [part2_dialogue]=6 [part2_operations]=6 [part2_arrets]=6 [part2_arguments]=6 [part2_au_terminal]=6
  [part2_commandes]=6 [part2_commandes_communes]=6 [part2_chercher]=6 [part2_exporter]=6
)

fautes=0
aretes=$(mktemp)
trap 'rm -f "$aretes"' EXIT
for f in *.h *.cpp; do
  unite=${f%.*}
  if [[ -z ${couche[$unite]+x} ]]; then
    echo "$f : unité sans couche (à ranger dans tests/couches.sh)"
    fautes=1
    continue
  fi
  while read -r inclus; do
    autre=${inclus%.*}
    [[ $autre == "$unite" ]] && continue
    if [[ -z ${couche[$autre]+x} ]]; then
      echo "$f inclut $inclus, unité sans couche"
      fautes=1
    elif ((couche[$autre] > couche[$unite])); then
      echo "$f (couche ${couche[$unite]}) inclut $inclus (couche ${couche[$autre]}), au-dessus d'elle"
      fautes=1
    fi
    echo "$autre $unite" >>"$aretes"
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$f")
done
if ! tsort "$aretes" >/dev/null 2>&1; then
  echo "inclusions en cycle :"
  tsort "$aretes" 2>&1 >/dev/null | sed 's/^/  /'
  fautes=1
fi
exit $fautes
