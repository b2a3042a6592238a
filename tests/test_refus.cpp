// SPDX-License-Identifier: GPL-3.0-or-later
// Un fichier de données qui ne suit pas le format est refusé avant toute
// question : un message qui nomme la ligne, le statut 255, et le fichier
// laissé tel quel, octet pour octet.
#include <gtest/gtest.h>

#include "execution.h"

namespace {

// Deux candidats ; chaque cas remplace une ligne (numérotée à partir de 1) ou
// ajoute une fin.
const std::vector<std::string> lignesValides = {
    "2", "1", "Dupont", "Jean", "12.50\t 13.00\t 14.00\t 15.00", "1", "Lyon", "Info", "1",
    "2", "2", "Martin", "Luc",  "10.00\t 11.00\t 12.00\t 13.00", "0",
};

// Rebuilds the 15-line valid file as one string with line `numero`, counted from 1, replaced by
// `ligne`. Zero matches no line, so avecLigne(0, "") returns the valid file unchanged; cases that
// only add an ending rely on this.
std::string avecLigne(std::size_t numero, const std::string& ligne) {
    std::string s;
    // The newline is added after the choice, so an empty replacement leaves an empty line instead
    // of removing one, and the lines below keep their numbers.
    for (std::size_t i = 0; i < lignesValides.size(); ++i) s += (i + 1 == numero ? ligne : lignesValides[i]) + "\n";
    return s;
}

// One malformed file and the refusal it must produce. `nom` becomes the end of the gtest test
// name, so it must be unique in the table and use only letters, digits or underscores.
struct Cas {
    const char* nom;
    // A std::string rather than a C string, because one case holds a NUL byte in the middle of a
    // line.
    std::string contenu;
    // Without its final newline, which the test adds when comparing.
    std::string message;
};

const std::string debut = "part2.don, ligne ";

std::vector<Cas> cas() {
    // Several values sit just past a limit. 4294967298 is 2^32 + 2, which would wrap to the
    // correct count of 2 if cut to 32 bits; 2147483648 is one above the largest signed 32-bit
    // integer. "Jérôme-Émmanuelle" has 17 characters but 20 bytes in UTF-8, since its three
    // accented letters take two each, so it shows that the limit of 19 counts bytes.
    return {
        {"FichierVide", "", debut + "1 : nombre de candidats attendu (entier positif ou nul), fin du fichier lue"},
        {"NombreEnLettres", avecLigne(1, "deux"),
         debut + "1 : nombre de candidats attendu (entier positif ou nul), « deux » lu"},
        {"NombreNegatif", avecLigne(1, "-1"),
         debut + "1 : nombre de candidats attendu (entier positif ou nul), « -1 » lu"},
        {"NombreAuDelaDe32Bits", avecLigne(1, "4294967298"),
         debut + "1 : nombre de candidats attendu (entier positif ou nul), « 4294967298 » lu"},
        {"MoinsDeCandidatsQueAnnonce", avecLigne(1, "3"),
         debut + "16 : numéro de candidat attendu (entier), fin du fichier lue"},
        {"NumeroAbsent", avecLigne(2, ""), debut + "2 : numéro de candidat attendu (entier), ligne vide lue"},
        {"NumeroAuDelaDe32Bits", avecLigne(2, "2147483648"),
         debut + "2 : numéro de candidat attendu (entier), « 2147483648 » lu"},
        {"NumeroSuiviDuNom", avecLigne(2, "1 Dupont"),
         debut + "2 : numéro de candidat attendu (entier), « 1 Dupont » lu"},
        {"NomAvecBlanc", avecLigne(3, "Du Pont"), debut + "3 : nom attendu (un mot de 1 à 19 octets), « Du Pont » lu"},
        {"NomVide", avecLigne(3, ""), debut + "3 : nom attendu (un mot de 1 à 19 octets), ligne vide lue"},
        {"NomDeVingtOctets", avecLigne(3, "Abcdefghijklmnopqrst"),
         debut + "3 : nom attendu (un mot de 1 à 19 octets), « Abcdefghijklmnopqrst » lu"},
        {"PrenomTropLongEnUtf8", avecLigne(4, "Jérôme-Émmanuelle"),
         debut + "4 : prénom attendu (19 octets au plus), « Jérôme-Émmanuelle » lu"},
        {"PrenomAvecOctetNul", avecLigne(4, std::string("Je\0an", 5)),
         debut + "4 : prénom attendu (19 octets au plus), « Je<NUL>an » lu"},
        {"PrenomFinissantParUnRetourChariot", avecLigne(4, "Jean\r\r"),
         debut + "4 : prénom attendu (19 octets au plus), « Jean<CR> » lu"},
        {"NoteAvecVirgule", avecLigne(5, "12,5\t 13.00\t 14.00\t 15.00"),
         debut + "5 : note attendue, « 12,5 » lu : le séparateur décimal est le point"},
        {"NoteAvecExposant", avecLigne(5, "12.50\t 1e1\t 14.00\t 15.00"), debut + "5 : note attendue, « 1e1 » lu"},
        {"NoteNan", avecLigne(5, "nan\t 13.00\t 14.00\t 15.00"), debut + "5 : note attendue, « nan » lu"},
        {"TroisNotes", avecLigne(5, "12.50\t 13.00\t 14.00"), debut + "5 : note attendue, fin de ligne lue"},
        {"CinqNotes", avecLigne(5, "12.50\t 13.00\t 14.00\t 15.00\t 16.00"),
         debut + "5 : fin de ligne après quatre notes attendue, « 16.00 » lu"},
        {"NombreDeChoixNegatif", avecLigne(6, "-1"),
         debut + "6 : nombre de choix attendu (entier positif ou nul), « -1 » lu"},
        {"VilleAvecBlanc", avecLigne(7, "Saint Malo"),
         debut + "7 : ville attendue (un mot de 1 à 19 octets), « Saint Malo » lu"},
        {"DepartementTropLong", avecLigne(8, "Sciences politiques!"),
         debut + "8 : département attendu (19 octets au plus), « Sciences politiques! » lu"},
        {"CodeEnLettres", avecLigne(9, "un"), debut + "9 : premier code attendu (entier), « un » lu"},
        {"SecondCodeAbsent", avecLigne(10, ""), debut + "10 : second code attendu (entier), ligne vide lue"},
        {"PlusDeChoixQueLeFichier", avecLigne(6, "2"), debut + "13 : premier code attendu (entier), « Luc » lu"},
        {"CandidatEnTrop", avecLigne(1, "1"), debut + "11 : fin du fichier attendue, « 2 » lu"},
        {"TexteApresLaFin", avecLigne(0, "") + "\n3\n", debut + "17 : fin du fichier attendue, « 3 » lu"},
        // Ce qui ne se voit pas est écrit en clair : l'utilisateur voit quoi corriger.
        {"NomSuiviDUnBlanc", avecLigne(3, "Dupont "),
         debut + "3 : nom attendu (un mot de 1 à 19 octets), « Dupont<espace> » lu"},
        {"NomPrecedeDUnBlanc", avecLigne(3, " Dupont"),
         debut + "3 : nom attendu (un mot de 1 à 19 octets), « <espace>Dupont » lu"},
        {"VilleAvecTabulation", avecLigne(7, "Lyon\t"),
         debut + "7 : ville attendue (un mot de 1 à 19 octets), « Lyon<tab> » lu"},
        {"NumeroAvecOctetDeCommande", avecLigne(2, "1\x1b"),
         debut + "2 : numéro de candidat attendu (entier), « 1<0x1B> » lu"},
        {"MarqueDOrdreAilleursQuEnTete",
         avecLigne(11,
                   "\xEF\xBB\xBF"
                   "2"),
         debut + "11 : numéro de candidat attendu (entier), « <BOM>2 » lu"},
        {"MarqueDOrdreEnTetePuisNombreFaux", "\xEF\xBB\xBF" + avecLigne(1, "deux"),
         debut + "1 : nombre de candidats attendu (entier positif ou nul), « deux » lu"},
        // Une ligne plus longue que toute ligne valide : refusée sans la lire
        // jusqu'au bout, où qu'elle soit, avec ou sans fin de ligne.
        {"LigneTropLongue", avecLigne(4, std::string(5000, 'x')), debut + "4 : ligne de plus de 4096 octets"},
        {"LigneTropLongueEnFin", avecLigne(0, "") + std::string(5000, ' '),
         debut + "16 : ligne de plus de 4096 octets"},
        {"LigneDeNotesTropLongue", avecLigne(5, "12.50\t 13.00\t 14.00\t 15.00" + std::string(5000, ' ')),
         debut + "5 : ligne de plus de 4096 octets"},
        {"LigneCoupeeDansLeMessage", avecLigne(3, std::string(50, 'x')),
         debut + "3 : nom attendu (un mot de 1 à 19 octets), « " + std::string(40, 'x') + "… » lu"},
    };
}

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Cas; failure
// reports then show the case name instead of a dump of the structure.
void PrintTo(const Cas& c, std::ostream* os) { *os << c.nom; }

class FichierRefuse : public testing::TestWithParam<Cas> {};

TEST_P(FichierRefuse, MessageEtStatut) {
    const Cas& c = GetParam();
    const fs::path d = dossierNeuf();
    ecrire(d / "part2.don", c.contenu);

    // These answers would make up a complete addition if the file were accepted, so a program that
    // wrongly went on would have input to work with and could alter the file.
    const Resultat r = executer(d, "1\n1\nDupont\nNice\nArt\n");

    // Equality on the whole output, not a search within it: a menu or question printed before or
    // after the message fails the case.
    EXPECT_EQ(r.sortie, c.message + "\n");
    EXPECT_EQ(r.statut, 255);
    EXPECT_EQ(lire(d / "part2.don"), c.contenu);
    // The listing also catches a temporary or lock file left beside the data.
    EXPECT_EQ(contenuDuDossier(d), "part2.don\n");
}

INSTANTIATE_TEST_SUITE_P(Formats, FichierRefuse, testing::ValuesIn(cas()),
                         [](const testing::TestParamInfo<Cas>& info) { return std::string(info.param.nom); });

// A leading byte order mark is the one deviation tolerated here: the file loads normally, and the
// mark disappears when the program saves.
TEST(MarqueDOrdre, AccepteeEnTeteEtOteeALaReecriture) {
    const fs::path d = dossierNeuf();
    const std::string fichier = avecLigne(0, "");
    ecrire(d / "part2.don", "\xEF\xBB\xBF" + fichier);

    // Answer 3 adds nothing, yet the file is still rewritten on the way out, which is what removes
    // the mark.
    const Resultat r = executer(d, "3\n");

    EXPECT_EQ(r.statut, 0) << r.sortie;
    // Apart from the three bytes of the mark, the file must come back identical, so lignesValides
    // has to stay in the exact form and order the program writes.
    EXPECT_EQ(lire(d / "part2.don"), fichier);
}

}  // namespace
