#!/usr/bin/env bash
# L'installation vue par un utilisateur et par un empaqueteur :
#   installation.sh DOSSIER_DE_CONSTRUCTION VERSION
# installe dans un préfixe temporaire (et par DESTDIR), lance le programme
# installé sur l'exemple installé, vérifie le manuel (s'il y a de quoi le
# lire) et le paquet Debian (si dpkg-deb est là).
set -euo pipefail
construction=$1
version=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echec() { echo "ÉCHEC : $*" >&2; exit 1; }

prefixe=$tmp/prefixe
cmake --install "$construction" --prefix "$prefixe" >/dev/null
for f in bin/candidatures share/man/man1/candidatures.1 share/doc/candidatures/README.md \
         share/doc/candidatures/part2.don share/bash-completion/completions/candidatures; do
  [[ -f $prefixe/$f ]] || echec "$f n'est pas installé"
done
[[ $("$prefixe/bin/candidatures" --version) == "candidatures $version" ]] || echec "--version"
grep -q "candidatures $version" "$prefixe/share/man/man1/candidatures.1" || echec "version absente du manuel"
grep -q "$prefixe/share/doc/candidatures/part2.don" "$prefixe/share/man/man1/candidatures.1" ||
  echec "le manuel ne dit pas où est l'exemple installé"

# Le synopsis du manuel est celui de la table de la ligne de commande.
grep -q '^exporter \[\\-\\-ville VILLE\]' "$prefixe/share/man/man1/candidatures.1" || echec "synopsis du manuel"

# La complétion installée propose les commandes, les options et leurs valeurs.
completer() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _candidatures
           echo "${COMPREPLY[*]}"' _ "$prefixe/share/bash-completion/completions/candidatures" \
    "$prefixe/bin/candidatures" "$@"
}
[[ $(completer ex) == exporter ]] || echec "complétion d'une commande : $(completer ex)"
[[ $(completer exporter --f) == --format ]] || echec "complétion d'une option : $(completer exporter --f)"
[[ $(completer exporter --format "") == "tableur csv" ]] || echec "complétion d'une valeur"
[[ $(completer chercher -- "") == "" ]] || echec "après --, rien à compléter"

# Le programme installé, sur une copie de l'exemple installé, comme le dit le manuel.
mkdir "$tmp/bureau"
cp "$prefixe/share/doc/candidatures/part2.don" "$tmp/bureau/"
sortie=$(cd "$tmp/bureau" && printf '2\nLyon\nInformatique\n' | "$prefixe/bin/candidatures")
[[ $sortie == *"Entrer le nom du departement dont vous souhaitez afficher les candidats"* ]] || echec "dialogue : $sortie"
[[ $sortie != *"Pas de candidat"* ]] || echec "aucun candidat listé : $sortie"

# DESTDIR, comme les empaqueteurs installent.
DESTDIR=$tmp/racine cmake --install "$construction" --prefix /usr >/dev/null
[[ -x $tmp/racine/usr/bin/candidatures ]] || echec "DESTDIR"
grep -q "/usr/share/doc/candidatures/part2.don" "$tmp/racine/usr/share/man/man1/candidatures.1" ||
  echec "sous DESTDIR, le manuel doit nommer le chemin final"

# Le manuel se lit sans avertissement.
manuel=$prefixe/share/man/man1/candidatures.1
if command -v groff >/dev/null; then
  avertissements=$(groff -ww -z -man -K utf8 "$manuel" 2>&1)
  [[ -z $avertissements ]] || echec "groff : $avertissements"
else
  echo "groff absent : le manuel n'est pas vérifié"
fi
if command -v man >/dev/null; then
  avertissements=$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$manuel" 2>&1 >/dev/null)
  [[ -z $avertissements ]] || echec "man : $avertissements"
else
  echo "man absent : le manuel n'est pas rendu"
fi

# Le paquet Debian.
if command -v dpkg-deb >/dev/null; then
  (cd "$construction" && cpack -G DEB -B "$tmp/paquet" >/dev/null)
  paquet=$(ls "$tmp"/paquet/*.deb)
  contenu=$(dpkg-deb -c "$paquet" | awk '{print $6}')
  for f in ./usr/bin/candidatures ./usr/share/man/man1/candidatures.1 ./usr/share/doc/candidatures/README.md \
           ./usr/share/doc/candidatures/part2.don; do
    grep -qx "$f" <<<"$contenu" || echec "$f absent du paquet : $contenu"
  done
  [[ $(dpkg-deb -f "$paquet" Version) == "$version" ]] || echec "version du paquet"
  [[ $(dpkg-deb -f "$paquet" Depends) == *libc6* ]] || echec "dépendances du paquet"
  [[ $(dpkg-deb -f "$paquet" Description) == *part2.don* ]] || echec "description du paquet"
else
  echo "dpkg-deb absent : le paquet n'est pas construit"
fi
echo "installation vérifiée"
