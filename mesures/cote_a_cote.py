#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Deux constructions du programme côte à côte, paire par paire.

Chaque paire lance l'opération une fois avec chaque programme, dans un ordre
qui alterne d'une paire à l'autre, chacun sur sa copie du même fichier, remise
à neuf avant chaque lancement (hors du temps mesuré). Rapporte pour chaque
opération : la médiane de chaque côté, la médiane des rapports paire par paire
(apres / avant : ce qui pèse le moins le bruit d'une machine partagée), celle
des rapports du temps processeur (que l'attente du disque ne brouille pas),
et la mémoire résidente maximale de chaque côté.

  mesures/cote_a_cote.py --avant A --apres B [--national] [--taille N]
                         [--dossier D] [--paires N] [--operations op,op,...]

--dossier : où mettre les fichiers (le disque : build/cote_a_cote, par
défaut ; /dev/shm : où la synchronisation ne coûte rien). Le fichier est
généré par build/generer (graine 2026).
Opérations : quitter (réponse 3), liste (réponse 2), ajout (toute la
population affichée), premiere (réponse 3 sur le fichier généré, dans le
désordre), chercher (chercher martin), exporter (exporter, tout), bureau
(un changement de notes au premier étudiant du fichier, par une session du
bureau), classeur (le classeur d'un département, exporter --departement
Droit --seulement --format xlsx, par-dessus celui de la paire d'avant).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

OPERATIONS = {
    "quitter": ([], "3\n"),
    "liste": ([], "2\nLille\nArchitecture\n"),
    "ajout": ([], "1\n1\nAndré\nBrest\nArt\n"),
    "premiere": ([], "3\n"),
    "chercher": (["chercher", "martin"], ""),
    "exporter": (["exporter"], ""),
    # NUMERO : le premier étudiant du fichier, lu une fois le fichier prêt.
    "bureau": (["bureau"], "NUMERO\nnotes 10 11 12 13\n"),
    "statistiques": (["statistiques", "--format", "csv", "--table", "notes"], ""),
    "classeur": (["exporter", "--seulement", "--departement", "Droit", "--format", "xlsx", "--sortie", "droit.xlsx"], ""),
}


def lancer(programme, dossier, arguments, entree):
    """Le temps écoulé (s), la mémoire résidente maximale (Kio) et le temps
    processeur (s) d'une exécution."""
    with open(os.devnull, "wb") as nul:
        debut = time.perf_counter()
        p = subprocess.Popen([programme] + arguments, cwd=dossier, stdin=subprocess.PIPE, stdout=nul,
                             stderr=subprocess.PIPE)
        p.stdin.write(entree.encode())
        p.stdin.close()
        _, statut, usage = os.wait4(p.pid, 0)
        duree = time.perf_counter() - debut
        erreur = p.stderr.read().decode(errors="replace")
    code = os.waitstatus_to_exitcode(statut)
    if code not in (0, 1):
        sys.exit(f"{programme} {' '.join(arguments)} dans {dossier} : statut {code}\n{erreur}")
    return duree, usage.ru_maxrss, usage.ru_utime + usage.ru_stime


def main():
    a = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    a.add_argument("--avant", required=True)
    a.add_argument("--apres", required=True)
    a.add_argument("--generer", default="build/generer")
    a.add_argument("--national", action="store_true")
    a.add_argument("--taille", type=int, default=1_000_000)
    a.add_argument("--dossier", default="build/cote_a_cote")
    a.add_argument("--paires", type=int, default=11)
    a.add_argument("--operations", default="quitter,liste,ajout,premiere,chercher,exporter")
    o = a.parse_args()
    programmes = {"avant": os.path.abspath(o.avant), "apres": os.path.abspath(o.apres)}
    racine = os.path.join(o.dossier, "national" if o.national else "ordinaire")
    os.makedirs(racine, exist_ok=True)
    genere = os.path.join(racine, "genere.don")
    if not os.path.exists(genere):
        with open(genere, "wb") as f:
            subprocess.run([o.generer] + (["--national"] if o.national else []) + [str(o.taille), "2026"],
                           stdout=f, check=True)
    # Le fichier tel que le programme l'écrit : ce que trouve chaque exécution
    # après la première.
    ecrit = os.path.join(racine, "ecrit.don")
    if not os.path.exists(ecrit):
        tmp = os.path.join(racine, "normalise")
        os.makedirs(tmp, exist_ok=True)
        shutil.copyfile(genere, os.path.join(tmp, "part2.don"))
        lancer(programmes["apres"], tmp, [], "3\n")
        shutil.move(os.path.join(tmp, "part2.don"), ecrit)
    print("| opération | paires | médiane après | médiane avant | rapport médian par paire | "
          "rapport médian du temps processeur | mémoire après / avant |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    with open(ecrit) as f:
        f.readline()
        numero = f.readline().strip()
    for op in o.operations.split(","):
        arguments, entree = OPERATIONS[op]
        entree = entree.replace("NUMERO", numero)
        source = genere if op == "premiere" else ecrit
        temps = {"avant": [], "apres": []}
        memoire = {"avant": [], "apres": []}
        rapports = []
        processeur = []
        for paire in range(o.paires):
            ordre = ["avant", "apres"] if paire % 2 == 0 else ["apres", "avant"]
            fait = {}
            for cote in ordre:
                d = os.path.join(racine, cote)
                os.makedirs(d, exist_ok=True)
                shutil.copyfile(source, os.path.join(d, "part2.don"))
                os.sync()
                fait[cote] = lancer(programmes[cote], d, arguments, entree)
                temps[cote].append(fait[cote][0])
                memoire[cote].append(fait[cote][1])
            rapports.append(fait["apres"][0] / fait["avant"][0])
            processeur.append(fait["apres"][2] / max(fait["avant"][2], 1e-6))
        med = {c: statistics.median(temps[c]) * 1000 for c in temps}
        mem = {c: statistics.median(memoire[c]) / 1024 for c in memoire}
        print(f"| {op} | {o.paires} | {med['apres']:.0f} ms | {med['avant']:.0f} ms | "
              f"{statistics.median(rapports):.3f} | {statistics.median(processeur):.3f} | "
              f"{mem['apres']:.1f} / {mem['avant']:.1f} Mio |", flush=True)


if __name__ == "__main__":
    main()
