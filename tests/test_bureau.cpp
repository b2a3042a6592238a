// SPDX-License-Identifier: GPL-3.0-or-later
// candidatures bureau sans terminal : chaque changement enregistré aussitôt,
// le même fichier que le dialogue pour le même changement, une ligne
// refusée qui arrête la session sans perdre ce qui est fait, des sessions
// qui s'attendent, plusieurs à la fois sur un même fichier.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bureau/bureau.h"
#include "bureau/commandes_du_bureau.h"
#include "commun/textes.h"
#include "execution.h"
#include "generation.h"
#include "situations.h"
#include "terminal.h"

namespace {

// Cinq étudiants sous la forme que le programme écrit : deux choix d'un même
// département (Zola), un département à blanc, un étudiant sans choix.
const std::string DONNEES =
    "5\n"
    "4\nDupont\nLéa\n9.00\t 10.00\t 11.00\t 12.00\n1\nLyon\nLettres modernes\n5\n6\n"
    "6\nMartin\nChloé\n10.00\t 11.50\t 12.00\t 9.75\n2\nNice\nDroit\n1\n1\nLyon\nInformatique\n2\n2\n"
    "7\nMartin\nHugo\n14.00\t 11.00\t 12.00\t 9.00\n0\n"
    "3\nZola\nÉmile\n12.50\t 13.00\t 14.00\t 15.25\n3\nLyon\nDroit\n7\n7\nParis\nGénie "
    "civil\n3\n4\nBrest\nInformatique\n1\n2\n"
    "5\nÉluard\nPaul\n11.00\t 13.75\t 9.50\t 12.00\n0\n";

fs::path dossierAvec(const std::string& contenu = DONNEES) { return dossierAvecLeFichier(contenu); }

Resultat bureau(const fs::path& d, const std::string& commandes, std::vector<std::string> options = {}) {
    Lancement l;
    l.arguments = {"bureau"};
    l.arguments.insert(l.arguments.end(), options.begin(), options.end());
    return executer(d, commandes, l);
}

// Le fichier tel qu'une exécution qui ne change rien le laisse : dans
// l'ordre où le chargement range tout.
std::string enOrdre(const fs::path& d) {
    EXPECT_EQ(executer(d, "3").statut, 0);
    return lire(d / "part2.don");
}

// Le même changement, par le dialogue et par le bureau, sur un étudiant que
// le dialogue atteint (son nom est seul) : le même fichier, une fois mis
// dans l'ordre ; le bureau l'y laisse de lui-même.
struct MemeChangement {
    const char* nom;
    std::string dialogue;
    std::string bureau;
    std::size_t lignes = 1;  // les comptes rendus du bureau
};

class CommeLeDialogue : public ::testing::TestWithParam<MemeChangement> {};

TEST_P(CommeLeDialogue, LeMemeFichier) {
    const fs::path racine = dossierNeuf(), parDialogue = racine / "dialogue", parBureau = racine / "bureau";
    for (const fs::path& d : {parDialogue, parBureau}) {
        fs::create_directories(d);
        ecrire(d / "part2.don", DONNEES);
    }
    ASSERT_EQ(executer(parDialogue, GetParam().dialogue).statut, 0);
    const Resultat r = bureau(parBureau, GetParam().bureau);
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(r.erreurs, "");
    EXPECT_EQ(static_cast<std::size_t>(std::count(r.sortie.begin(), r.sortie.end(), '\n')), GetParam().lignes)
        << r.sortie;
    const std::string ecritParLeBureau = lire(parBureau / "part2.don");
    EXPECT_EQ(ecritParLeBureau, enOrdre(parBureau)) << "le bureau laisse le fichier dans l'ordre";
    EXPECT_EQ(enOrdre(parDialogue), ecritParLeBureau);
}

INSTANTIATE_TEST_SUITE_P(Bureau, CommeLeDialogue,
                         ::testing::Values(MemeChangement{"Ajout", "1\n1\nZola\nCaen\nArt\n", "3\najouter Caen Art\n"},
                                           MemeChangement{"AjoutAUnEtudiantSansChoix", "1\n1\nÉluard\nNice\nDroit\n",
                                                          "trouver eluard\najouter Nice Droit\n"},
                                           // Le dialogue met les codes du choix modifié à 0 0 ; le bureau les
                                           // garde, et « codes » les y met, sur le choix courant.
                                           MemeChangement{"Modification", "1\n2\nZola\nDroit\nCaen\nArt\n",
                                                          "3\nmodifier 1 Caen Art\ncodes 0 0\n", 2},
                                           MemeChangement{"Suppression", "1\n3\nZola\nInformatique\n",
                                                          "trouver zola\nsupprimer 3\n"}),
                         [](const auto& i) { return std::string(i.param.nom); });

TEST(Bureau, ChaqueCommandeEnregistreeEtDite) {
    const fs::path d = dossierAvec();
    const Resultat r = bureau(d,
                              "# une journée\n"
                              "\n"
                              "trouver emile\n"
                              "codes 2 8 9\n"
                              "notes 10 11.5 12.25 20\n"
                              "nom Zola-Martin \"Émile Édouard\"\n"
                              "nouveau Neuf Nina 1 2 3 4\n"
                              "ajouter Caen Art\n"
                              "liste Caen Art\n"
                              "7\n"
                              "retirer\n");
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(r.sortie,
              "3 Zola Émile : codes du choix 2 (Paris Génie civil) : 8 9\n"
              "3 Zola Émile : notes 10.00 11.50 12.25 20.00\n"
              "3 Zola Émile : devenu Zola-Martin Émile Édouard\n"
              "8 Neuf Nina : ajouté au fichier\n"
              "8 Neuf Nina : choix 1 ajouté, Caen Art, codes 0 0 (nouvelle ville : Caen) (nouveau département : Art)\n"
              "8\tNeuf\tNina\n"
              "1 en premier choix (par département) ; 1 à une place ou une autre\n"
              "7 Martin Hugo : retiré du fichier\n");
    const std::string f = lire(d / "part2.don");
    EXPECT_EQ(f.substr(0, 2), "5\n");
    EXPECT_NE(f.find("8\nNeuf\nNina\n1.00\t 2.00\t 3.00\t 4.00\n1\nCaen\nArt\n0\n0\n"), std::string::npos) << f;
    EXPECT_NE(f.find("3\nZola-Martin\nÉmile Édouard\n10.00\t 11.50\t 12.25\t 20.00\n3\nLyon\nDroit\n7\n7\n"
                     "Paris\nGénie civil\n8\n9\n"),
              std::string::npos)
        << f;
    EXPECT_EQ(f.find("Hugo"), std::string::npos);
    EXPECT_EQ(f, enOrdre(d));
}

// Chaque sorte de changement, puis annuler : le fichier revient octet pour
// octet à ce qu'il était (il était déjà dans l'ordre).
struct Annulation {
    const char* nom;
    std::string changement;
};

class Annuler : public ::testing::TestWithParam<Annulation> {};

TEST_P(Annuler, LeFichierRevientTelQuIlEtait) {
    const fs::path d = dossierAvec();
    const Resultat r = bureau(d, GetParam().changement + "annuler\n");
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_NE(r.sortie.find("annulé : "), std::string::npos) << r.sortie;
    EXPECT_EQ(lire(d / "part2.don"), DONNEES);
}

INSTANTIATE_TEST_SUITE_P(
    Bureau, Annuler,
    ::testing::Values(Annulation{"Ajout", "3\najouter Caen Art\n"},
                      Annulation{"Modification", "3\nmodifier 2 Caen Art\n"},
                      Annulation{"Suppression", "3\nsupprimer 2\n"}, Annulation{"Codes", "3\ncodes 3 8 9\n"},
                      Annulation{"Notes", "6\nnotes 1 2 3 4\n"}, Annulation{"Nom", "6\nnom Aaa Chloé\n"},
                      Annulation{"Nouveau", "nouveau Neuf Nina 1 2 3 4\n"}, Annulation{"Retrait", "6\nretirer\n"},
                      Annulation{"DeuxChangementsDeuxAnnulations", "3\najouter Caen Art\nnotes 1 2 3 4\nannuler\n"}),
    [](const auto& i) { return std::string(i.param.nom); });

// Un collègue change le fichier pendant que la session attend sa ligne
// suivante : un changement d'un autre étudiant laisse le sien se faire sur le
// fichier relu, les deux gardés ; un changement du même étudiant rend
// l'annulation impossible, dit pourquoi.
TEST(Bureau, UnCollegueEntreDeuxLignes) {
    const fs::path d = dossierAvec();
    Lancement l;
    l.arguments = {"bureau"};
    Processus session = demarrer(d, l);
    const std::string premiere = "3\najouter Caen Art\n";
    ASSERT_EQ(write(session.entree, premiere.data(), premiere.size()), static_cast<ssize_t>(premiere.size()));
    ASSERT_TRUE(lireJusqua(session, "choix 1 ajouté, Caen Art"));
    ASSERT_EQ(bureau(d, "6\najouter Metz Art\n").statut, 0);
    const std::string deuxieme = "ajouter Dijon Art\n";
    ASSERT_EQ(write(session.entree, deuxieme.data(), deuxieme.size()), static_cast<ssize_t>(deuxieme.size()));
    ASSERT_TRUE(lireJusqua(session, "Dijon Art"));
    ASSERT_EQ(bureau(d, "3\nnotes 1 2 3 4\n").statut, 0);
    const Resultat r = attendre(session, "annuler\n");
    EXPECT_EQ(r.statut, 1);
    EXPECT_NE(r.erreurs.find("ligne 4 : l'étudiant n'est plus tel que la session l'a laissé"), std::string::npos)
        << r.erreurs;
    const std::string f = lire(d / "part2.don");
    for (const char* ville : {"Caen", "Metz", "Dijon"}) EXPECT_NE(f.find(ville), std::string::npos) << ville;
    EXPECT_NE(f.find("1.00\t 2.00\t 3.00\t 4.00"), std::string::npos);
}

// Un collègue met dans le fichier un second étudiant pareil à celui de la
// session (même numéro, même nom, même prénom) : rien ne dit plus lequel
// est le sien ; le changement est refusé, la raison dite, le fichier tel
// que le collègue l'a laissé.
TEST(Bureau, UnJumeauArriveLeChangementEstRefuse) {
    const fs::path d = dossierAvec();
    Lancement l;
    l.arguments = {"bureau"};
    Processus session = demarrer(d, l);
    const std::string premiere = "3\nnotes 1 2 3 4\n";
    ASSERT_EQ(write(session.entree, premiere.data(), premiere.size()), static_cast<ssize_t>(premiere.size()));
    ASSERT_TRUE(lireJusqua(session, "3 Zola Émile : notes 1.00 2.00 3.00 4.00\n"));
    std::string f = lire(d / "part2.don");
    f.replace(0, 1, "6");
    f += "3\nZola\nÉmile\n1.00\t 2.00\t 3.00\t 4.00\n0\n";
    ecrire(d / "copie", f);
    fs::rename(d / "copie", d / "part2.don");
    const Resultat r = attendre(session, "notes 5 6 7 8\n");
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.erreurs,
              std::string("candidatures : ligne 3 : ") +
                  "d'autres étudiants ont maintenant ce numéro, ce nom et "
                  "ce prénom, ou n'y sont plus : rien ne dit lequel est le vôtre ; choisissez-le à nouveau\n");
    EXPECT_EQ(lire(d / "part2.don"), f);
}

// Une ligne qui ne peut être faite : son numéro et pourquoi, statut 1, rien
// de lu après elle, ce qui est fait avant reste enregistré.
struct LigneRefusee {
    const char* nom;
    std::string ligne;
    std::string raison;
};

class Refus : public ::testing::TestWithParam<LigneRefusee> {};

TEST_P(Refus, LaSessionSArreteLaOuElleEst) {
    const fs::path d = dossierAvec();
    const Resultat r = bureau(d, "3\najouter Caen Art\n" + GetParam().ligne + "\najouter Metz Art\n");
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.erreurs, "candidatures : ligne 3 : " + GetParam().raison + "\n");
    const std::string f = lire(d / "part2.don");
    EXPECT_NE(f.find("Caen\nArt"), std::string::npos) << "le changement d'avant reste";
    EXPECT_EQ(f.find("Metz"), std::string::npos) << "rien n'est lu après la ligne refusée";
}

INSTANTIATE_TEST_SUITE_P(
    Bureau, Refus,
    ::testing::Values(
        LigneRefusee{"CommandeInconnue", "effacer 1", "commande inconnue « effacer » (aide : la liste des commandes)"},
        LigneRefusee{"ChoixEnDouble", "ajouter Caen Art", "l'étudiant a déjà ce choix"},
        LigneRefusee{"PlaceHorsDesChoix", "supprimer 9", "choix « 9 » : de 1 à 4 pour cet étudiant"},
        LigneRefusee{"NoteHorsBornes", "notes 10 10 10 21",
                     "note « 21 » : de 0 à 20, deux décimales au plus, le point décimal"},
        LigneRefusee{"TroisDecimales", "notes 10 10 10 1.234",
                     "note « 1.234 » : de 0 à 20, deux décimales au plus, le point décimal"},
        LigneRefusee{"VilleDeDeuxMots", "ajouter \"Le Mans\" Art", "la ville « Le Mans » doit être un seul mot"},
        LigneRefusee{"TexteTropLong", "ajouter Caen \"Département bien trop long\"",
                     "le département « Département bien trop long » dépasse 19 octets"},
        LigneRefusee{"GuillemetOuvert", "ajouter Caen \"Art", "guillemet sans fin"},
        LigneRefusee{"CodeQuiNEstPasUnEntier", "codes 1 2 x", "le second code « x » n'est pas un entier"},
        LigneRefusee{"NumeroAbsent", "99", "aucun étudiant n'a le numéro 99"},
        LigneRefusee{"PlusieursTrouves", "trouver martin",
                     "2 étudiants correspondent : un mot de plus, ou leur numéro, les distingue"},
        LigneRefusee{"ValeursManquantes", "modifier 1 Caen",
                     "modifier 1 : la ville et le département sont attendus après la place"},
        LigneRefusee{"ValeursEnTrop", "notes 1 2 3",
                     "notes M F A S : valeurs manquantes ou en trop (aide : la liste des commandes)"}),

    [](const auto& i) { return std::string(i.param.nom); });

// Un changement ne touche que ce qu'il nomme : modifier garde les codes du
// choix ; le choix ajouté ou changé devient le choix courant, que codes et
// supprimer sans place atteignent, même quand l'ajout a renuméroté les
// choix ; chaque compte rendu dit le choix en entier.
TEST(Bureau, UnChangementNeToucheQueCeQuIlNomme) {
    const fs::path d = dossierAvec();
    const Resultat r = bureau(d,
                              "3\n"
                              "modifier 2 Caen \"Génie civil\"\n"
                              "ajouter Nice Art 12 4\n"
                              "codes 5 6\n"
                              "supprimer\n"
                              "ajouter Metz Art\n"
                              "modifier Metz Droit\n"
                              "codes 9 9\n");
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(r.sortie,
              "3 Zola Émile : choix 2 (Paris Génie civil, codes 3 4) devenu le choix 2, Caen Génie civil, codes 3 4 "
              "(nouvelle ville : Caen)\n"
              "3 Zola Émile : choix 1 ajouté, Nice Art, codes 12 4 (nouveau département : Art)\n"
              "3 Zola Émile : codes du choix 1 (Nice Art) : 5 6\n"
              "3 Zola Émile : choix 1 supprimé, Nice Art, codes 5 6\n"
              "3 Zola Émile : choix 1 ajouté, Metz Art, codes 0 0 (nouvelle ville : Metz) (nouveau département : Art)\n"
              "3 Zola Émile : choix 1 (Metz Art, codes 0 0) devenu le choix 2, Metz Droit, codes 0 0\n"
              "3 Zola Émile : codes du choix 2 (Metz Droit) : 9 9\n");
    EXPECT_NE(lire(d / "part2.don")
                  .find("3\nZola\nÉmile\n12.50\t 13.00\t 14.00\t 15.25\n4\nLyon\nDroit\n7\n7\nMetz\nDroit\n9\n9\n"
                        "Caen\nGénie civil\n3\n4\nBrest\nInformatique\n1\n2\n"),
              std::string::npos)
        << lire(d / "part2.don");
}

// Un changement qui ne change rien le dit, et rien n'est écrit : le fichier
// garde son inœud et sa date. Sans choix courant, codes sans place est
// refusé.
TEST(Bureau, UnChangementQuiNeChangeRienNEstPasEnregistre) {
    const fs::path d = dossierAvec();
    struct stat avant {};
    ASSERT_EQ(stat((d / "part2.don").c_str(), &avant), 0);
    const Resultat r = bureau(d,
                              "3\n"
                              "nom Zola Émile\n"
                              "notes 12.5 13 14 15.25\n"
                              "codes 2 3 4\n"
                              "modifier 3 Brest Informatique\n");
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(r.sortie,
              "3 Zola Émile : s'appelle déjà ainsi : rien ne change\n"
              "3 Zola Émile : notes déjà 12.50 13.00 14.00 15.25 : rien ne change\n"
              "3 Zola Émile : choix 2 déjà Paris Génie civil, codes 3 4 : rien ne change\n"
              "3 Zola Émile : choix 3 déjà Brest Informatique, codes 1 2 : rien ne change\n");
    struct stat apres {};
    ASSERT_EQ(stat((d / "part2.don").c_str(), &apres), 0);
    EXPECT_EQ(apres.st_ino, avant.st_ino);
    EXPECT_EQ(apres.st_mtim.tv_sec, avant.st_mtim.tv_sec);
    EXPECT_EQ(apres.st_mtim.tv_nsec, avant.st_mtim.tv_nsec);
    EXPECT_EQ(lire(d / "part2.don"), DONNEES);
    const Resultat sansCourant = bureau(d, "3\ncodes 1 2\n");
    EXPECT_EQ(sansCourant.statut, 1);
    EXPECT_EQ(sansCourant.erreurs,
              "candidatures : ligne 2 : aucun choix courant (celui que la session vient d'ajouter ou de changer) : "
              "donnez sa place, K\n");
    EXPECT_EQ(lire(d / "part2.don"), DONNEES);
}

// Un nouvel étudiant comme un autre (même nom et prénom, sans casse ni
// accents) : dans un script, il est créé, et la sortie d'erreur le dit.
TEST(Bureau, UnHomonymeCreeEtDit) {
    const fs::path d = dossierAvec();
    const Resultat r = bureau(d, "nouveau zola Emile 1 2 3 4\n");
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(r.sortie, "8 zola Emile : ajouté au fichier\n");
    EXPECT_EQ(r.erreurs,
              "candidatures : ligne 1 : un étudiant s'appelle déjà zola Emile (n° 3) : un autre est créé, n° 8\n");
    EXPECT_EQ(lire(d / "part2.don").substr(0, 2), "6\n");
}

TEST(Bureau, SansEtudiantCourantRienNeChange) {
    const fs::path d = dossierAvec();
    const Resultat r = bureau(d, "ajouter Caen Art\n");
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.erreurs, "candidatures : ligne 1 : aucun étudiant choisi (un numéro ou « trouver » d'abord)\n");
    EXPECT_EQ(lire(d / "part2.don"), DONNEES);
}

// L'aide du bureau, telle que --help et « aide » la disent, a une ligne par
// commande de sa table, et n'en nomme pas d'autre ; chacune est une
// commande que la boucle connaît.
TEST(Bureau, LAideListeChaqueCommandeDeLaTable) {
    const std::vector<std::string> noms = nomsDesCommandes();
    const std::string& aide = aideDuBureau();
    std::vector<std::string> listees;
    std::istringstream lignes(aide);
    for (std::string ligne; std::getline(lignes, ligne);)
        if (ligne.size() > 2 && ligne.rfind("  ", 0) == 0 && ligne[2] != ' ')
            listees.push_back(ligne.substr(2, ligne.find(' ', 2) - 2));
    ASSERT_FALSE(listees.empty()) << aide;
    EXPECT_EQ(listees.front(), "NUMÉRO");
    EXPECT_EQ(std::vector<std::string>(listees.begin() + 1, listees.end()), noms) << aide;
    Lancement l;
    l.arguments = {"bureau", "--help"};
    EXPECT_TRUE(executer(dossierNeuf(), "", l).sortie.find(aide) != std::string::npos);
    for (const std::string& nom : noms) {
        const Resultat r = bureau(dossierAvec(), nom + "\n");
        EXPECT_EQ(r.erreurs.find("commande inconnue"), std::string::npos) << nom << " : " << r.erreurs;
    }
}

TEST(Bureau, SansFichierStatut255) {
    const fs::path d = dossierNeuf();
    const Resultat r = bureau(d, "3\n");
    EXPECT_EQ(r.statut, 255);
    EXPECT_NE(r.erreurs.find("part2.don"), std::string::npos) << r.erreurs;
}

// Une exécution du dialogue tient le fichier (arrêtée au menu) : le bureau
// attend le temps dit, nomme qui le tient, puis abandonne ce changement.
TEST(Bureau, UnFichierTenuEstAttenduPuisAbandonne) {
    const fs::path d = dossierAvec();
    Processus tenant = demarrer(d);
    ASSERT_TRUE(lireJusqua(tenant, "(2) Affichage Candidature\n"));
    const Resultat r = bureau(d, "3\najouter Caen Art\n", {"--attente", "1"});
    EXPECT_EQ(r.statut, 1);
    EXPECT_NE(r.erreurs.find("candidatures : ligne 2 : part2.don est tenu par une autre exécution"), std::string::npos)
        << r.erreurs;
    EXPECT_NE(r.erreurs.find("attendu 1 s : rien n'est enregistré"), std::string::npos) << r.erreurs;
    EXPECT_EQ(attendre(tenant, "3\n").statut, 0);
    EXPECT_EQ(lire(d / "part2.don").find("Caen"), std::string::npos);
}

// Dix sessions à la fois sur le même fichier, chacune un étudiant de plus et
// un choix à un étudiant à elle : chaque changement est dans le fichier.
TEST(Bureau, DixSessionsALaFoisToutEstLa) {
    const fs::path d = dossierAvec();
    std::vector<Processus> sessions;
    for (int i = 0; i < 10; ++i) {
        Lancement l;
        l.arguments = {"bureau"};
        sessions.push_back(demarrer(d, l));
    }
    std::vector<std::thread> fils;
    std::vector<Resultat> resultats(sessions.size());
    for (std::size_t i = 0; i < sessions.size(); ++i)
        fils.emplace_back([&, i] {
            const std::string n = std::to_string(i);
            resultats[i] = attendre(sessions[i], "nouveau Session" + n + " Nina 1 2 3 4\najouter Ville" + n + " Art\n");
        });
    for (std::thread& f : fils) f.join();
    for (const Resultat& r : resultats) EXPECT_EQ(r.statut, 0) << r.erreurs;
    const std::string f = lire(d / "part2.don");
    EXPECT_EQ(f.substr(0, 3), "15\n");
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(f.find("Session" + std::to_string(i) + "\nNina\n1.00\t 2.00\t 3.00\t 4.00\n1\nVille" +
                         std::to_string(i) + "\nArt\n0\n0\n"),
                  std::string::npos)
            << i << "\n"
            << f;
    EXPECT_EQ(f, enOrdre(d));
}

}  // namespace

namespace {

// Le fichier d'un bureau généré : sous la forme exacte que le programme
// écrit (une exécution qui ne change rien le laisse tel quel), des noms aux
// fréquences d'une vraie population.
TEST(GenerationDuBureau, LaFormeDuProgrammeEtDesNomsCommeAuBureau) {
    const fs::path d = dossierNeuf();
    std::FILE* f = std::fopen((d / "part2.don").c_str(), "w");
    ASSERT_TRUE(genererFichierDuBureau(f, 100'000, 2026, CHOIX_NATIONAUX));
    ASSERT_EQ(std::fclose(f), 0);
    const std::string genere = lire(d / "part2.don");
    EXPECT_EQ(enOrdre(d), genere);
    std::map<std::string, int> parNom;
    std::istringstream lignes(genere);
    std::string ligne, nom;
    std::getline(lignes, ligne);
    int sansChoix = 0;
    while (std::getline(lignes, ligne) && std::getline(lignes, nom)) {
        ++parNom[nom];
        std::getline(lignes, ligne);
        std::getline(lignes, ligne);
        std::getline(lignes, ligne);
        const int nb = std::stoi(ligne);
        sansChoix += nb == 0;
        for (int k = 0; k < 4 * nb; ++k) std::getline(lignes, ligne);
    }
    int plusPorte = 0;
    for (const auto& [n, fois] : parNom) plusPorte = std::max(plusPorte, fois);
    EXPECT_GT(parNom.size(), 20'000u) << "des dizaines de milliers de noms";
    EXPECT_GE(plusPorte, 200) << "le plus porté, des centaines de fois";
    EXPECT_GT(sansChoix, 1000) << "des étudiants sans choix";
    EXPECT_NE(genere.find("Génie civil\n"), std::string::npos);
}

// La session commencée, Émile Zola choisi par son numéro, l'invite à son nom.
bool zolaALEcran(Terminal& t) {
    if (!t.attendre("Tapez un nom, un numéro, ou aide")) return false;
    t.taper("3");
    return t.attendre("Zola Émile> ");
}

// Au terminal : un nom tapé seul, deux homonymes choisis par leur position,
// la fiche montrée, un ajout, une suppression refusée, annuler, Ctrl-D.
TEST(BureauAuTerminal, UnAppel) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierAvec();
    // Dans un bash qui tient les travaux : Ctrl-C va au seul programme.
    Terminal t(d, "bureau", "", true);
    ASSERT_TRUE(t.attendre("part2.don : 5 étudiants. Tapez un nom, un numéro, ou aide")) << t.ecran();
    t.taper("martin");
    ASSERT_TRUE(t.attendre("Lequel ? (sa position, ou n° et son numéro)")) << t.ecran();
    EXPECT_NE(t.ecran().find("  2  n° 7  Martin Hugo\n"), std::string::npos) << t.ecran();
    t.taper("1");
    ASSERT_TRUE(t.attendre("Martin Chloé> ")) << t.ecran();
    EXPECT_NE(t.ecran().find("    1  Nice   Droit         1 1\n    2  Lyon   Informatique  2 2\n"), std::string::npos)
        << t.ecran();
    t.taper("ajouter Caen \"Génie civil\"");
    ASSERT_TRUE(t.attendre("Garder « Caen » (o/N) ")) << t.ecran();
    t.taper("o");
    ASSERT_TRUE(t.attendre("6 Martin Chloé : choix 2 ajouté, Caen Génie civil, codes 0 0 (nouvelle ville : Caen)"))
        << t.ecran();
    t.taper("supprimer 1");
    ASSERT_TRUE(t.attendre("  1  Nice  Droit\nSupprimer ce choix ? (o/N) ")) << t.ecran();
    t.taper("");
    ASSERT_TRUE(t.attendre("Rien n'est changé.")) << t.ecran();
    t.taper("annuler");
    ASSERT_TRUE(t.attendre("annulé : 6 Martin Chloé : choix 2 ajouté")) << t.ecran();
    t.touches("C-d");
    ASSERT_TRUE(t.termineAuShell(0)) << t.ecran();
    EXPECT_EQ(lire(d / "part2.don"), DONNEES);
}

// Ctrl-C abandonne la ligne en train de se taper, non la session : rien de
// ce qu'elle disait n'est fait, l'invite revient.
TEST(BureauAuTerminal, CtrlCAbandonneLaLigne) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
#ifdef CANDIDATURES_TSAN
    GTEST_SKIP() << "sous ThreadSanitizer, les signaux sont retenus jusqu'à ses propres points d'arrêt : "
                    "l'interruption par readline n'y est pas celle d'un utilisateur";
#endif
    const fs::path d = dossierAvec();
    // Dans un bash qui tient les travaux : Ctrl-C va au seul programme.
    Terminal t(d, "bureau", "", true);
    ASSERT_TRUE(zolaALEcran(t)) << t.ecran();
    // Ctrl-C vide ce que le terminal n'a pas encore donné au programme : la
    // ligne est d'abord à l'écran, lue par readline.
    t.ecrireSansEntree("retirer tout");
    ASSERT_TRUE(t.attendre("Zola Émile> retirer tout")) << t.ecran();
    t.touches("C-c");
    ASSERT_TRUE(t.attendre("retirer tout^C\nZola Émile> ")) << t.ecran();
    t.taper("quitter");
    ASSERT_TRUE(t.termineAuShell(0)) << t.ecran();
    EXPECT_EQ(lire(d / "part2.don"), DONNEES);
}

// Au terminal, une ville et un département qui manquent à la ligne sont
// demandés (Tab complète) ; tapés sur la ligne et encore à personne, ils se
// confirment avec les plus proches, et non, rien n'est changé.
TEST(BureauAuTerminal, LesValeursManquantesDemandeesLesNouvellesConfirmees) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierAvec();
    Terminal t(d, "bureau");
    ASSERT_TRUE(zolaALEcran(t)) << t.ecran();
    // Demandées, avec la complétion.
    t.taper("ajouter");
    ASSERT_TRUE(t.attendre("ville : ")) << t.ecran();
    t.ecrireSansEntree("Ni");
    t.touches("Tab");
    ASSERT_TRUE(t.attendre("ville : Nice")) << t.ecran();
    t.taper("");
    ASSERT_TRUE(t.attendre("département : ")) << t.ecran();
    t.taper("Génie civil");
    ASSERT_TRUE(t.attendre("3 Zola Émile : choix 3 ajouté, Nice Génie civil")) << t.ecran();
    // Les valeurs actuelles proposées, à corriger : la ville du choix 1
    // (Lyon) devient Lyonnais, le département gardé tel quel.
    t.taper("modifier 1");
    ASSERT_TRUE(t.attendre("ville : Lyon")) << t.ecran();
    t.ecrireSansEntree("nais");
    t.taper("");
    ASSERT_TRUE(t.attendre("Garder « Lyonnais » (o/N) ")) << t.ecran();
    t.taper("o");
    ASSERT_TRUE(t.attendre("département : Droit")) << t.ecran();
    t.taper("");
    ASSERT_TRUE(t.attendre("devenu le choix 1, Lyonnais Droit, codes 7 7 (nouvelle ville : Lyonnais)")) << t.ecran();
    t.taper("notes");
    ASSERT_TRUE(t.attendre("maths : 12.50")) << t.ecran();
    t.touches("BSpace BSpace BSpace BSpace BSpace");
    t.taper("8");
    for (const char* matiere : {"français : 13.00", "anglais : 14.00", "spécialité : 15.25"}) {
        ASSERT_TRUE(t.attendre(matiere)) << t.ecran();
        t.taper("");
    }
    ASSERT_TRUE(t.attendre("3 Zola Émile : notes 8.00 13.00 14.00 15.25")) << t.ecran();
    // Rien de répondu : rien de changé.
    t.taper("codes 2");
    ASSERT_TRUE(t.attendre("premier code : 3")) << t.ecran();
    t.touches("C-u");
    t.taper("");
    ASSERT_TRUE(t.attendre("Rien n'est changé.")) << t.ecran();
    // Tapée sur la ligne, une ville nouvelle se confirme aussi : non, elle
    // est demandée à nouveau ; rien de répondu, rien de changé.
    t.taper("ajouter Caen Droit");
    ASSERT_TRUE(t.attendre("Garder « Caen » (o/N) ")) << t.ecran();
    t.taper("n");
    ASSERT_TRUE(t.attendre("Garder « Caen » (o/N) n\nville : ")) << t.ecran();
    t.taper("");
    ASSERT_TRUE(t.attendre("Rien n'est changé.\nZola Émile (choix 1)> ")) << t.ecran();
    t.taper("quitter");
    ASSERT_TRUE(t.termine(0)) << t.ecran();
    const std::string f = lire(d / "part2.don");
    EXPECT_NE(f.find("3\nZola\nÉmile\n8.00\t 13.00\t 14.00\t 15.25\n4\nLyonnais\nDroit\n7\n7\n"), std::string::npos)
        << f;
    EXPECT_NE(f.find("Nice\nGénie civil\n0\n0\n"), std::string::npos) << f;
    EXPECT_EQ(f.find("Caen"), std::string::npos) << f;
}

// Un collègue change l'étudiant à l'écran : à l'invite suivante, la session
// le dit et remontre sa fiche ; le changement qui suit se fait sur le
// fichier relu.
TEST(BureauAuTerminal, UnCollegueChangeLEtudiantALEcran) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierAvec();
    Terminal t(d, "bureau");
    ASSERT_TRUE(zolaALEcran(t)) << t.ecran();
    ASSERT_EQ(bureau(d, "3\nnotes 1 2 3 4\n").statut, 0);
    t.taper("");
    ASSERT_TRUE(t.attendre("part2.don a été changé par un autre : relu.")) << t.ecran();
    ASSERT_TRUE(t.attendre("maths 1.00   français 2.00   anglais 3.00   spécialité 4.00")) << t.ecran();
    t.taper("ajouter Caen Art");
    ASSERT_TRUE(t.attendre("Garder « Caen » (o/N) ")) << t.ecran();
    t.taper("o");
    ASSERT_TRUE(t.attendre("Garder « Art » (o/N) ")) << t.ecran();
    t.taper("o");
    ASSERT_TRUE(t.attendre("3 Zola Émile : choix 1 ajouté, Caen Art")) << t.ecran();
    t.taper("quitter");
    ASSERT_TRUE(t.termine(0)) << t.ecran();
    const std::string f = lire(d / "part2.don");
    EXPECT_NE(f.find("3\nZola\nÉmile\n1.00\t 2.00\t 3.00\t 4.00\n4\nCaen\nArt\n0\n0\n"), std::string::npos) << f;
}

}  // namespace

// --- Une journée au bureau, au terminal ---

namespace {

// Le fichier d'un bureau de 100 000 étudiants, celui que donne
// « generer --bureau 100000 » (la journée du README s'y passe).
fs::path dossierDuBureau() {
    const fs::path d = dossierNeuf();
    std::FILE* f = std::fopen((d / "part2.don").c_str(), "w");
    EXPECT_TRUE(genererFichierDuBureau(f, 100'000, 1, CHOIX_ORDINAIRES));
    EXPECT_EQ(std::fclose(f), 0);
    return d;
}

// La fiche d'un étudiant telle que le fichier la tient : de son en-tête
// (numéro, nom, prénom) à son dernier choix ; vide s'il n'y est pas.
std::string ficheDansLeFichier(const std::string& f, const std::string& entete) {
    const std::size_t debut = f.find("\n" + entete);
    if (debut == std::string::npos) return {};
    std::istringstream lignes(f.substr(debut + 1));
    std::string fiche, ligne;
    for (int i = 0; i < 4 && std::getline(lignes, ligne); ++i) fiche += ligne + "\n";
    std::getline(lignes, ligne);
    fiche += ligne + "\n";
    const int lignesDesChoix = 4 * std::stoi(ligne);
    for (int k = 0; k < lignesDesChoix && std::getline(lignes, ligne); ++k) fiche += ligne + "\n";
    return fiche;
}

// Ce qui est tapé, compté touche par touche (un caractère accentué, une
// touche ; Entrée, Tab, Ctrl-U, la flèche : une chacune).
struct ToucheParTouche {
    Terminal& t;
    int touches = 0;
    static int caracteres(const std::string& s) {
        return static_cast<int>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    }
    void ligne(const std::string& s) {
        t.taper(s);
        touches += caracteres(s) + 1;
    }
    void texte(const std::string& s) {
        t.ecrireSansEntree(s);
        touches += caracteres(s);
    }
    void touche(const std::string& nom) {
        t.touches(nom);
        ++touches;
    }
};

}  // namespace

// Au terminal, sur le fichier de « generer --bureau 100000 » : modifier
// garde les codes ; un ajout avec ses codes devient le choix courant, que
// « codes A B » atteint ; non à « Garder » redemande la valeur ; 14,5 se
// lit 14.5 et le programme le dit ; une note fausse est refusée à sa
// question ; un homonyme se confirme ; un nom inchangé n'est pas écrit. Le
// fichier est celui que donnent les mêmes changements dans un script.
TEST(BureauAuTerminal, UnChangementNeToucheQueCeQuIlNomme) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierDuBureau();
    const fs::path parScript = d / "script";
    fs::create_directories(parScript);
    fs::copy_file(d / "part2.don", parScript / "part2.don");
    {
        Terminal t(d, "bureau");
        ASSERT_TRUE(t.attendre("bureau> ")) << t.ecran();
        t.taper("35326");
        ASSERT_TRUE(t.attendre("Abac Yanis> ")) << t.ecran();
        t.taper("modifier 1 Limoges-Nord \"Arts plastiques\"");
        // (La ligne passe à la suivante au bout de 120 colonnes : son début,
        // puis la fiche.)
        ASSERT_TRUE(t.attendre("35326 Abac Yanis : choix 1 (Paris Arts plastiques, codes 15 8) devenu le choix 1"))
            << t.ecran();
        // La fiche remontrée, le choix changé marqué, et dit à l'invite.
        ASSERT_TRUE(t.attendre(" *  1  Limoges-Nord   Arts plastiques  15 8\n")) << t.ecran();
        ASSERT_TRUE(t.attendre("Abac Yanis (choix 1)> ")) << t.ecran();
        t.taper("ajouter Paris Droit 12 4");
        ASSERT_TRUE(t.attendre(", Paris Droit, codes 12 4")) << t.ecran();
        ASSERT_TRUE(t.attendre(" *  2  Paris          Droit            12 4\n")) << t.ecran();
        ASSERT_TRUE(t.attendre("Abac Yanis (choix 2)> ")) << t.ecran();
        t.taper("codes 3 5");
        ASSERT_TRUE(t.attendre("(Paris Droit) : 3 5")) << t.ecran();
        // Non à « Garder » : la ville est demandée à nouveau.
        t.taper("ajouter Zzville Droit");
        ASSERT_TRUE(t.attendre("Garder « Zzville » (o/N) ")) << t.ecran();
        t.taper("n");
        ASSERT_TRUE(t.attendre("Garder « Zzville » (o/N) n\nville : ")) << t.ecran();
        t.taper("Limoges-Nord");
        ASSERT_TRUE(t.attendre(", Limoges-Nord Droit, codes 0 0")) << t.ecran();
        // Une note fausse refusée à sa question ; la virgule lue comme le point.
        t.taper("notes 14,5 12 11");
        ASSERT_TRUE(t.attendre("14,5 lu 14.5\n")) << t.ecran();
        ASSERT_TRUE(t.attendre("spécialité : ")) << t.ecran();
        t.touches("C-u");
        t.taper("21");
        ASSERT_TRUE(t.attendre("note « 21 » : de 0 à 20")) << t.ecran();
        ASSERT_TRUE(attendreQue([&] { return fois(t.ecran(), "spécialité : ") == 2; }, 120)) << t.ecran();
        t.touches("C-u");
        t.taper("10");
        ASSERT_TRUE(t.attendre("35326 Abac Yanis : notes 14.50 12.00 11.00 10.00")) << t.ecran();
        // Un homonyme : montré, non d'abord, puis oui.
        t.taper("nouveau abac yanis 1 2 3 4");
        ASSERT_TRUE(t.attendre("Déjà dans le fichier :\n  n° 35326  Abac Yanis\nCréer quand même ? (o/N) "))
            << t.ecran();
        t.taper("");
        ASSERT_TRUE(t.attendre("Rien n'est changé.")) << t.ecran();
        t.taper("nouveau abac yanis 1 2 3 4");
        ASSERT_TRUE(attendreQue([&] { return fois(t.ecran(), "Créer quand même ? (o/N) ") == 2; }, 120)) << t.ecran();
        t.taper("o");
        ASSERT_TRUE(t.attendre("100001 abac yanis : ajouté au fichier")) << t.ecran();
        // Un nom inchangé : dit, et rien n'est écrit.
        t.taper("35326");
        ASSERT_TRUE(t.attendre("Abac Yanis> ")) << t.ecran();
        struct stat avant {};
        ASSERT_EQ(stat((d / "part2.don").c_str(), &avant), 0);
        // Un nom de 21 caractères refusé aussitôt, sa question reposée, la
        // limite dite ; puis le même nom qu'avant : rien n'est écrit.
        t.taper("nom Abcdefghijklmnopqrstu");
        // (La raison passe à la ligne au bout de 120 colonnes.)
        ASSERT_TRUE(t.attendre("le nom « Abcdefghijklmnopqrstu » dépasse 19 octets : un mot de 19 caractères"))
            << t.ecran();
        ASSERT_TRUE(t.attendre("\nnom : Abcdefghijklmnopqrstu")) << t.ecran();
        t.touches("C-u");
        t.taper("Abac");
        ASSERT_TRUE(
            t.attendre("Le prénom : 19 caractères au plus (une lettre accentuée en compte deux).\nprénom : Yanis"))
            << t.ecran();
        t.taper("");
        ASSERT_TRUE(t.attendre("35326 Abac Yanis : s'appelle déjà ainsi : rien ne change")) << t.ecran();
        struct stat apres {};
        ASSERT_EQ(stat((d / "part2.don").c_str(), &apres), 0);
        EXPECT_EQ(apres.st_ino, avant.st_ino);
        EXPECT_EQ(apres.st_mtim.tv_nsec, avant.st_mtim.tv_nsec);
        t.taper("quitter");
        ASSERT_TRUE(t.termine(0)) << t.ecran();
    }
    const Resultat r = bureau(parScript,
                              "35326\n"
                              "modifier 1 Limoges-Nord \"Arts plastiques\"\n"
                              "ajouter Paris Droit 12 4\n"
                              "codes 3 5\n"
                              "ajouter Limoges-Nord Droit\n"
                              "notes 14.5 12 11 10\n"
                              "nouveau abac yanis 1 2 3 4\n"
                              "35326\n"
                              "nom Abac Yanis\n");
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    const std::string f = lire(d / "part2.don");
    EXPECT_TRUE(f == lire(parScript / "part2.don")) << "le terminal et le script ne laissent pas le même fichier";
    const std::string abac = ficheDansLeFichier(f, "35326\nAbac\nYanis\n");
    EXPECT_NE(abac.find("14.50\t 12.00\t 11.00\t 10.00\n"), std::string::npos) << abac;
    EXPECT_NE(abac.find("Limoges-Nord\nArts plastiques\n15\n8\n"), std::string::npos) << abac;
    EXPECT_NE(abac.find("Paris\nDroit\n3\n5\n"), std::string::npos) << abac;
    EXPECT_NE(abac.find("Limoges-Nord\nDroit\n0\n0\n"), std::string::npos) << abac;
    EXPECT_NE(f.find("\n100001\nabac\nyanis\n"), std::string::npos);
}

// Cinq appels, comme une journée de bureau : trouver par numéro, par deux
// mots sans accents, parmi des homonymes ; ajouter avec une ville nouvelle
// confirmée, changer le choix 2 de deux choix d'un même département, poser
// des codes, corriger une note, supprimer après confirmation, annuler deux
// fois. Chaque changement est vu dans le fichier, et le tout tient en
// 120 touches au plus (le README montre les mêmes).
TEST(BureauAuTerminal, UneJourneeDeCinqAppels) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierDuBureau();
    const std::string avant = lire(d / "part2.don");
    Terminal t(d, "bureau");
    ToucheParTouche k{t};
    ASSERT_TRUE(t.attendre("part2.don : 100000 étudiants.")) << t.ecran();

    // 1. Par son numéro ; les codes de son choix 1.
    k.ligne("35326");
    ASSERT_TRUE(t.attendre("Abac Yanis> ")) << t.ecran();
    k.texte("co");
    k.touche("Tab");
    k.ligne("1 4 2");
    ASSERT_TRUE(t.attendre("35326 Abac Yanis : codes du choix 1 (Paris Arts plastiques) : 4 2")) << t.ecran();
    EXPECT_NE(ficheDansLeFichier(lire(d / "part2.don"), "35326\nAbac\nYanis\n").find("Paris\nArts plastiques\n4\n2\n"),
              std::string::npos);

    // 2. Deux mots sans accents ; un choix de plus, sa ville nouvelle confirmée.
    k.ligne("gey eve");
    ASSERT_TRUE(t.attendre("Géy Ève> ")) << t.ecran();
    k.texte("aj");
    k.touche("Tab");
    k.ligne("");
    ASSERT_TRUE(t.attendre("ville : ")) << t.ecran();
    k.ligne("Albi");
    ASSERT_TRUE(t.attendre("Garder « Albi » (o/N) ")) << t.ecran();
    k.ligne("o");
    ASSERT_TRUE(t.attendre("département : ")) << t.ecran();
    k.texte("Dr");
    k.touche("Tab");
    k.ligne("");
    ASSERT_TRUE(t.attendre("ajouté, Albi Droit, codes 0 0 (nouvelle ville : Albi)")) << t.ecran();
    EXPECT_NE(ficheDansLeFichier(lire(d / "part2.don"), "8870\nGéy\nÈve\n").find("Albi\nDroit\n0\n0\n"),
              std::string::npos);

    // 3. Parmi les homonymes, par sa position ; son choix 2, du même
    // département que le 1, change de département.
    k.ligne("martin noe");
    ASSERT_TRUE(t.attendre("Lequel ? (sa position, ou n° et son numéro)")) << t.ecran();
    const std::string liste = t.ecran();
    const std::size_t sien = liste.find("  n° 27984  Martin Noé");
    ASSERT_NE(sien, std::string::npos) << liste;
    const std::size_t debutDeLigne = liste.rfind('\n', sien) + 1;
    k.ligne(std::string(sansBlancs(liste.substr(debutDeLigne, sien - debutDeLigne))));
    ASSERT_TRUE(t.attendre("Martin Noé> ")) << t.ecran();
    k.texte("mo");
    k.touche("Tab");
    k.ligne("2");
    ASSERT_TRUE(t.attendre("ville : Lorient-Sud")) << t.ecran();
    k.ligne("");
    ASSERT_TRUE(t.attendre("département : Commerce")) << t.ecran();
    k.touche("C-u");
    k.texte("Dr");
    k.touche("Tab");
    k.ligne("");
    ASSERT_TRUE(
        t.attendre("27984 Martin Noé : choix 2 (Lorient-Sud Commerce, codes 77 2) devenu le choix 2, Lorient-Sud "
                   "Droit, codes 77 2"))
        << t.ecran();
    const std::string noe = ficheDansLeFichier(lire(d / "part2.don"), "27984\nMartin\nNoé\n");
    EXPECT_NE(noe.find("Nancy-Sud\nCommerce\n2\n9\nLorient-Sud\nDroit\n77\n2\n"), std::string::npos) << noe;

    // 4. Une note corrigée, les autres gardées telles qu'on les propose.
    const std::string mathieu = ficheDansLeFichier(avant, "47381\nAbberand-François\nMathéo\n");
    k.ligne("47381");
    ASSERT_TRUE(t.attendre("Abberand-François Mathéo> ")) << t.ecran();
    k.texte("not");
    k.touche("Tab");
    k.ligne("");
    ASSERT_TRUE(t.attendre("maths : ")) << t.ecran();
    k.touche("C-u");
    k.ligne("15.5");
    for (const char* matiere : {"français : ", "anglais : ", "spécialité : "}) {
        ASSERT_TRUE(t.attendre(matiere)) << t.ecran();
        k.ligne("");
    }
    ASSERT_TRUE(t.attendre("47381 Abberand-François Mathéo : notes 15.50")) << t.ecran();
    EXPECT_NE(ficheDansLeFichier(lire(d / "part2.don"), "47381\nAbberand-François\nMathéo\n").find("\n15.50\t "),
              std::string::npos);

    // 5. Un choix supprimé, confirmé ; puis annuler, deux fois (la flèche
    // du haut redonne la commande).
    k.ligne("89742");
    ASSERT_TRUE(t.attendre("Abberand-Ébrard Théo> ")) << t.ecran();
    k.texte("su");
    k.touche("Tab");
    k.ligne("2");
    ASSERT_TRUE(t.attendre("Supprimer ce choix ? (o/N) ")) << t.ecran();
    k.ligne("o");
    ASSERT_TRUE(t.attendre("89742 Abberand-Ébrard Théo : choix 2 supprimé")) << t.ecran();
    EXPECT_NE(ficheDansLeFichier(lire(d / "part2.don"), "89742\nAbberand-Ébrard\nThéo\n"),
              ficheDansLeFichier(avant, "89742\nAbberand-Ébrard\nThéo\n"));
    k.texte("an");
    k.touche("Tab");
    k.ligne("");
    ASSERT_TRUE(t.attendre("annulé : 89742 Abberand-Ébrard Théo : choix 2 supprimé")) << t.ecran();
    k.touche("Up");
    k.ligne("");
    ASSERT_TRUE(t.attendre("annulé : 47381 Abberand-François Mathéo : notes 15.50")) << t.ecran();
    const std::string apres = lire(d / "part2.don");
    EXPECT_EQ(ficheDansLeFichier(apres, "89742\nAbberand-Ébrard\nThéo\n"),
              ficheDansLeFichier(avant, "89742\nAbberand-Ébrard\nThéo\n"));
    EXPECT_EQ(ficheDansLeFichier(apres, "47381\nAbberand-François\nMathéo\n"), mathieu);
    EXPECT_LE(k.touches, 120);
    std::printf("la journée : %d touches\n", k.touches);
    t.taper("quitter");
    ASSERT_TRUE(t.termine(0)) << t.ecran();
}

// --- Plusieurs au même fichier, au terminal ---

// Deux sessions à la fois : chacune enregistre pendant que l'autre attend à
// son invite, et l'apprend à la ligne suivante ; les deux changements sont
// dans le fichier.
TEST(BureauAuTerminal, DeuxSessionsALaFois) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierAvec();
    Terminal a(d, "bureau"), b(d, "bureau");
    ASSERT_TRUE(zolaALEcran(a)) << a.ecran();
    ASSERT_TRUE(b.attendre("Tapez un nom, un numéro, ou aide")) << b.ecran();
    b.taper("6");
    ASSERT_TRUE(b.attendre("Martin Chloé> ")) << b.ecran();
    a.taper("notes 1 2 3 4");
    ASSERT_TRUE(a.attendre("3 Zola Émile : notes 1.00 2.00 3.00 4.00")) << a.ecran();
    b.taper("");
    ASSERT_TRUE(b.attendre("part2.don a été changé par un autre : relu.")) << b.ecran();
    b.taper("codes 1 8 9");
    ASSERT_TRUE(b.attendre("6 Martin Chloé : codes du choix 1 (Nice Droit) : 8 9")) << b.ecran();
    a.taper("");
    ASSERT_TRUE(a.attendre("part2.don a été changé par un autre : relu.")) << a.ecran();
    a.taper("quitter");
    b.taper("quitter");
    ASSERT_TRUE(a.termine(0)) << a.ecran();
    ASSERT_TRUE(b.termine(0)) << b.ecran();
    const std::string f = lire(d / "part2.don");
    EXPECT_NE(f.find("Zola\nÉmile\n1.00\t 2.00\t 3.00\t 4.00\n"), std::string::npos) << f;
    EXPECT_NE(f.find("Nice\nDroit\n8\n9\n"), std::string::npos) << f;
}

// Un collègue enregistre pendant qu'une suppression attend sa
// confirmation : le changement d'un autre étudiant la laisse se faire sur le
// fichier relu ; la suppression du même choix la fait refuser, en disant
// pourquoi, la fiche fraîche montrée.
TEST(BureauAuTerminal, UnCollegueEnregistrePendantLaConfirmation) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierAvec();
    Terminal t(d, "bureau");
    ASSERT_TRUE(zolaALEcran(t)) << t.ecran();
    t.taper("supprimer 2");
    ASSERT_TRUE(t.attendre("Supprimer ce choix ? (o/N) ")) << t.ecran();
    ASSERT_EQ(bureau(d, "6\nnotes 1 2 3 4\n").statut, 0);
    t.taper("o");
    ASSERT_TRUE(t.attendre("3 Zola Émile : choix 2 supprimé, Paris Génie civil")) << t.ecran();
    t.taper("supprimer 1");
    ASSERT_TRUE(t.attendre("  1  Lyon  Droit\nSupprimer ce choix ? (o/N) ")) << t.ecran();
    ASSERT_EQ(bureau(d, "3\nsupprimer 1\n").statut, 0);
    t.taper("o");
    ASSERT_TRUE(t.attendre("le choix n'est plus tel qu'il était\npart2.don a été changé par un autre : relu."))
        << t.ecran();
    ASSERT_TRUE(t.attendre("    1  Brest  Informatique  1 2\n\nZola Émile> ")) << t.ecran();
    t.taper("quitter");
    ASSERT_TRUE(t.termine(0)) << t.ecran();
    const std::string f = lire(d / "part2.don");
    EXPECT_NE(f.find("Zola\nÉmile\n12.50\t 13.00\t 14.00\t 15.25\n1\nBrest\nInformatique\n1\n2\n"), std::string::npos)
        << f;
    EXPECT_NE(f.find("Chloé\n1.00\t 2.00\t 3.00\t 4.00\n"), std::string::npos) << f;
}

// Qui ne peut écrire le fichier le sait dès le début ; une commande qui
// changerait quelque chose le lui redit sans rien demander.
TEST(BureauAuTerminal, QuiNePeutEcrireLeSaitDesLeDebut) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    if (!situations::root()) GTEST_SKIP() << "il faut être root pour lancer le programme sous un autre utilisateur";
    const fs::path d = dossierAvec();
    if (!situations::atteignablePar(situations::AUTRE, situations::AUTRE, {PROGRAMME, d}))
        GTEST_SKIP() << "l'utilisateur d'essai ne peut atteindre le programme ou " << d;
    ASSERT_EQ(chmod((d / "part2.don").c_str(), 0644), 0);
    const std::string autre = "setpriv --reuid=" + std::to_string(situations::AUTRE) +
                              " --regid=" + std::to_string(situations::AUTRE) + " --clear-groups";
    Terminal t(d, "bureau", autre);
    ASSERT_TRUE(t.attendre("Vous ne pouvez pas écrire part2.don : la session est en lecture seule.")) << t.ecran();
    t.taper("3");
    ASSERT_TRUE(t.attendre("Zola Émile> ")) << t.ecran();
    t.taper("ajouter");
    ASSERT_TRUE(t.attendre("La session est en lecture seule : rien ne peut être changé.\nZola Émile> ")) << t.ecran();
    t.taper("quitter");
    ASSERT_TRUE(t.termine(0)) << t.ecran();
    EXPECT_EQ(lire(d / "part2.don"), DONNEES);
}

// Une exécution du dialogue tient le fichier : le changement attend, dit qui
// le tient et depuis quand ; Ctrl-C l'abandonne (rien n'est écrit), la
// session continue, et une fois le fichier rendu le même changement se fait.
TEST(BureauAuTerminal, UnFichierTenuSAttendEtCtrlCAbandonne) {
#ifdef CANDIDATURES_TSAN
    GTEST_SKIP() << "sous ThreadSanitizer, les signaux sont retenus jusqu'à ses propres points d'arrêt : Ctrl-C n'y "
                    "arrive pas quand un utilisateur le tape";
#endif
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierAvec();
    Processus tenant = demarrer(d);
    ASSERT_TRUE(lireJusqua(tenant, "(2) Affichage Candidature\n"));
    Terminal t(d, "bureau", "", true);
    ASSERT_TRUE(zolaALEcran(t)) << t.ecran();
    t.taper("notes 1 2 3 4");
    ASSERT_TRUE(t.attendre("part2.don est tenu par une autre exécution (")) << t.ecran();
    ASSERT_TRUE(t.attendre(", depuis ")) << t.ecran();
    ASSERT_TRUE(t.attendre(").\nLe changement attend qu'il soit rendu (Ctrl-C l'abandonne).")) << t.ecran();
    t.touches("C-c");
    ASSERT_TRUE(t.attendre("Ctrl-C : rien n'est enregistré\nZola Émile> ")) << t.ecran();
    EXPECT_EQ(lire(d / "part2.don"), DONNEES);
    EXPECT_EQ(attendre(tenant, "3\n").statut, 0);
    t.taper("notes 1 2 3 4");
    ASSERT_TRUE(t.attendre("3 Zola Émile : notes 1.00 2.00 3.00 4.00")) << t.ecran();
    t.taper("quitter");
    ASSERT_TRUE(t.termineAuShell(0)) << t.ecran();
}

// Ctrl-Z, puis fg : l'invite et ce qui était tapé reviennent, la ligne se
// finit là où elle en était.
TEST(BureauAuTerminal, CtrlZPuisFgRemontreLInvite) {
#ifdef CANDIDATURES_TSAN
    GTEST_SKIP() << "sous ThreadSanitizer, les signaux sont retenus jusqu'à ses propres points d'arrêt : l'arrêt et "
                    "la reprise n'y sont pas ceux d'un utilisateur";
#endif
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    const fs::path d = dossierAvec();
    Terminal t(d, "bureau", "", true);
    ASSERT_TRUE(zolaALEcran(t)) << t.ecran();
    t.ecrireSansEntree("notes 1 2");
    ASSERT_TRUE(t.attendre("Zola Émile> notes 1 2")) << t.ecran();
    t.touches("C-z");
    ASSERT_TRUE(t.attendre("Stopped")) << t.ecran();
    t.taper("fg");
    ASSERT_TRUE(t.attendre("> fg\n")) << t.ecran();
    ASSERT_TRUE(attendreQue([&] { return fois(t.ecran(), "Zola Émile> notes 1 2") == 2; }, 60)) << t.ecran();
    t.taper(" 3 4");
    ASSERT_TRUE(t.attendre("3 Zola Émile : notes 1.00 2.00 3.00 4.00")) << t.ecran();
    t.taper("quitter");
    ASSERT_TRUE(t.termineAuShell(0)) << t.ecran();
}

// Le terminal se ferme pendant un enregistrement (strace fait durer sa
// synchronisation deux secondes) : l'enregistrement se finit, puis la
// session ; le fichier est entier, avec le changement, et rien n'est à côté.
TEST(BureauAuTerminal, LeTerminalFermePendantUnEnregistrement) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace absent";
    const fs::path d = dossierAvec();
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string sousStrace = "env ASAN_OPTIONS=" + std::string(asan ? asan : "") + (asan && *asan ? ":" : "") +
                                   "detect_leaks=0 strace -f -qq -o /dev/null -e trace=fsync "
                                   "-e inject=fsync:delay_enter=2000000";
    std::optional<Terminal> t(std::in_place, d, "bureau", sousStrace);
    if (!t->attendre("Tapez un nom, un numéro, ou aide")) GTEST_SKIP() << "strace n'a pas pu lancer le programme ici";
    t->taper("3");
    ASSERT_TRUE(t->attendre("Zola Émile> ")) << t->ecran();
    t->taper("notes 1 2 3 4");
    // Le fichier verrou n'est là que le temps de l'enregistrement.
    ASSERT_TRUE(attendreQue([&] { return fs::exists(d / "part2.don.verrou"); }, 60)) << t->ecran();
    t.reset();
    ASSERT_TRUE(attendreQue([&] { return !fs::exists(d / "part2.don.verrou"); }, 60));
    ASSERT_TRUE(
        attendreQue([&] { return situations::contient(lire(d / "part2.don"), "Zola\nÉmile\n1.00\t 2.00"); }, 60))
        << lire(d / "part2.don");
    EXPECT_EQ(executer(d, "3").statut, 0) << "le fichier se charge";
    EXPECT_EQ(contenuDuDossier(d), "part2.don\n");
}

// Deux étudiants qui portent le même numéro : tapé seul, il les liste comme
// des homonymes, et la position choisit.
TEST(BureauAuTerminal, UnNumeroPorteParDeuxSeListe) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    std::string donnees = DONNEES;
    donnees.replace(donnees.find("5\nÉluard"), 1, "4");
    const fs::path d = dossierAvec(donnees);
    Terminal t(d, "bureau");
    ASSERT_TRUE(t.attendre("Tapez un nom, un numéro, ou aide")) << t.ecran();
    t.taper("4");
    ASSERT_TRUE(
        t.attendre("2 étudiants :\n  1  n° 4  Dupont Léa   Lyon Lettres modernes\n  2  n° 4  Éluard Paul\n"
                   "Lequel ? (sa position, ou n° et son numéro) "))
        << t.ecran();
    t.taper("2");
    ASSERT_TRUE(t.attendre("Éluard Paul> ")) << t.ecran();
    t.taper("quitter");
    ASSERT_TRUE(t.termine(0)) << t.ecran();
}

// Deux étudiants pareils en tout (numéro, nom, prénom, notes, choix) : celui
// que la position choisit est celui que notes, ajouter, annuler et retirer
// changent, l'autre reste tel qu'il était.
TEST(BureauAuTerminal, DeJumeauxLeChoisiEstLeChange) {
    if (sansTmux()) GTEST_SKIP() << "tmux absent";
    const std::string jumeau = "4\nDupont\nLéa\n9.00\t 10.00\t 11.00\t 12.00\n1\nLyon\nLettres modernes\n5\n6\n";
    const std::string donnees = "3\n" + jumeau + jumeau + "3\nZola\nÉmile\n12.50\t 13.00\t 14.00\t 15.25\n0\n";
    const fs::path d = dossierAvec(donnees);
    // Les deux fiches de Dupont, dans l'ordre du fichier.
    const auto jumeaux = [&] {
        const std::string f = lire(d / "part2.don");
        const std::size_t premier = f.find("4\nDupont\n"), second = f.find("4\nDupont\n", premier + 1),
                          fin = f.find("3\nZola\n");
        return std::pair(f.substr(premier, second - premier), f.substr(second, fin - second));
    };
    Terminal t(d, "bureau");
    ASSERT_TRUE(t.attendre("Tapez un nom, un numéro, ou aide")) << t.ecran();
    t.taper("4");
    ASSERT_TRUE(t.attendre("Lequel ? (sa position, ou n° et son numéro) ")) << t.ecran();
    t.taper("2");
    ASSERT_TRUE(t.attendre("Dupont Léa> ")) << t.ecran();
    t.taper("notes 1 2 3 4");
    ASSERT_TRUE(t.attendre("4 Dupont Léa : notes 1.00 2.00 3.00 4.00")) << t.ecran();
    EXPECT_EQ(jumeaux().first, jumeau);
    EXPECT_EQ(jumeaux().second.substr(0, jumeaux().second.find("1\nLyon")),
              "4\nDupont\nLéa\n1.00\t 2.00\t 3.00\t 4.00\n");
    t.taper("ajouter Lyon Droit");
    ASSERT_TRUE(t.attendre("Garder « Droit » (o/N) ")) << t.ecran();
    t.taper("o");
    ASSERT_TRUE(t.attendre("4 Dupont Léa : choix 1 ajouté, Lyon Droit")) << t.ecran();
    EXPECT_EQ(jumeaux().first, jumeau);
    EXPECT_TRUE(situations::contient(jumeaux().second, "Lyon\nDroit\n")) << jumeaux().second;
    t.taper("annuler");
    ASSERT_TRUE(t.attendre("annulé : 4 Dupont Léa : choix 1 ajouté")) << t.ecran();
    EXPECT_EQ(jumeaux().first, jumeau);
    EXPECT_FALSE(situations::contient(jumeaux().second, "Droit")) << jumeaux().second;
    t.taper("retirer");
    ASSERT_TRUE(t.attendre("Retirer cet étudiant du fichier ? (o/N) ")) << t.ecran();
    t.taper("o");
    ASSERT_TRUE(t.attendre("4 Dupont Léa : retiré du fichier")) << t.ecran();
    t.taper("quitter");
    ASSERT_TRUE(t.termine(0)) << t.ecran();
    EXPECT_EQ(lire(d / "part2.don"), "2\n" + jumeau + "3\nZola\nÉmile\n12.50\t 13.00\t 14.00\t 15.25\n0\n");
}
