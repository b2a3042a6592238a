#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# La complétion bash, menée comme bash la mène : le script chargé, la
# fonction enregistrée par complete, appelée avec COMP_WORDS et COMP_CWORD
# comme readline les remplit ; ce qu'elle met dans COMPREPLY, pour chaque
# ligne tapée de la table.
#   completion.sh PROGRAMME SOURCES
set -euo pipefail
programme=$1
sources=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echec=0
# Un fichier dans le dossier courant, un autre ailleurs, aux villes et
# départements différents.
cp "$sources/tests/scenarios/exemple_quitter/part2.don" "$tmp/part2.don"
mkdir "$tmp/ailleurs"
printf '1\n1\nSeul\nAnne\n10.00\t 10.00\t 10.00\t 10.00\n2\nBrest\nGénie civil\n0\n0\nCaen\nArt\n0\n0\n' \
  >"$tmp/ailleurs/autre.don"
touch "$tmp/classeur.xlsx"
cd "$tmp"
unset CANDIDATURES_FICHIER

source "$sources/completion/candidatures"
enregistree=$(complete -p candidatures)
[[ $enregistree == "complete -F _candidatures candidatures" ]] || {
  echo "ÉCHEC : complete -p candidatures dit « $enregistree »" >&2
  exit 1
}

# Les mots tapés (le dernier est celui qu'on complète), séparés par « | » ;
# ce que COMPREPLY tient ensuite, chaque mot entre crochets.
completer() {
  local IFS='|'
  read -ra COMP_WORDS <<<"candidatures|$1"
  COMP_WORDS[0]=$programme
  # Un dernier mot vide (« … | ») : read l'a laissé tomber.
  [[ -z $1 || $1 == *"|" ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _candidatures candidatures "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  ((${#COMPREPLY[@]} == 0)) || printf '[%s]' "${COMPREPLY[@]}"
}

verifier() {
  local tape=$1 attendu=$2 obtenu
  obtenu=$(completer "$tape")
  if [[ $obtenu != "$attendu" ]]; then
    echo "ÉCHEC : « $tape » : $obtenu au lieu de $attendu" >&2
    echec=1
  fi
}

verifier "" "[bureau][chercher][exporter][statistiques][--simple][--fichier][--help][--version]"
verifier "ex" "[exporter]"
verifier "--" "[--simple][--fichier][--help][--version]"
# Après --simple, ni commande ni --simple encore ; le fichier seul.
verifier "--simple|" "[--fichier]"
verifier "--simple|--fichier|x|" ""
# Le fichier nommé avant la commande : les commandes, sans --fichier.
verifier "-f|ailleurs/autre.don|" "[bureau][chercher][exporter][statistiques][--simple][--help]"
# Une commande : ses options, --help une seule fois.
verifier "chercher|" "[--ville][--departement][--fichier][--help]"
verifier "chercher|--help|" ""
verifier "chercher|--ville|Lyon|--help|--" ""
verifier "chercher|Martin|--" "[--ville][--departement][--fichier][--help]"
# Une option donnée n'est plus proposée, sauf un filtre, qui se répète.
verifier "exporter|--trier|maths|--moyenne|--fichier|part2.don|--" \
  "[--ville][--departement][--seulement][--rang][--sans-choix][--format][--sortie][--help]"
verifier "exporter|--ville|Lyon|--v" "[--ville]"
verifier "statistiques|--table|notes|--t" ""
# Après « -- », des textes : rien.
verifier "chercher|--|" ""
verifier "chercher|--|--v" ""
# Les valeurs permises d'une option, et rien d'autre.
verifier "exporter|--format|" "[tableur][csv][xlsx]"
verifier "exporter|--format|x" "[xlsx]"
verifier "statistiques|--table|" "[choix][nombres][notes][croise]"
verifier "exporter|--trier|m" "[maths][moyenne]"
verifier "bureau|--attente|" ""
verifier "exporter|--rang|" ""
# Les villes et les départements du fichier que la commande lirait.
verifier "exporter|--ville|" "[Bordeaux][Grenoble][Lille][Lyon][Marseille][Nantes][Paris][Rennes][Toulouse]"
verifier "exporter|--ville|L" "[Lille][Lyon]"
verifier "statistiques|--departement|Gé" "[Génie\\ civil]"
verifier "statistiques|--departement|Génie\\ c" "[Génie\\ civil]"
verifier "-f|ailleurs/autre.don|exporter|--ville|" "[Brest][Caen]"
verifier "exporter|--fichier=ailleurs/autre.don|--departement|" "[Art][Génie\\ civil]"
# Ce que bash en fait : « --fichier », « = », la valeur, chacun un mot.
verifier "exporter|--fichier|=|ailleurs/autre.don|--ville|" "[Brest][Caen]"
verifier "exporter|--format|=|" "[tableur][csv][xlsx]"
verifier "exporter|--format|=" "[tableur][csv][xlsx]"
verifier "exporter|--format|=|c" "[csv]"
verifier "chercher|--fichier|=|part" "[part2.don]"
verifier "chercher|-f|nulle/part.don|--ville|" ""
CANDIDATURES_FICHIER=ailleurs/autre.don verifier "statistiques|--ville|" "[Brest][Caen]"
CANDIDATURES_FICHIER=ailleurs/autre.don verifier "statistiques|-f|part2.don|--ville|B" "[Bordeaux]"
# Après une option qui nomme un fichier : les fichiers.
verifier "exporter|--sortie|cla" "[classeur.xlsx]"
verifier "-f|ail" "[ailleurs]"
verifier "chercher|--fichier|part" "[part2.don]"
exit $echec
