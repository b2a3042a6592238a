#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# L'installation des paquets des deux commandes du README, avec des doublures
# de dpkg-query et apt-get en tête du PATH (un espace de montage ne fait pas
# oublier à dpkg ce qui est installé) : à qui manque tout, outils/paquets
# demande exactement les paquets que le README nomme ; à qui a tout, rien ;
# et quand l'installation ne se fait pas (apt-get update en échec, sudo
# absent, sudo refusé), il finit en échec et dit la commande à lancer en root.
#   paquets.sh SOURCES
set -euo pipefail
sources=$1
# Dans le dossier temporaire du système, non dans celui des essais (sous
# build/, que l'autre utilisateur ne peut atteindre quand la copie est dans
# un dossier à soi seul) : le script y est copié pour lui.
tmp=$(mktemp -d /tmp/candidatures-paquets-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
# Le journal d'une installation manquée reste là où outils/paquets le
# pose (TMPDIR) : dans le dossier de l'essai, effacé avec lui, où l'autre
# utilisateur peut écrire.
mkdir -m 1777 "$tmp/temporaire"
export TMPDIR=$tmp/temporaire
echec() { echo "ÉCHEC : $*" >&2; exit 1; }
mkdir "$tmp/bin"
cat >"$tmp/bin/dpkg-query" <<'DOUBLURE'
#!/bin/sh
# Tout installé selon DOUBLURE_TOUT, ou ce qu'apt-get a installé.
[ "${DOUBLURE_TOUT:-0}" = 1 ] && printf 'install ok installed' && exit 0
for p; do :; done
grep -q "^install.* $p\( \|\$\)" "$DOUBLURE_JOURNAL" 2>/dev/null && printf 'install ok installed'
exit 0
DOUBLURE
cat >"$tmp/bin/apt-get" <<'DOUBLURE'
#!/bin/sh
# apt-get update échoue si DOUBLURE_UPDATE_ECHOUE.
if [ "$1" = update ] && [ "${DOUBLURE_UPDATE_ECHOUE:-0}" = 1 ]; then
  echo "E: Impossible de récupérer les index" >&2
  exit 100
fi
echo "$*" >>"$DOUBLURE_JOURNAL"
DOUBLURE
cat >"$tmp/bin/sudo" <<'DOUBLURE'
#!/bin/sh
# sudo [VAR=valeur…] commande… : la commande, sans changer d'utilisateur ;
# refusé si DOUBLURE_SUDO_REFUSE.
if [ "${DOUBLURE_SUDO_REFUSE:-0}" = 1 ]; then
  echo "Sorry, user nobody is not allowed to execute apt-get" >&2
  exit 1
fi
while [ $# -gt 0 ] && [ "${1#*=}" != "$1" ]; do export "$1"; shift; done
exec "$@"
DOUBLURE
# La locale française est l'affaire de la vraie machine : locale et
# locale-gen disent qu'elle est là.
printf '#!/bin/sh\necho fr_FR.utf8\n' >"$tmp/bin/locale"
chmod +x "$tmp/bin"/*
readme=$sources/README.md
for quoi in programme essais; do
  # Les paquets que le README nomme pour cette commande.
  attendus=$(sed -n "s/^Paquets Debian $quoi : \`\\(.*\\)\`\$/\\1/p" "$readme" | tr ' ' '\n' | sort)
  [[ -n $attendus ]] || echec "le README ne nomme pas les paquets de « $quoi »"
  journal=$tmp/journal-$quoi
  : >"$journal"
  PATH=$tmp/bin:$PATH DOUBLURE_JOURNAL=$journal "$sources/outils/paquets" "$quoi" 2>"$tmp/dit" ||
    echec "outils/paquets $quoi : $(cat "$tmp/dit")"
  demandes=$(grep '^install' "$journal" | tr ' ' '\n' | grep -v '^-\|^install$' | sort)
  [[ $demandes == "$attendus" ]] || echec "$quoi : demandés « $demandes », le README dit « $attendus »"
  grep -q "paquets Debian à installer" "$tmp/dit" || echec "$quoi : ce qui s'installe n'est pas dit"
  : >"$journal"
  PATH=$tmp/bin:$PATH DOUBLURE_TOUT=1 DOUBLURE_JOURNAL=$journal "$sources/outils/paquets" "$quoi" ||
    echec "outils/paquets $quoi, tout installé"
  [[ ! -s $journal ]] || echec "$quoi : tout est là, et pourtant : $(cat "$journal")"
done

# Les installations qui ne se font pas : statut non nul, ce qui manque et la
# commande à lancer en root dits. Sans root : un autre utilisateur (setpriv)
# si l'essai tourne en root.
# Le script copié là où l'autre utilisateur l'atteint, quel que soit le
# dossier des sources (un clone dans un dossier à soi seul).
cp "$sources/outils/paquets" "$tmp/paquets"
chmod 755 "$tmp" "$tmp/bin" "$tmp/paquets"
sans_root=()
if ((EUID == 0)); then
  sans_root=("$(command -v setpriv)" --reuid=4343 --regid=4343 --clear-groups)
fi
# Un PATH sans sudo : les doublures et les seules commandes dont le script a besoin.
mkdir "$tmp/sans_sudo"
for c in bash grep dpkg-query apt-get locale mktemp tail rm env sh; do
  ln -s "$(PATH=$tmp/bin:$PATH command -v "$c")" "$tmp/sans_sudo/$c"
done
chmod 755 "$tmp/sans_sudo"
echoue() {  # echoue NOM [VAR=valeur…] -- commande… : elle doit échouer et dire quoi faire
  local nom=$1
  shift
  local journal=$tmp/journal-$nom
  : >"$journal"
  chmod 666 "$journal"
  if env DOUBLURE_JOURNAL="$journal" "$@" programme 2>"$tmp/dit-$nom"; then
    echec "$nom : outils/paquets finit en succès sans rien avoir installé"
  fi
  grep -q "paquets Debian toujours manquants : g++ " "$tmp/dit-$nom" || echec "$nom : ce qui manque n'est pas dit : $(cat "$tmp/dit-$nom")"
  grep -q "à lancer en root : apt-get update && apt-get install -y g++ make cmake" "$tmp/dit-$nom" ||
    echec "$nom : la commande à lancer en root n'est pas dite : $(cat "$tmp/dit-$nom")"
}
echoue update_en_echec PATH="$tmp/bin:$PATH" DOUBLURE_UPDATE_ECHOUE=1 "$sources/outils/paquets"
echoue sudo_refuse PATH="$tmp/bin:$PATH" DOUBLURE_SUDO_REFUSE=1 "${sans_root[@]}" "$tmp/paquets"
if ((EUID == 0)) || [[ ! -x $(command -v sudo 2>/dev/null) ]]; then
  echoue sans_sudo PATH="$tmp/sans_sudo" "${sans_root[@]}" "$tmp/paquets"
  grep -q "sudo est absent" "$tmp/dit-sans_sudo" || echec "sans sudo : l'absence de sudo n'est pas dite"
else
  echo "sans sudo : sauté (cet utilisateur a sudo, et l'essai n'est pas root pour en changer)"
fi
echo "les paquets demandés sont ceux du README ; une installation manquée finit en échec et le dit"
