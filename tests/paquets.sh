#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# L'installation des paquets des deux commandes du README, avec des doublures
# de dpkg-query et apt-get en tête du PATH (un espace de montage ne fait pas
# oublier à dpkg ce qui est installé) : à qui manque tout, outils/paquets
# demande exactement les paquets que le README nomme ; à qui a tout, rien.
#   paquets.sh SOURCES
set -euo pipefail
sources=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echec() { echo "ÉCHEC : $*" >&2; exit 1; }
mkdir "$tmp/bin"
cat >"$tmp/bin/dpkg-query" <<'DOUBLURE'
#!/bin/sh
# Tout installé, ou rien, selon DOUBLURE_TOUT.
[ "${DOUBLURE_TOUT:-0}" = 1 ] && printf 'install ok installed'
exit 0
DOUBLURE
cat >"$tmp/bin/apt-get" <<'DOUBLURE'
#!/bin/sh
echo "$*" >>"$DOUBLURE_JOURNAL"
DOUBLURE
cat >"$tmp/bin/sudo" <<'DOUBLURE'
#!/bin/sh
# sudo [VAR=valeur…] commande… : la commande, sans changer d'utilisateur.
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
echo "les paquets demandés sont ceux du README"
