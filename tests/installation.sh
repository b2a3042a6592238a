#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# L'installation vue par un utilisateur et par un empaqueteur :
#   installation.sh DOSSIER_DE_CONSTRUCTION VERSION DURCI SOURCES
# installe dans un préfixe temporaire, dans ~/.local et par DESTDIR, lance le
# programme installé sur l'exemple installé, vérifie les deux manuels (s'il y
# a de quoi les lire) ; en root, refait cela sous un utilisateur ordinaire
# dont le dossier temporaire a un nom de 200 caractères. Puis les paquets
# Debian (si dpkg-buildpackage est là) : trois constructions du paquet source
# (umask 022, 002 et 077, trois dossiers) qui donnent les mêmes octets,
# lintian, durcissement, installation et purge par dpkg. DURCI vaut 1 hors
# des sanitizers : le programme y est durci, et les paquets s'y font.
# Ce qui manque à la machine est sauté en le disant.
#   installation.sh --utilisateur DOSSIER_DE_CONSTRUCTION VERSION
# la première partie seule (ce que fait un utilisateur ordinaire).
set -euo pipefail
seul=0
if [[ $1 == --utilisateur ]]; then
  seul=1
  shift
fi
construction=$1
version=$2
durci=${3:-1}
sources=${4:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echec() { echo "ÉCHEC : $*" >&2; exit 1; }

# L'aide nomme l'exemple que cette installation a posé, et il existe.
exemple_de_l_aide() {
  local nomme
  nomme=$("$1" --help | sed -n "s/^Un fichier d'exemple, à copier dans son dossier : //p")
  [[ $nomme == "$2" ]] || echec "$1 --help nomme « $nomme », non « $2 »"
  [[ -f $nomme ]] || echec "$1 --help nomme un exemple absent : $nomme"
}

# Un manuel installé (compressé) : la version, l'exemple de cette
# installation, le synopsis de la table, et il se lit sans avertissement.
verifier_manuel() {
  local page=$1 exemple=$2 manuel avertissements
  [[ -f $page ]] || echec "$page n'est pas installé"
  manuel=$tmp/$(basename "$(dirname "$(dirname "$page")")")-$(basename "$page" .gz)
  gzip -dc "$page" >"$manuel"
  grep -q "candidatures $version" "$manuel" || echec "version absente de $page"
  # Le chemin peut se couper après chaque « / » (\:), pour un long préfixe.
  grep -qF "$exemple" <<<"$(sed 's/\\://g' "$manuel")" || echec "$page ne dit pas où est l'exemple installé ($exemple)"
  grep -q 'exporter \[\\-\\-ville VILLE\]' "$manuel" || echec "synopsis de $page"
  if command -v mandoc >/dev/null; then
    avertissements=$(mandoc -Tlint -W warning "$manuel" 2>&1) || echec "mandoc : $avertissements"
    [[ -z $avertissements ]] || echec "mandoc : $avertissements"
  else
    echo "mandoc absent : $page n'est pas vérifié par mandoc"
  fi
  if command -v groff >/dev/null; then
    avertissements=$(groff -ww -z -man -K utf8 "$manuel" 2>&1)
    [[ -z $avertissements ]] || echec "groff : $avertissements"
  else
    echo "groff absent : $page n'est pas vérifié"
  fi
  if command -v man >/dev/null; then
    avertissements=$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$manuel" 2>&1 >/dev/null)
    [[ -z $avertissements ]] || echec "man : $avertissements"
  else
    echo "man absent : $page n'est pas rendu"
  fi
}

# Une installation sous prefixe (racine : DESTDIR) : ce qu'elle pose, et
# rien de ce qui ne sert qu'à un paquet Debian.
verifier_installation() {
  local racine=$1 prefixe=$2 f
  for f in bin/candidatures share/man/man1/candidatures.1.gz share/man/fr/man1/candidatures.1.gz \
           share/doc/candidatures/README.md share/doc/candidatures/NEWS share/doc/candidatures/AUTHORS \
           share/doc/candidatures/COPYING share/candidatures/part2.don share/bash-completion/completions/candidatures; do
    [[ -f $racine$prefixe/$f ]] || echec "$f n'est pas installé sous $prefixe"
  done
  for f in share/lintian share/doc/candidatures/copyright share/doc/candidatures/changelog.Debian.gz \
           share/doc/candidatures/NEWS.Debian.gz; do
    [[ ! -e $racine$prefixe/$f ]] || echec "$f, qui ne sert qu'au paquet Debian, est installé sous $prefixe"
  done
  [[ $("$racine$prefixe/bin/candidatures" --version | head -n 1) == "candidatures $version" ]] || echec "--version"
  exemple_de_l_aide "$racine$prefixe/bin/candidatures" "$racine$prefixe/share/candidatures/part2.don"
  verifier_manuel "$racine$prefixe/share/man/man1/candidatures.1.gz" "$prefixe/share/candidatures/part2.don"
  verifier_manuel "$racine$prefixe/share/man/fr/man1/candidatures.1.gz" "$prefixe/share/candidatures/part2.don"
}

prefixe=$tmp/prefixe
cmake --install "$construction" --prefix "$prefixe" >/dev/null
verifier_installation "" "$prefixe"
maison=$tmp/maison
HOME=$maison cmake --install "$construction" --prefix "$maison/.local" >/dev/null
verifier_installation "" "$maison/.local"
# DESTDIR, comme les empaqueteurs installent : le chemin final dans l'aide
# n'est pas encore là, celui de la racine l'est.
DESTDIR=$tmp/racine cmake --install "$construction" --prefix /usr >/dev/null
[[ -x $tmp/racine/usr/bin/candidatures ]] || echec "DESTDIR"
exemple_de_l_aide "$tmp/racine/usr/bin/candidatures" "$tmp/racine/usr/share/candidatures/part2.don"
for page in man1 fr/man1; do
  grep -q "/usr/share/candidatures/part2.don" <<<"$(gzip -dc "$tmp/racine/usr/share/man/$page/candidatures.1.gz" |
    sed 's/\\://g')" || echec "sous DESTDIR, le manuel $page doit nommer le chemin final"
done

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

# Le programme installé, sur une copie de l'exemple installé, comme le dit le manuel.
mkdir "$tmp/bureau"
cp "$prefixe/share/candidatures/part2.don" "$tmp/bureau/"
sortie=$(cd "$tmp/bureau" && printf '2\nLyon\nInformatique\n' | "$prefixe/bin/candidatures")
[[ $sortie == *"Entrer le nom du departement dont vous souhaitez afficher les candidats"* ]] || echec "dialogue : $sortie"
[[ $sortie != *"Pas de candidat"* ]] || echec "aucun candidat listé : $sortie"
((seul)) && { echo "installation vérifiée pour $(id -un 2>/dev/null || id -u) (TMPDIR de ${#TMPDIR} caractères)"; exit 0; }

# Un utilisateur ordinaire, au dossier temporaire de 200 caractères, qui
# construit et installe lui-même : le préfixe long passe dans les manuels
# sans avertissement.
autre=4343
long=$tmp/t
while ((${#long} < 200)); do long=$long/dossier-temporaire-long; done
long=${long:0:200}
if ((seul)); then
  :
elif ((EUID != 0)); then
  echo "pas root : l'installation n'est pas refaite sous un autre utilisateur"
elif [[ -z $sources ]] || ! command -v setpriv >/dev/null; then
  echo "setpriv absent : l'installation n'est pas refaite sous un autre utilisateur"
elif ! setpriv --reuid=$autre --regid=$autre --clear-groups test -r "$sources/CMakeLists.txt" -a -x "$sources/tests" \
    2>/dev/null; then
  echo "l'utilisateur $autre ne peut lire $sources (un dossier au-dessus lui est fermé) :" \
       "l'installation n'est pas refaite sous lui"
else
  mkdir -p "$long"
  chown -R $autre:$autre "$tmp/t"
  chmod 711 "$tmp"
  setpriv --reuid=$autre --regid=$autre --clear-groups env HOME="$long" TMPDIR="$long" bash -c '
    cmake -S "$1" -B "$2" >/dev/null && cmake --build "$2" --target candidatures -j "$(nproc)" >/dev/null &&
      bash "$1/tests/installation.sh" --utilisateur "$2" "$3"' _ "$sources" "$long/construction" "$version" ||
    echec "l'installation sous l'utilisateur $autre, TMPDIR de 200 caractères"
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

# Les paquets Debian.
if ((!durci)); then
  echo "construction sous sanitizers : les paquets ne sont pas faits"
  echo "installation vérifiée"
  exit 0
fi
if [[ -z $sources ]] || ! command -v dpkg-buildpackage >/dev/null || ! command -v dh >/dev/null; then
  echo "dpkg-buildpackage ou debhelper absent : les paquets ne sont pas faits"
  echo "installation vérifiée"
  exit 0
fi
# Trois constructions qui doivent donner les mêmes octets ; les essais ont
# déjà tourné (ceux-ci en sont), la construction du paquet s'en passe.
# lintian et dpkg-buildpackage écrivent dans le dossier temporaire de l'essai.
TMPDIR=$tmp DEB_BUILD_OPTIONS=nocheck "$sources/outils/reproductible" "$tmp/paquets" >"$tmp/reproductible.log" 2>&1 || {
  cat "$tmp/reproductible.log" >&2
  echec "les paquets ne se font pas, ou pas à l'identique"
}
paquet=$(ls "$tmp"/paquets/022/candidatures_"$version"-*_*.deb)
symboles=$(ls "$tmp"/paquets/022/candidatures-dbgsym_"$version"-*_*.deb)
contenu=$(dpkg-deb -c "$paquet" | awk '{print $6}')
for f in ./usr/bin/candidatures ./usr/share/man/man1/candidatures.1.gz ./usr/share/man/fr/man1/candidatures.1.gz \
         ./usr/share/doc/candidatures/README.md.gz ./usr/share/doc/candidatures/copyright \
         ./usr/share/doc/candidatures/changelog.gz ./usr/share/doc/candidatures/changelog.Debian.gz \
         ./usr/share/doc/candidatures/AUTHORS ./usr/share/candidatures/part2.don \
         ./usr/share/bash-completion/completions/candidatures; do
  grep -qx "$f" <<<"$contenu" || echec "$f absent du paquet : $contenu"
done
! grep -q 'COPYING\|NEWS' <<<"$contenu" || echec "la licence ou NEWS en double dans le paquet : $contenu"
# Le journal d'amont du paquet est NEWS.
dpkg-deb --fsys-tarfile "$paquet" | tar -xO ./usr/share/doc/candidatures/changelog.gz | gzip -dc |
  cmp -s - "$sources/NEWS" || echec "changelog.gz n'est pas NEWS"
# (grep -q sur la sortie entière : sous pipefail, un tube fermé tôt serait un échec.)
grep -q '/usr/lib/debug/.build-id/.*\.debug$' <<<"$(dpkg-deb -c "$symboles")" || echec "pas de symboles dans $symboles"
[[ $(dpkg-deb -f "$paquet" Version) == "$version-1" ]] || echec "version du paquet"
for d in libc6 libreadline8 libutf8proc2 libxlsxwriter sensible-utils; do
  [[ $(dpkg-deb -f "$paquet" Depends) == *$d* ]] || echec "dépendances du paquet : $(dpkg-deb -f "$paquet" Depends)"
done
[[ $(dpkg-deb -f "$paquet" Recommends) == less ]] || echec "less recommandé"
[[ $(dpkg-deb -f "$paquet" Description) == *"students' applications"* ]] || echec "description du paquet"
if command -v hardening-check >/dev/null; then
  dpkg-deb -x "$paquet" "$tmp/deballe"
  verifier_durci "$tmp/deballe/usr/bin/candidatures" "le programme du paquet"
fi

# Installés puis purgés par dpkg : rien ne reste. Seulement en root, et si le
# paquet n'est pas déjà là (l'essai ne touche pas à une installation réelle).
if ((EUID != 0)); then
  echo "pas root : les paquets ne sont pas installés par dpkg"
elif dpkg-query -W candidatures >/dev/null 2>&1; then
  echo "candidatures est déjà installé sur cette machine : dpkg -i n'est pas essayé"
else
  dpkg -i "$paquet" "$symboles" >/dev/null || echec "dpkg -i"
  [[ $(/usr/bin/candidatures --version | head -n 1) == "candidatures $version" ]] || echec "programme installé par dpkg"
  exemple_de_l_aide /usr/bin/candidatures /usr/share/candidatures/part2.don
  if command -v man >/dev/null; then
    [[ $(LANG=C.UTF-8 LANGUAGE= LC_ALL= man -w candidatures) == /usr/share/man/man1/candidatures.1.gz ]] ||
      echec "man candidatures : $(LANG=C.UTF-8 man -w candidatures)"
    [[ $(LANG=fr_FR.UTF-8 LANGUAGE= LC_ALL= man -w candidatures) == /usr/share/man/fr/man1/candidatures.1.gz ]] ||
      echec "LANG=fr_FR.UTF-8 man candidatures : $(LANG=fr_FR.UTF-8 man -w candidatures)"
    grep -Eq "^NAME$" <<<"$(LANG=C.UTF-8 MANPAGER=cat man candidatures 2>/dev/null)" ||
      echec "man candidatures ne montre pas la page anglaise"
  fi
  fichiers=$(dpkg-query -L candidatures candidatures-dbgsym)
  dpkg -P candidatures-dbgsym candidatures >/dev/null || echec "dpkg -P"
  ! dpkg-query -W candidatures >/dev/null 2>&1 || echec "le paquet reste connu de dpkg"
  while read -r f; do
    [[ -z $f || -d $f ]] && continue
    [[ ! -e $f ]] || echec "$f reste après dpkg -P"
  done <<<"$fichiers"
  for d in /usr/share/candidatures /usr/share/doc/candidatures /usr/share/doc/candidatures-dbgsym; do
    [[ ! -e $d ]] || echec "$d reste après dpkg -P"
  done
fi
echo "installation vérifiée"
