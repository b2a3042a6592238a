// SPDX-License-Identifier: GPL-3.0-or-later
// Mesures du programme entier, lancé comme un utilisateur le lance, sur des
// fichiers générés de 10 000, 100 000 et 1 000 000 candidats ; à côté, la
// copie du même fichier avec fsync et renommage, le moins qu'une exécution
// puisse coûter (lire le fichier et le réécrire durablement), et le plancher
// d'une exécution qui ne réécrit rien (plancher.cpp : démarrer, lire le
// fichier à plusieurs fils, toucher la mémoire des maillons), puis de celle
// qui le réécrit (plancher_ecriture : le même, puis écrire autant d'octets,
// synchroniser, renommer).
//
//   mesures [--tailles=N,N,...] [--national] [--coeurs=1,2,...] [--disque-seul] [options de Google Benchmark]
//
// --national : dix à quatorze choix par candidat (un fichier national) ;
// --coeurs : le programme lancé sur 1, 2… cœurs seulement (tous, par défaut) ;
// --disque-seul : sans les lignes _tmpfs.
// Chaque ligne est mesurée deux fois : sur le disque tel qu'il vient, et
// (suffixe _tmpfs) dans /dev/shm, où fsync ne coûte rien : ce qui reste est le
// travail du processeur et de la mémoire, et la copie y est au plus bas.
// Pour chaque opération : temps médian, rapport à la copie (à la médiane des
// copies faites avant, et rapport_paire : à une copie faite juste après
// chaque exécution, médiane des répétitions), temps par candidat, mémoire
// résidente maximale du processus, et son rapport aux octets des maillons
// eux-mêmes. Avec plusieurs tailles, par_candidat compare le temps par
// candidat de chacune à celui de la suivante, paire par paire (ParCandidat).
// PROGRAMME_MESURE=… mesure un autre programme (celui d'avant un changement)
// à la place de celui de cette construction.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "au_terminal.h"
#include "bureau.h"
#include "generation.h"
#include "part2.h"
#include "population/chargement.h"

namespace fs = std::filesystem;
using Horloge = std::chrono::steady_clock;

namespace {

const fs::path dossier = fs::path(DOSSIER_MESURES);

struct Jeu {
    fs::path original;  // le fichier généré, jamais modifié (dans le désordre)
    fs::path enOrdre;   // le même, tel que le programme l'a réécrit
    std::string nom;    // un candidat servi par recherchenom, avec des choix
    std::string ville;  // et son premier choix
    std::string departement;
    std::string numero;  // son numéro, et son prénom
    std::string prenom;
    double octetsMaillons = 0;  // la mémoire des maillons du fichier chargé
};

bool national = false;
bool disqueSeul = false;
std::vector<int> coeursEssayes = {0};  // 0 : tous

// Où tourne une mesure : le dossier d'essai sur le disque, ou dans un tmpfs.
struct Condition {
    std::string suffixe;  // ajouté au nom de chaque ligne
    fs::path essai;
};

std::map<long, Jeu> jeux;
std::map<std::pair<long, std::string>, double> copieMediane;

void verifier(bool ok, const std::string& quoi) {
    if (!ok) throw std::runtime_error(quoi + " : " + std::strerror(errno));
}

// Le premier candidat de son nom (celui que recherchenom rend) dont le
// premier choix peut se taper (sans blanc), cherché dans un processus à part : le processus des mesures reste
// petit, et ce qu'il lance n'hérite pas de sa mémoire (la mémoire maximale
// d'un processus lancé compte celle du processus qui l'a lancé avant exec).
Jeu preparer(long n) {
    Jeu j;
    j.original = dossier / ("candidats_" + std::to_string(n) + (national ? "_national" : "") + ".don");
    if (!fs::exists(j.original)) {
        std::FILE* f = std::fopen(j.original.c_str(), "w");
        verifier(
            f && genererFichier(f, static_cast<std::int32_t>(n), 2026, national ? CHOIX_NATIONAUX : CHOIX_ORDINAIRES) &&
                std::fclose(f) == 0,
            "génération de " + j.original.string());
    }
    int tube[2];
    verifier(pipe(tube) == 0, "pipe");
    pid_t pid = fork();
    verifier(pid >= 0, "fork");
    if (pid == 0) {
        (void)close(tube[0]);
        int nb = 0;
        std::string refus;
        ListeCandidat l = Chargementlistecandidat(std::fopen(j.original.c_str(), "r"), nullptr, nb, refus);
        std::string choisi;
        std::size_t candidats = 0, choix = 0;
        for (const MaillonCandidat* m = l; m; m = m->suivant, ++candidats)
            for (const MaillonChoix* c = m->candidat.choix; c; c = c->suivant) ++choix;
        const std::string octets =
            std::to_string(candidats * sizeof(MaillonCandidat) + choix * sizeof(MaillonChoix)) + "\n";
        const MaillonCandidat* precedent = nullptr;
        for (const MaillonCandidat* m = l; refus.empty() && m; precedent = m, m = m->suivant) {
            const bool premierDeSonNom = !precedent || std::strcmp(precedent->candidat.nom, m->candidat.nom) != 0;
            // Un choix qu'on peut taper : ni la ville ni le département n'ont de blanc.
            const bool tapable = m->candidat.choix && !std::strchr(m->candidat.choix->choix.ville, ' ') &&
                                 !std::strchr(m->candidat.choix->choix.departement, ' ');
            if (premierDeSonNom && tapable) {
                choisi = octets + std::string(m->candidat.nom) + "\n" + m->candidat.choix->choix.ville + "\n" +
                         m->candidat.choix->choix.departement + "\n" + std::to_string(m->candidat.numero) + "\n" +
                         m->candidat.prenom + "\n";
                break;
            }
        }
        const bool ecrit = write(tube[1], choisi.data(), choisi.size()) == static_cast<ssize_t>(choisi.size());
        _exit(ecrit && !choisi.empty() ? 0 : 1);
    }
    (void)close(tube[1]);
    std::string lu;
    char bloc[256];
    for (ssize_t k; (k = read(tube[0], bloc, sizeof bloc)) > 0;) lu.append(bloc, static_cast<std::size_t>(k));
    (void)close(tube[0]);
    int etat = 0;
    verifier(waitpid(pid, &etat, 0) == pid && WIFEXITED(etat) && WEXITSTATUS(etat) == 0,
             "choix d'un candidat dans " + j.original.string());
    const std::size_t o = lu.find('\n');
    j.octetsMaillons = std::stod(lu.substr(0, o));
    lu = lu.substr(o + 1);
    std::vector<std::string> champs;
    for (std::size_t debut = 0, fin; (fin = lu.find('\n', debut)) != std::string::npos; debut = fin + 1)
        champs.push_back(lu.substr(debut, fin - debut));
    verifier(champs.size() == 5, "choix d'un candidat dans " + j.original.string());
    j.nom = champs[0];
    j.ville = champs[1];
    j.departement = champs[2];
    j.numero = champs[3];
    j.prenom = champs[4];
    return j;
}

struct Mesure {
    double secondes;
    double memoireMo;
};

// Le programme mesuré : celui de cette construction, ou un autre
// (PROGRAMME_MESURE, une version d'avant un changement) pour comparer.
const char* programmeMesure() {
    const char* autre = std::getenv("PROGRAMME_MESURE");
    return autre && *autre ? autre : PROGRAMME;
}

// Lance le programme mesuré (ou un autre, avec un argument) dans un dossier
// où part2.don est une copie fraîche de l'original ; seule l'exécution est
// chronométrée.
Mesure lancer(const fs::path& essai, const fs::path& source, const std::string& entree, int coeurs = 0,
              const char* programme = programmeMesure(), const char* argument = nullptr,
              const char* argument2 = nullptr, const char* argument3 = nullptr, const char* argument4 = nullptr,
              const char* argument5 = nullptr, const char* argument6 = nullptr, const char* argument7 = nullptr) {
    fs::create_directories(essai);
    fs::copy_file(source, essai / "part2.don", fs::copy_options::overwrite_existing);
    // La copie fraîche sur le disque avant le départ : sans quoi le fsync du
    // programme paierait aussi l'écriture de cette copie, que celui de la
    // copie de référence ne paie pas.
    {
        const int fd = open((essai / "part2.don").c_str(), O_RDONLY);
        verifier(fd >= 0 && fsync(fd) == 0 && close(fd) == 0, "fsync de la copie fraîche");
    }
    const fs::path fichierEntree = dossier / "entree";
    {
        std::FILE* f = std::fopen(fichierEntree.c_str(), "w");
        verifier(f && std::fputs(entree.c_str(), f) >= 0 && std::fclose(f) == 0, "entrée");
    }
    const auto debut = Horloge::now();
    pid_t pid = fork();
    verifier(pid >= 0, "fork");
    if (pid == 0) {
        int in = open(fichierEntree.c_str(), O_RDONLY);
        int out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || chdir(essai.c_str()) != 0) _exit(120);
        if (coeurs > 0) {
            cpu_set_t permis;
            CPU_ZERO(&permis);
            for (int c = 0; c < coeurs; ++c) CPU_SET(c, &permis);
            if (sched_setaffinity(0, sizeof permis, &permis) != 0) _exit(120);
        }
        execl(programme, programme, argument, argument2, argument3, argument4, argument5, argument6, argument7,
              static_cast<char*>(nullptr));
        _exit(121);
    }
    int etat = 0;
    rusage usage{};
    verifier(wait4(pid, &etat, 0, &usage) == pid, "wait4");
    const double secondes = std::chrono::duration<double>(Horloge::now() - debut).count();
    if (!WIFEXITED(etat) || WEXITSTATUS(etat) != 0)
        throw std::runtime_error("le programme a échoué, statut " + std::to_string(etat));
    return {secondes, static_cast<double>(usage.ru_maxrss) / 1024.0};
}

// La copie de référence : lire, écrire dans un temporaire du même dossier,
// fsync, renommer par-dessus une copie précédente.
Mesure copier(const fs::path& essai, const Jeu& j) {
    fs::create_directories(essai);
    const fs::path cible = essai / "copie.don", temporaire = essai / "copie.don.tmp";
    if (!fs::exists(cible)) fs::copy_file(j.original, cible);
    const auto debut = Horloge::now();
    int src = open(j.original.c_str(), O_RDONLY);
    int dst = open(temporaire.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_EXCL, 0644);
    verifier(src >= 0 && dst >= 0, "copie");
    std::vector<char> bloc(1 << 20);
    for (ssize_t n; (n = read(src, bloc.data(), bloc.size())) > 0;)
        verifier(write(dst, bloc.data(), static_cast<std::size_t>(n)) == n, "écriture de la copie");
    verifier(fsync(dst) == 0 && close(dst) == 0 && close(src) == 0, "fsync de la copie");
    verifier(std::rename(temporaire.c_str(), cible.c_str()) == 0, "renommage de la copie");
    return {std::chrono::duration<double>(Horloge::now() - debut).count(), 0};
}

// copieDuTour : une copie faite juste après, dans la même condition, non
// comptée dans le temps mesuré ; rapport_paire est le rapport à elle, dont la
// médiane des répétitions ne bouge pas quand la machine ralentit ou accélère
// au fil du passage (rapport_copie, à la médiane des copies faites avant,
// si). Après, non avant : la copie rend en renommant la mémoire d'un fichier
// entier, que la machine virtuelle reprend à son hôte, et l'exécution qui la
// suivrait la paierait en défauts de page plus lents.
void compter(benchmark::State& etat, const Condition& ou, long n, const Mesure& m, double octetsMaillons = 0,
             double copieDuTour = 0) {
    etat.SetIterationTime(m.secondes);
    etat.counters["us_par_candidat"] = m.secondes * 1e6 / static_cast<double>(n);
    if (copieDuTour > 0) etat.counters["rapport_paire"] = m.secondes / copieDuTour;
    // La copie elle-même n'a ni rapport à elle-même ni processus à mesurer.
    if (m.memoireMo > 0) {
        // Sans la copie dans ce passage (--benchmark_filter), pas de rapport.
        if (const auto copie = copieMediane.find({n, ou.suffixe}); copie != copieMediane.end())
            etat.counters["rapport_copie"] = m.secondes / copie->second;
        etat.counters["memoire_Mo"] = m.memoireMo;
        if (octetsMaillons > 0) etat.counters["memoire_sur_maillons"] = m.memoireMo * 1024 * 1024 / octetsMaillons;
    }
}

// Les copies de chaque taille, toutes répétitions confondues : leur médiane
// sert de référence aux opérations de cette taille, mesurées après elles.
std::map<std::pair<long, std::string>, std::vector<double>> copies;

void Copie(benchmark::State& etat, const Condition& ou, long n) {
    const Jeu& j = jeux.at(n);
    std::vector<double>& v = copies[{n, ou.suffixe}];
    for (auto _ : etat) {
        const Mesure m = copier(ou.essai, j);
        v.push_back(m.secondes);
        compter(etat, ou, n, m);
    }
    std::vector<double> triees = v;
    std::sort(triees.begin(), triees.end());
    copieMediane[{n, ou.suffixe}] = triees[triees.size() / 2];
}

// L'argument du plancher : les octets de maillons par octet du fichier dans
// l'ordre.
std::string maillonsParOctet(const Jeu& j) {
    return std::to_string(j.octetsMaillons / static_cast<double>(fs::file_size(j.enOrdre)));
}

// Le plancher sur le fichier dans l'ordre : démarrer, lire le fichier à
// plusieurs fils et toucher la mémoire des maillons, sans rien d'autre ; avec
// ecrire, réécrire aussi autant d'octets, synchroniser et renommer (le
// plancher d'un ajout ou d'une première exécution).
void Plancher(benchmark::State& etat, const Condition& ou, long n, bool ecrire) {
    const Jeu& j = jeux.at(n);
    const std::string parOctet = maillonsParOctet(j);
    for (auto _ : etat) {
        const Mesure m = lancer(ou.essai, j.enOrdre, "", 0, PLANCHER, parOctet.c_str(), ecrire ? "ecrire" : nullptr);
        compter(etat, ou, n, m, j.octetsMaillons, copier(ou.essai, j).secondes);
    }
}

void Operation(benchmark::State& etat, const Condition& ou, long n, std::string (*dialogue)(const Jeu&), bool enOrdre,
               int coeurs) {
    const Jeu& j = jeux.at(n);
    const std::string entree = dialogue(j);
    for (auto _ : etat) {
        const Mesure m = lancer(ou.essai, enOrdre ? j.enOrdre : j.original, entree, coeurs);
        compter(etat, ou, n, m, j.octetsMaillons, copier(ou.essai, j).secondes);
    }
}

// Le temps par candidat d'une taille à la suivante, pris paire par paire :
// la réponse 3 sur le fichier dans l'ordre de n candidats, puis sur celui de
// suivante, chacun dans un dossier fraîchement copié ; rapport_par_candidat
// est le rapport de leurs temps par candidat (médiane des répétitions), et
// rapport_par_candidat_plancher le même pour le plancher (lire, toucher la
// mémoire des maillons), pris dans les mêmes tours : ce que la machine
// elle-même donne d'une taille à l'autre. Pris d'une ligne à l'autre du
// passage, à des minutes d'écart, ce rapport suivait la machine plus que le
// programme.
void ParCandidat(benchmark::State& etat, const Condition& ou, long n, long suivante) {
    const Jeu& petit = jeux.at(n);
    const Jeu& grand = jeux.at(suivante);
    const std::string parOctetPetit = maillonsParOctet(petit), parOctetGrand = maillonsParOctet(grand);
    const auto rapport = [&](const Mesure& a, const Mesure& b) {
        return (b.secondes / static_cast<double>(suivante)) / (a.secondes / static_cast<double>(n));
    };
    for (auto _ : etat) {
        const Mesure a = lancer(ou.essai, petit.enOrdre, "3\n");
        const Mesure b = lancer(ou.essai, grand.enOrdre, "3\n");
        const Mesure pa = lancer(ou.essai, petit.enOrdre, "", 0, PLANCHER, parOctetPetit.c_str());
        const Mesure pb = lancer(ou.essai, grand.enOrdre, "", 0, PLANCHER, parOctetGrand.c_str());
        etat.SetIterationTime(b.secondes);
        etat.counters["rapport_par_candidat"] = rapport(a, b);
        etat.counters["rapport_par_candidat_plancher"] = rapport(pa, pb);
        etat.counters["us_par_candidat"] = b.secondes * 1e6 / static_cast<double>(suivante);
    }
}

// Les commandes qui lisent, sur le fichier dans l'ordre : chercher le nom du
// candidat choisi, exporter tout en tableur.
void CommandeQuiLit(benchmark::State& etat, const Condition& ou, long n, bool exporter) {
    const Jeu& j = jeux.at(n);
    for (auto _ : etat) {
        const Mesure m = lancer(ou.essai, j.enOrdre, "", 0, programmeMesure(), exporter ? "exporter" : "chercher",
                                exporter ? nullptr : j.nom.c_str());
        compter(etat, ou, n, m, j.octetsMaillons, copier(ou.essai, j).secondes);
    }
}

// Ce qu'un chef de département regarde : toutes les tables de statistiques
// (sorties dans un tube), ou l'export des étudiants d'un département rangés
// par leur moyenne.
void PourUnJury(benchmark::State& etat, const Condition& ou, long n, bool tables) {
    const Jeu& j = jeux.at(n);
    for (auto _ : etat) {
        const Mesure m = tables ? lancer(ou.essai, j.enOrdre, "", 0, programmeMesure(), "statistiques")
                                : lancer(ou.essai, j.enOrdre, "", 0, programmeMesure(), "exporter", "--trier",
                                         "moyenne", "--departement", j.departement.c_str());
        compter(etat, ou, n, m, j.octetsMaillons, copier(ou.essai, j).secondes);
    }
}

// Des classeurs : celui d'un département dans toutes les villes (ses seules
// lignes, un trentième du fichier), et, pour comparer, ce que LibreOffice
// Calc sans écran prend pour faire un classeur du CSV de ces mêmes lignes
// (l'autre façon d'en avoir un) ; celui de toutes les lignes (une dizaine de
// feuilles), pour sa mémoire.
enum class ClasseurMesure { UnDepartement, LibreOfficeUnDepartement, Tout };

void EnClasseur(benchmark::State& etat, const Condition& ou, long n, ClasseurMesure quoi) {
    const Jeu& j = jeux.at(n);
    if (quoi == ClasseurMesure::LibreOfficeUnDepartement && !fs::exists("/usr/bin/soffice"))
        return etat.SkipWithError("LibreOffice Calc absent (paquet libreoffice-calc-nogui)");
    const fs::path classeur = ou.essai / "liste.xlsx", csv = dossier / "un_departement.csv";
    if (quoi == ClasseurMesure::LibreOfficeUnDepartement && !fs::exists(csv)) {
        const fs::path source = ou.essai / "source";
        fs::create_directories(source);
        fs::copy_file(j.enOrdre, source / "part2.don", fs::copy_options::overwrite_existing);
        const std::string faire = "cd " + source.string() + " && " + programmeMesure() +
                                  " exporter --format csv --seulement --departement '" + j.departement + "' > " +
                                  csv.string();
        verifier(std::system(faire.c_str()) == 0, "le CSV d'un département");
    }
    for (auto _ : etat) {
        fs::remove(classeur);
        const Mesure m =
            quoi == ClasseurMesure::UnDepartement
                ? lancer(ou.essai, j.enOrdre, "", 0, programmeMesure(), "exporter", "--seulement", "--departement",
                         j.departement.c_str(), "--format", "xlsx", ("--sortie=" + classeur.string()).c_str())
            : quoi == ClasseurMesure::Tout
                ? lancer(ou.essai, j.enOrdre, "", 0, programmeMesure(), "exporter", "--format", "xlsx",
                         ("--sortie=" + classeur.string()).c_str())
                : lancer(ou.essai, j.enOrdre, "", 0, "/usr/bin/soffice", "--headless", "--infilter=CSV:44,34,76,1",
                         "--convert-to", "xlsx", "--outdir", ou.essai.c_str(), csv.c_str());
        compter(etat, ou, n, m, quoi == ClasseurMesure::LibreOfficeUnDepartement ? 0 : j.octetsMaillons,
                copier(ou.essai, j).secondes);
    }
}

// Au terminal : le temps jusqu'au menu, ou celui qu'attend un Tab à la
// question du nom, le menu lu pendant attente secondes (ou aussitôt répondu).
enum class TempsMesure { Menu, PremierTab, TabSuivant };

void AuTerminal(benchmark::State& etat, long n, TempsMesure quoi, double attente) {
    const Jeu& j = jeux.at(n);
    const fs::path essai = dossier / "essai";
    fs::create_directories(essai);
    fs::copy_file(j.enOrdre, essai / "part2.don", fs::copy_options::overwrite_existing);
    // Le début du nom, coupé entre deux caractères.
    std::size_t fin = std::min<std::size_t>(3, j.nom.size());
    while (fin < j.nom.size() && (static_cast<unsigned char>(j.nom[fin]) & 0xC0) == 0x80) ++fin;
    for (auto _ : etat) {
        const TempsAuTerminal t = mesurerAuTerminal(programmeMesure(), essai.string(), j.nom.substr(0, fin), attente);
        etat.SetIterationTime(quoi == TempsMesure::Menu         ? t.menu
                              : quoi == TempsMesure::PremierTab ? t.premierTab
                                                                : t.tabSuivant);
    }
}

// Le bureau sans terminal : une session d'un changement (l'étudiant choisi
// par son numéro, un choix ajouté), à côté de la copie.
void BureauUnChangement(benchmark::State& etat, const Condition& ou, long n) {
    const Jeu& j = jeux.at(n);
    const std::string entree = j.numero + "\najouter Vannes Zoologie\n";
    for (auto _ : etat) {
        const Mesure m = lancer(ou.essai, j.enOrdre, entree, 0, programmeMesure(), "bureau");
        compter(etat, ou, n, m, j.octetsMaillons, copier(ou.essai, j).secondes);
    }
}

// Le bureau quand un collègue change le fichier entre chaque ligne :
// vingt relectures et vingt changements dans la même session. Le temps est
// la médiane des relectures ; rapport_reponse_3 la compare à une exécution
// du dialogue qui répond 3, faite dans le même tour ; memoire_sur_maillons
// est celle de la session entière.
void BureauRelecture(benchmark::State& etat, const Condition& ou, long n) {
    const Jeu& j = jeux.at(n);
    for (auto _ : etat) {
        SessionMesuree s = mesurerUneSession(programmeMesure(), ou.essai, j.enOrdre, j.numero, 20);
        std::sort(s.relectures.begin(), s.relectures.end());
        const double relecture = s.relectures[s.relectures.size() / 2];
        const Mesure reponse3 = lancer(ou.essai, j.enOrdre, "3\n");
        etat.SetIterationTime(relecture);
        etat.counters["rapport_reponse_3"] = relecture / reponse3.secondes;
        etat.counters["memoire_Mo"] = s.memoireMo;
        etat.counters["memoire_sur_maillons"] = s.memoireMo * 1024 * 1024 / j.octetsMaillons;
    }
}

// Le bureau au terminal : jusqu'à la première invite, puis une recherche
// par numéro et une par nom, le fichier lu.
enum class TempsDuBureauMesure { Invite, ParNumero, ParNom };

void BureauAuTerminal(benchmark::State& etat, long n, TempsDuBureauMesure quoi) {
    const Jeu& j = jeux.at(n);
    const fs::path essai = dossier / "essai";
    fs::create_directories(essai);
    fs::copy_file(j.enOrdre, essai / "part2.don", fs::copy_options::overwrite_existing);
    for (auto _ : etat) {
        const TempsDuBureau t = mesurerLeBureau(programmeMesure(), essai.string(), j.numero, j.nom + " " + j.prenom);
        etat.SetIterationTime(quoi == TempsDuBureauMesure::Invite      ? t.invite
                              : quoi == TempsDuBureauMesure::ParNumero ? t.parNumero
                                                                       : t.parNom);
    }
}

// Le fichier tel que le programme le laisse : c'est celui que trouvent toutes
// les exécutions après la première.
void mettreEnOrdre(Jeu& j, long n) {
    j.enOrdre = dossier / ("candidats_" + std::to_string(n) + (national ? "_national" : "") + "_en_ordre.don");
    if (fs::exists(j.enOrdre)) return;
    lancer(dossier / "essai", j.original, "3\n");
    fs::copy_file(dossier / "essai" / "part2.don", j.enOrdre);
}

std::string quitter(const Jeu&) { return "3\n"; }
std::string ajout(const Jeu& j) { return "1\n1\n" + j.nom + "\nVannes\nZoologie\n"; }
std::string modification(const Jeu& j) { return "1\n2\n" + j.nom + "\n" + j.departement + "\nVannes\nZoologie\n"; }
std::string suppression(const Jeu& j) { return "1\n3\n" + j.nom + "\n" + j.departement + "\n"; }
std::string liste(const Jeu& j) { return "2\n" + j.ville + "\n" + j.departement + "\n"; }

// Une liste de nombres après un préfixe (--tailles=, --coeurs=).
std::vector<long> liste(const char* texte) {
    std::vector<long> v;
    for (char* p = const_cast<char*>(texte); *p;) {
        v.push_back(std::strtol(p, &p, 10));
        if (*p == ',') ++p;
    }
    return v;
}

// Ôte de la ligne de commande les options des mesures, laissant celles de
// Google Benchmark.
std::vector<long> lireOptions(int& argc, char** argv) {
    std::vector<long> tailles = {10'000, 100'000, 1'000'000};
    for (int i = 1; i < argc;) {
        if (std::strncmp(argv[i], "--tailles=", 10) == 0) {
            tailles = liste(argv[i] + 10);
        } else if (std::strncmp(argv[i], "--coeurs=", 9) == 0) {
            coeursEssayes.clear();
            for (long c : liste(argv[i] + 9)) coeursEssayes.push_back(static_cast<int>(c));
        } else if (std::strcmp(argv[i], "--national") == 0) {
            national = true;
        } else if (std::strcmp(argv[i], "--disque-seul") == 0) {
            disqueSeul = true;
        } else {
            ++i;
            continue;
        }
        for (int k = i; k + 1 < argc; ++k) argv[k] = argv[k + 1];
        --argc;
    }
    return tailles;
}

// Le disque tel qu'il vient, et un tmpfs s'il y en a un : /dev/shm. Le dossier
// d'essai du tmpfs est ôté à la fin des mesures.
std::vector<Condition> conditionsDeMesure() {
    std::vector<Condition> c = {{"", dossier / "essai"}};
    if (disqueSeul) return c;
    struct statfs sf {};
    if (statfs("/dev/shm", &sf) != 0 || sf.f_type != TMPFS_MAGIC) {
        std::fprintf(stderr, "mesures : pas de tmpfs en /dev/shm, lignes _tmpfs omises\n");
        return c;
    }
    // Un tmpfs où l'on ne peut pas écrire (celui d'un chroot, d'un autre
    // utilisateur) ne sert pas davantage.
    const fs::path d = fs::path("/dev/shm") / ("candidatures-mesures-" + std::to_string(getpid()));
    std::error_code e;
    fs::create_directories(d, e);
    if (e) {
        std::fprintf(stderr, "mesures : %s impossible à créer (%s), lignes _tmpfs omises\n", d.c_str(),
                     e.message().c_str());
        return c;
    }
    c.push_back({"_tmpfs", d});
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<long> tailles = lireOptions(argc, argv);
    fs::create_directories(dossier);
    const std::vector<Condition> conditions = conditionsDeMesure();
    const auto regler = [](benchmark::internal::Benchmark* b) {
        b->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
    };
    for (long n : tailles) {
        jeux[n] = preparer(n);
        mettreEnOrdre(jeux[n], n);
        const std::string suffixe = "/" + std::to_string(n);
        struct Cas {
            const char* nom;
            std::string (*dialogue)(const Jeu&);
            bool enOrdre;
        };
        // La première exécution trouve le fichier généré dans le désordre ;
        // les suivantes, le fichier dans l'ordre où le programme l'a laissé.
        const Cas operations[] = {{"premiere_quitter", quitter, false},
                                  {"quitter", quitter, true},
                                  {"liste", liste, true},
                                  {"ajout", ajout, true},
                                  {"modification", modification, true},
                                  {"suppression", suppression, true}};
        for (const Condition& ou : conditions) {
            const std::string fin = ou.suffixe + suffixe;
            regler(benchmark::RegisterBenchmark(("copie_fsync" + fin).c_str(),
                                                [n, ou](benchmark::State& e) { Copie(e, ou, n); }));
            regler(benchmark::RegisterBenchmark(("plancher" + fin).c_str(),
                                                [n, ou](benchmark::State& e) { Plancher(e, ou, n, false); }));
            regler(benchmark::RegisterBenchmark(("plancher_ecriture" + fin).c_str(),
                                                [n, ou](benchmark::State& e) { Plancher(e, ou, n, true); }));
            for (int coeurs : coeursEssayes)
                for (const Cas& c : operations) {
                    const std::string nom =
                        std::string(c.nom) + (coeurs ? "_" + std::to_string(coeurs) + "coeurs" : "");
                    regler(benchmark::RegisterBenchmark((nom + fin).c_str(), [n, c, coeurs, ou](benchmark::State& e) {
                        Operation(e, ou, n, c.dialogue, c.enOrdre, coeurs);
                    }));
                }
            regler(benchmark::RegisterBenchmark(("bureau_un_changement" + fin).c_str(),
                                                [n, ou](benchmark::State& e) { BureauUnChangement(e, ou, n); }));
            // Vingt tours d'une session par répétition : trois suffisent.
            auto* relecture = benchmark::RegisterBenchmark(("bureau_relecture" + fin).c_str(),
                                                           [n, ou](benchmark::State& e) { BureauRelecture(e, ou, n); });
            regler(relecture);
            relecture->Repetitions(3);
            for (const bool tables : {true, false})
                regler(benchmark::RegisterBenchmark(
                    (std::string(tables ? "statistiques" : "exporter_trie_un_departement") + fin).c_str(),
                    [n, tables, ou](benchmark::State& e) { PourUnJury(e, ou, n, tables); }));
            const struct {
                const char* nom;
                ClasseurMesure quoi;
            } classeurs[] = {{"classeur_un_departement", ClasseurMesure::UnDepartement},
                             {"libreoffice_classeur_un_departement", ClasseurMesure::LibreOfficeUnDepartement},
                             {"classeur_tout", ClasseurMesure::Tout}};
            // Des secondes par classeur, des minutes pour celui de tout le
            // fichier national : moins de répétitions.
            for (const auto& c : classeurs) {
                auto* b =
                    benchmark::RegisterBenchmark((std::string(c.nom) + fin).c_str(),
                                                 [n, c, ou](benchmark::State& e) { EnClasseur(e, ou, n, c.quoi); });
                regler(b);
                b->Repetitions(c.quoi == ClasseurMesure::Tout ? 1 : 3);
            }
            for (const bool exporter : {false, true})
                regler(benchmark::RegisterBenchmark(
                    (std::string(exporter ? "exporter" : "chercher") + fin).c_str(),
                    [n, exporter, ou](benchmark::State& e) { CommandeQuiLit(e, ou, n, exporter); }));
        }
        const struct {
            const char* nom;
            TempsMesure quoi;
            double attente;
        } auTerminal[] = {{"terminal_menu", TempsMesure::Menu, 0},
                          {"terminal_premier_tab_menu_lu_1s", TempsMesure::PremierTab, 1},
                          {"terminal_premier_tab_aussitot", TempsMesure::PremierTab, 0},
                          {"terminal_tab_suivant", TempsMesure::TabSuivant, 1}};
        const struct {
            const char* nom;
            TempsDuBureauMesure quoi;
        } bureauAuTerminal[] = {{"bureau_invite", TempsDuBureauMesure::Invite},
                                {"bureau_par_numero", TempsDuBureauMesure::ParNumero},
                                {"bureau_par_nom", TempsDuBureauMesure::ParNom}};
        for (const auto& c : bureauAuTerminal)
            regler(benchmark::RegisterBenchmark((std::string(c.nom) + suffixe).c_str(),
                                                [n, c](benchmark::State& e) { BureauAuTerminal(e, n, c.quoi); }));
        for (const auto& c : auTerminal)
            regler(benchmark::RegisterBenchmark((std::string(c.nom) + suffixe).c_str(),
                                                [n, c](benchmark::State& e) { AuTerminal(e, n, c.quoi, c.attente); }));
    }
    // D'une taille à la suivante, le temps par candidat pris paire par paire.
    for (std::size_t i = 0; i + 1 < tailles.size(); ++i)
        for (const Condition& ou : conditions) {
            const long n = tailles[i], suivante = tailles[i + 1];
            regler(benchmark::RegisterBenchmark(
                ("par_candidat" + ou.suffixe + "/" + std::to_string(n) + "_" + std::to_string(suivante)).c_str(),
                [n, suivante, ou](benchmark::State& e) { ParCandidat(e, ou, n, suivante); }));
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const Condition& ou : conditions)
        if (!ou.suffixe.empty()) fs::remove_all(ou.essai);
    return 0;
}
