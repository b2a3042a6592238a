// SPDX-License-Identifier: GPL-3.0-or-later
// Le fichier de données nommé par -f, --fichier ou CANDIDATURES_FICHIER :
// chaque commande, lancée d'un autre dossier, fait et dit sur le fichier
// nommé exactement ce qu'elle fait sur part2.don du dossier courant ; le
// verrou, le nouveau fichier et la réécriture sont dans le dossier du
// fichier, rien dans le dossier courant ; les messages le nomment tel qu'il
// a été donné.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "execution.h"
#include "situations.h"

namespace {

using situations::contient;

struct CasCommande {
    const char* nom;
    std::vector<std::string> arguments;  // la commande et ses options
    std::string entree;
};

const std::vector<CasCommande>& commandes() {
    static const std::vector<CasCommande> c = {
        {"DialogueAjout", {}, situations::ajout}, {"DialogueListe", {}, "2\nLyon\nInfo\n"},
        {"Chercher", {"chercher", "martin"}, ""}, {"Exporter", {"exporter", "--format", "csv", "--ville", "Lyon"}, ""},
        {"Statistiques", {"statistiques"}, ""},   {"Bureau", {"bureau"}, "3\najouter Caen Art\nsupprimer 1\n"},
    };
    return c;
}

// Comment le fichier est nommé, du dossier de travail travail ; le
// fichier est donnees/cand.don, à côté du dossier de travail.
struct CasNom {
    const char* nom;
    // Ce que la ligne de commande et l'environnement reçoivent ; avant : les
    // options avant la commande.
    std::vector<std::string> avant, apres;
    std::vector<std::pair<std::string, std::string>> environnement;
    bool lien = false;  // travail/lien.don mène au fichier
};

const std::string RELATIF = "../donnees/cand.don";

std::vector<CasNom> noms(const fs::path& racine) {
    const std::string absolu = (racine / "donnees" / "cand.don").string();
    return {
        {"OptionCourteAvant", {"-f", RELATIF}, {}, {}},
        {"OptionLongueApres", {}, {"--fichier=" + RELATIF}, {}},
        {"OptionLongueSepareeAvant", {"--fichier", absolu}, {}, {}},
        {"Variable", {}, {}, {{"CANDIDATURES_FICHIER", absolu}}},
        {"OptionPlutotQueVariable", {}, {"-f", RELATIF}, {{"CANDIDATURES_FICHIER", "nulle/part.don"}}},
        {"VariableVideCommeAbsente", {"-f", RELATIF}, {}, {{"CANDIDATURES_FICHIER", ""}}},
        {"ParUnLien", {"-f", "lien.don"}, {}, {}, true},
    };
}

Lancement lancement(const CasCommande& c, const CasNom& n) {
    Lancement l;
    l.arguments = n.avant;
    l.arguments.insert(l.arguments.end(), c.arguments.begin(), c.arguments.end());
    l.arguments.insert(l.arguments.end(), n.apres.begin(), n.apres.end());
    l.environnement = n.environnement;
    return l;
}

// Chaque commande, chaque façon de nommer le fichier : la même sortie, le
// même statut, le même fichier après que sur part2.don du dossier courant.
TEST(FichierNomme, ChaqueCommandeFaitCeQuElleFaitSurPart2Don) {
    const fs::path base = dossierNeuf();
    for (const CasCommande& c : commandes()) {
        const fs::path reference = base / c.nom;
        fs::create_directories(reference);
        fs::copy_file(situations::gestion / "part2.don", reference / "part2.don");
        Lancement l;
        l.arguments = c.arguments;
        const Resultat attendu = executer(reference, c.entree, l);
        ASSERT_EQ(attendu.erreurs, "") << c.nom;

        const std::size_t nombreDeNoms = noms("/").size();
        for (std::size_t i = 0; i < nombreDeNoms; ++i) {
            const std::string nomDuCas = noms("/")[i].nom;
            const fs::path racine = base / (std::string(c.nom) + "-" + nomDuCas);
            // Les chemins absolus du cas sont ceux de cette racine.
            const CasNom n = noms(racine)[i];
            fs::create_directories(racine / "donnees");
            fs::create_directories(racine / "travail");
            fs::copy_file(situations::gestion / "part2.don", racine / "donnees" / "cand.don");
            if (n.lien) fs::create_symlink(RELATIF, racine / "travail" / "lien.don");

            const Resultat r = executer(racine / "travail", c.entree, lancement(c, n));

            const std::string cas = std::string(c.nom) + " / " + n.nom;
            EXPECT_EQ(r.statut, attendu.statut) << cas << "\n" << r.erreurs;
            EXPECT_EQ(r.sortie, attendu.sortie) << cas;
            EXPECT_EQ(r.erreurs, "") << cas;
            EXPECT_EQ(lire(racine / "donnees" / "cand.don"), lire(reference / "part2.don")) << cas;
            EXPECT_EQ(contenuDuDossier(racine / "donnees"), "cand.don\n") << cas;
            EXPECT_EQ(contenuDuDossier(racine / "travail"), n.lien ? "lien.don\n" : "") << cas;
            if (n.lien) {
                EXPECT_TRUE(fs::is_symlink(racine / "travail" / "lien.don")) << cas;
            }
        }
    }
}

// Un fichier nommé qui n'est pas là : le dialogue dit sur sa sortie ce
// qu'il dit sans part2.don, et la cause sur la sortie d'erreur ; les
// commandes, la cause et le statut 255. Le nom est celui donné.
TEST(FichierNomme, AbsentLaCauseNommeLeFichierDonne) {
    const fs::path travail = dossierNeuf();
    for (const CasCommande& c : commandes()) {
        for (const std::string nom : {"../absent/cand.don", "absent.don"}) {
            Lancement l;
            l.arguments = {"-f", nom};
            l.arguments.insert(l.arguments.end(), c.arguments.begin(), c.arguments.end());
            const Resultat r = executer(travail, c.entree, l);
            const bool dialogue = c.arguments.empty();
            EXPECT_EQ(r.statut, dialogue ? 0 : 255) << c.nom << " " << nom;
            if (dialogue) {
                EXPECT_EQ(r.sortie, "prob ouverture fichier\n") << c.nom;
            }
            const std::string ou = nom.find('/') == std::string::npos ? " dans le dossier courant" : "";
            EXPECT_EQ(r.erreurs, "candidatures : " + nom + " : aucun fichier de ce nom" + ou + "\n") << c.nom;
        }
    }
    EXPECT_EQ(contenuDuDossier(travail), "");
}

// Une exécution tient le fichier nommé (assise au menu) : son verrou est à
// côté du fichier ; une autre, qui le nomme par un autre chemin, est
// refusée en le nommant comme elle l'a nommé. Un autre programme le change
// ensuite : la première n'écrit rien, et le dit du fichier nommé.
TEST(FichierNomme, LeVerrouEtLeChangementVontAuFichierNomme) {
    const fs::path racine = dossierNeuf();
    fs::create_directories(racine / "donnees");
    fs::create_directories(racine / "travail");
    const fs::path f = racine / "donnees" / "cand.don";
    fs::copy_file(situations::gestion / "part2.don", f);
    Lancement premiere;
    premiere.arguments = {"-f", RELATIF};
    Processus p = demarrer(racine / "travail", premiere);
    ASSERT_TRUE(lireJusqua(p, menu));
    EXPECT_TRUE(fs::exists(racine / "donnees" / "cand.don.verrou"));
    EXPECT_EQ(contenuDuDossier(racine / "travail"), "");

    Lancement seconde;
    seconde.environnement = {{"CANDIDATURES_FICHIER", "cand.don"}};
    const Resultat refusee = executer(racine / "donnees", situations::ajout, seconde);
    EXPECT_EQ(refusee.statut, 255);
    EXPECT_TRUE(contient(refusee.sortie,
                         "cand.don est utilisé par une autre exécution du programme, veuillez réessayer plus tard\n"))
        << refusee.sortie;

    std::string change = lire(f);
    change[change.find("Dubois")] = 'd';
    ecrire(f, change);
    const Resultat r = attendre(p, "1\n1\nBernard\nBrest\nArt\n");
    EXPECT_EQ(r.statut, 255);
    EXPECT_TRUE(contient(p.lu + r.sortie, RELATIF + " a été modifié par un autre programme pendant l'exécution : rien "
                                                    "n'a été écrit\n"))
        << p.lu + r.sortie;
    EXPECT_EQ(lire(f), change);
    EXPECT_EQ(contenuDuDossier(racine / "donnees"), "cand.don\n");
}

// Le fichier dans un dossier d'un système de fichiers en lecture seule :
// les commandes le lisent comme ailleurs ; le dialogue et le bureau n'y
// écrivent rien et disent pourquoi, du fichier nommé.
TEST(FichierNomme, DansUnDossierEnLectureSeule) {
    if (!situations::root()) GTEST_SKIP() << "il faut être root pour monter un dossier en lecture seule";
    const fs::path racine = dossierNeuf();
    fs::create_directories(racine / "donnees");
    fs::create_directories(racine / "lecture");
    fs::create_directories(racine / "travail");
    fs::copy_file(situations::gestion / "part2.don", racine / "donnees" / "cand.don");
    const fs::path lecture = racine / "lecture";
    if (mount((racine / "donnees").c_str(), lecture.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "montage refusé sur cette machine : " << std::strerror(errno);
    if (mount(nullptr, lecture.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        const int e = errno;
        umount2(lecture.c_str(), MNT_DETACH);
        GTEST_SKIP() << "remontage en lecture seule refusé : " << std::strerror(e);
    }
    const std::string avant = lire(racine / "donnees" / "cand.don");
    struct Attendu {
        const char* commande;
        int statut;
        std::string erreurs;  // un morceau de la sortie d'erreur
    };
    const std::string nom = "../lecture/cand.don";
    const Attendu attendus[] = {
        {"DialogueAjout", 255, nom + " n'a pas été réécrit : système de fichiers en lecture seule"},
        {"DialogueListe", 255, nom + " n'a pas été réécrit : système de fichiers en lecture seule"},
        {"Chercher", 0, ""},
        {"Exporter", 0, ""},
        {"Statistiques", 0, ""},
        {"Bureau", 255, nom + " ne peut être écrit par cet utilisateur : rien n'est enregistré"},
    };
    for (const CasCommande& c : commandes()) {
        const Attendu* a = nullptr;
        for (const Attendu& x : attendus)
            if (std::string(x.commande) == c.nom) a = &x;
        ASSERT_NE(a, nullptr) << c.nom;
        Lancement l;
        l.arguments = {"-f", nom};
        l.arguments.insert(l.arguments.end(), c.arguments.begin(), c.arguments.end());
        const Resultat r = executer(racine / "travail", c.entree, l);
        EXPECT_EQ(r.statut, a->statut) << c.nom << "\n" << r.erreurs;
        if (a->erreurs.empty()) {
            EXPECT_EQ(r.erreurs, "") << c.nom;
        } else {
            EXPECT_TRUE(contient(r.erreurs, a->erreurs)) << c.nom << "\n" << r.erreurs;
        }
    }
    umount2(lecture.c_str(), MNT_DETACH);
    EXPECT_EQ(lire(racine / "donnees" / "cand.don"), avant);
    EXPECT_EQ(contenuDuDossier(racine / "donnees"), "cand.don\n");
    EXPECT_EQ(contenuDuDossier(racine / "travail"), "");
}

}  // namespace
