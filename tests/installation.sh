#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# L'installation vue par un utilisateur et par un empaqueteur :
#   installation.sh DOSSIER_DE_CONSTRUCTION VERSION DURCI SOURCES
# installe dans un préfixe temporaire (et par DESTDIR), lance le programme
# installé sur l'exemple installé, vérifie le manuel (s'il y a de quoi le
# lire) et le paquet Debian (si dpkg-deb est là) : lintian, durcissement,
# installation et retrait par dpkg. DURCI vaut 1 hors des sanitizers : le
# programme y est durci, et une construction aux options de Debian aussi.
# Ce qui manque à la machine est sauté en le disant.
set -euo pipefail
construction=$1
version=$2
durci=${3:-1}
sources=${4:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echec() { echo "ÉCHEC : $*" >&2; exit 1; }

prefixe=$tmp/prefixe
cmake --install "$construction" --prefix "$prefixe" >/dev/null
for f in bin/candidatures share/man/man1/candidatures.1.gz share/doc/candidatures/README.md \
         share/doc/candidatures/copyright share/candidatures/part2.don \
         share/bash-completion/completions/candidatures; do
  [[ -f $prefixe/$f ]] || echec "$f n'est pas installé"
done
[[ $("$prefixe/bin/candidatures" --version) == "candidatures $version" ]] || echec "--version"
# L'aide nomme l'exemple que cette installation a posé, et il existe.
exemple_de_l_aide() {
  local nomme
  nomme=$("$1" --help | sed -n "s/^Un fichier d'exemple, à copier dans son dossier : //p")
  [[ $nomme == "$2" ]] || echec "$1 --help nomme « $nomme », non « $2 »"
  [[ -f $nomme ]] || echec "$1 --help nomme un exemple absent : $nomme"
}
exemple_de_l_aide "$prefixe/bin/candidatures" "$prefixe/share/candidatures/part2.don"
maison=$tmp/maison
HOME=$maison cmake --install "$construction" --prefix "$maison/.local" >/dev/null
exemple_de_l_aide "$maison/.local/bin/candidatures" "$maison/.local/share/candidatures/part2.don"
manuel=$tmp/candidatures.1
gzip -dc "$prefixe/share/man/man1/candidatures.1.gz" >"$manuel"
grep -q "candidatures $version" "$manuel" || echec "version absente du manuel"
grep -q "$prefixe/share/candidatures/part2.don" "$manuel" || echec "le manuel ne dit pas où est l'exemple installé"

# Le synopsis du manuel est celui de la table de la ligne de commande.
grep -q '^exporter \[\\-\\-ville VILLE\]' "$manuel" || echec "synopsis du manuel"

# La complétion installée marche avec le programme installé (la table de
# ses cas est dans completion.sh, sur le programme construit).
completer() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _candidatures
           echo "${COMPREPLY[*]}"' _ "$prefixe/share/bash-completion/completions/candidatures" \
    "$prefixe/bin/candidatures" "$@"
}
[[ $(completer ex) == exporter ]] || echec "complétion d'une commande : $(completer ex)"
[[ $(completer exporter --fo) == --format ]] || echec "complétion d'une option : $(completer exporter --fo)"
[[ $(completer exporter --format "") == "tableur csv xlsx" ]] || echec "complétion d'une valeur"
touch "$tmp/classeur.xlsx"
[[ $(cd "$tmp" && completer exporter --sortie cla) == classeur.xlsx ]] || echec "complétion d'un fichier après --sortie"
[[ $(cd "$tmp" && completer exporter --ville "") == "" ]] || echec "après --ville sans fichier, rien : $(completer exporter --ville "")"

# Le programme installé, sur une copie de l'exemple installé, comme le dit le manuel.
mkdir "$tmp/bureau"
cp "$prefixe/share/candidatures/part2.don" "$tmp/bureau/"
sortie=$(cd "$tmp/bureau" && printf '2\nLyon\nInformatique\n' | "$prefixe/bin/candidatures")
[[ $sortie == *"Entrer le nom du departement dont vous souhaitez afficher les candidats"* ]] || echec "dialogue : $sortie"
[[ $sortie != *"Pas de candidat"* ]] || echec "aucun candidat listé : $sortie"

# DESTDIR, comme les empaqueteurs installent.
DESTDIR=$tmp/racine cmake --install "$construction" --prefix /usr >/dev/null
[[ -x $tmp/racine/usr/bin/candidatures ]] || echec "DESTDIR"
exemple_de_l_aide "$tmp/racine/usr/bin/candidatures" "$tmp/racine/usr/share/candidatures/part2.don"
gzip -dc "$tmp/racine/usr/share/man/man1/candidatures.1.gz" | grep -q "/usr/share/candidatures/part2.don" ||
  echec "sous DESTDIR, le manuel doit nommer le chemin final"

# Le manuel se lit sans avertissement.
if command -v mandoc >/dev/null; then
  avertissements=$(mandoc -Tlint -W warning "$manuel" 2>&1) || echec "mandoc : $avertissements"
  [[ -z $avertissements ]] || echec "mandoc : $avertissements"
else
  echo "mandoc absent : le manuel n'est pas vérifié par mandoc"
fi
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

# Les cinq protections que hardening-check doit trouver (la protection
# contre le heurt de la pile et l'intégrité du flot peuvent rester « unknown »).
verifier_durci() {
  local rapport
  rapport=$(hardening-check "$1" 2>&1 || true)
  for ligne in "Position Independent Executable: yes" "Stack protected: yes" "Fortify Source functions: yes" \
               "Read-only relocations: yes" "Immediate binding: yes"; do
    grep -q "$ligne" <<<"$rapport" || echec "$2 n'est pas durci ($ligne) : $rapport"
  done
}
if ((durci)) && command -v hardening-check >/dev/null; then
  verifier_durci "$prefixe/bin/candidatures" "le programme installé"
elif ((durci)); then
  echo "hardening-check absent (paquet devscripts) : le durcissement n'est pas vérifié"
else
  echo "construction sous sanitizers : le durcissement n'est pas vérifié"
fi

# Le paquet Debian.
if ! command -v dpkg-deb >/dev/null; then
  echo "dpkg-deb absent : le paquet n'est pas construit"
  echo "installation vérifiée"
  exit 0
fi
(cd "$construction" && cpack -G DEB -B "$tmp/paquet" >/dev/null)
paquet=$(ls "$tmp"/paquet/*.deb)
contenu=$(dpkg-deb -c "$paquet" | awk '{print $6}')
for f in ./usr/bin/candidatures ./usr/share/man/man1/candidatures.1.gz ./usr/share/doc/candidatures/README.md \
         ./usr/share/doc/candidatures/copyright ./usr/share/doc/candidatures/changelog.Debian.gz \
         ./usr/share/doc/candidatures/NEWS.Debian.gz ./usr/share/candidatures/part2.don; do
  grep -qx "$f" <<<"$contenu" || echec "$f absent du paquet : $contenu"
done
[[ $(dpkg-deb -f "$paquet" Version) == "$version-1" ]] || echec "version du paquet"
for d in libc6 libreadline8 libutf8proc2; do
  [[ $(dpkg-deb -f "$paquet" Depends) == *$d* ]] || echec "dépendances du paquet : $(dpkg-deb -f "$paquet" Depends)"
done
[[ $(dpkg-deb -f "$paquet" Recommends) == less ]] || echec "less recommandé"
[[ $(dpkg-deb -f "$paquet" Description) == *part2.don* ]] || echec "description du paquet"
if ((durci)) && command -v lintian >/dev/null; then
  # Ni erreur, ni avertissement, ni information : celles qui restent ont leur
  # raison dans les dérogations du paquet (docs/debian/lintian-overrides).
  rapport=$(lintian --display-info "$paquet" 2>&1 || true)
  if grep -E '^(E|W|I):' <<<"$rapport"; then echec "lintian : $rapport"; fi
elif ((durci)); then
  echo "lintian absent : le paquet n'est pas vérifié par lintian"
fi
if ((durci)) && command -v hardening-check >/dev/null; then
  dpkg-deb -x "$paquet" "$tmp/deballe"
  verifier_durci "$tmp/deballe/usr/bin/candidatures" "le programme du paquet"
fi

# Installé puis retiré par dpkg : rien ne reste. Seulement en root, et si le
# paquet n'est pas déjà là (l'essai ne touche pas à une installation réelle).
if ((!durci)); then
  echo "construction sous sanitizers : le paquet n'est pas installé par dpkg"
elif ((EUID != 0)); then
  echo "pas root : le paquet n'est pas installé par dpkg"
elif dpkg-query -W candidatures >/dev/null 2>&1; then
  echo "candidatures est déjà installé sur cette machine : dpkg -i n'est pas essayé"
else
  dpkg -i "$paquet" >/dev/null || echec "dpkg -i"
  [[ -f /usr/share/candidatures/part2.don ]] || echec "l'exemple n'est pas sous /usr/share/candidatures"
  [[ $(/usr/bin/candidatures --version) == "candidatures $version" ]] || echec "programme installé par dpkg"
  exemple_de_l_aide /usr/bin/candidatures /usr/share/candidatures/part2.don
  fichiers=$(dpkg-query -L candidatures)
  dpkg -r candidatures >/dev/null || echec "dpkg -r"
  dpkg -P candidatures >/dev/null || echec "dpkg -P"
  ! dpkg-query -W candidatures >/dev/null 2>&1 || echec "le paquet reste connu de dpkg"
  while read -r f; do
    [[ -z $f || -d $f ]] && continue
    [[ ! -e $f ]] || echec "$f reste après dpkg -P"
  done <<<"$fichiers"
  for d in /usr/share/candidatures /usr/share/doc/candidatures; do
    [[ ! -e $d ]] || echec "$d reste après dpkg -P"
  done
fi

# Une construction aux options de Debian, données comme une distribution les
# donne (variables d'environnement, sans préréglage) : le programme est durci.
if ((durci)) && [[ -n $sources ]] && command -v dpkg-buildflags >/dev/null && command -v hardening-check >/dev/null; then
  (
    eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
    cmake -S "$sources" -B "$tmp/debian" -DCMAKE_BUILD_TYPE=None >/dev/null
    cmake --build "$tmp/debian" --target candidatures -j "$(nproc)" >/dev/null
  ) || echec "construction aux options de Debian"
  verifier_durci "$tmp/debian/candidatures" "le programme construit aux options de Debian"
elif ((durci)); then
  echo "dpkg-buildflags ou hardening-check absent : pas de construction aux options de Debian"
fi
echo "installation vérifiée"
