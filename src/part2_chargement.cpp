// Chargement du fichier de données. Le fichier est lu exactement s'il suit le
// format, et refusé sinon, avec la ligne fautive et ce qui y était attendu :
// un fichier mal lu serait réécrit faux à la fin de l'exécution.
#include <array>
#include <string>

#include "part2.h"
#include "part2_lignes.h"
#include "part2_nombres.h"

namespace {

// Les octets qui ne peuvent figurer dans un mot (nom, ville) : les blancs du C
// et le zéro, qui couperait le texte.
constexpr auto horsMot = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r', '\0'}) t[c] = true;
    return t;
}();

// Ce qui a été lu, tel qu'on peut l'afficher dans un message d'une ligne :
// ce qui ne se voit pas (un blanc en bord de texte, une tabulation, un
// octet de commande, une marque d'ordre des octets) est écrit en clair.
std::string citation(std::string_view lu) {
    if (lu.empty()) return "ligne vide lue";
    constexpr std::size_t MAX = 40;
    bool coupe = lu.size() > MAX;
    if (coupe) {
        std::size_t n = MAX;
        while (n > 0 && (static_cast<unsigned char>(lu[n]) & 0xC0) == 0x80) --n;
        lu = lu.substr(0, n);
    }
    const std::size_t premier = lu.find_first_not_of(' ');
    const std::size_t dernier = coupe ? lu.size() : lu.find_last_not_of(' ') + 1;
    std::string s = "« ";
    for (std::size_t i = 0; i < lu.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(lu[i]);
        if (lu.substr(i, 3) == "\xEF\xBB\xBF") {
            s += "<BOM>";
            i += 2;
        } else if (c == ' ' && (i < premier || i >= dernier)) {
            s += "<espace>";
        } else if (c == '\t') {
            s += "<tab>";
        } else if (c == '\r') {
            s += "<CR>";
        } else if (c == '\0') {
            s += "<NUL>";
        } else if (c < 0x20 || c == 0x7F) {
            static constexpr char chiffres[] = "0123456789ABCDEF";
            s += std::string("<0x") + chiffres[c >> 4] + chiffres[c & 15] + ">";
        } else {
            s += static_cast<char>(c);
        }
    }
    s += coupe ? "… » lu" : " » lu";
    return s;
}

struct Chargement {
    LecteurLignes r;
    std::string& refus;
};

bool refuser(Chargement& ch, const char* attendu, const std::string& lu) {
    ch.refus = std::string(NOM_FICHIER) + ", ligne " + std::to_string(ch.r.numero) + " : " +
               attendu + ", " + lu;
    return false;
}

bool erreurDeLecture(Chargement& ch) {
    ch.refus = std::string(NOM_FICHIER) + ", ligne " + std::to_string(ch.r.numero + 1) +
               " : erreur de lecture du fichier";
    return false;
}

bool ligneTropLongue(Chargement& ch) {
    ch.refus = std::string(NOM_FICHIER) + ", ligne " + std::to_string(ch.r.numero) + " : ligne de plus de " +
               std::to_string(LONGUEUR_MAX_LIGNE) + " octets";
    return false;
}

// La ligne suivante, ou le refus qui dit ce qu'elle aurait dû être.
bool ligneSuivante(Chargement& ch, std::string_view& ligne, const char* attendu) {
    if (lireLigne(ch.r, ligne)) return true;
    if (ch.r.tropLongue) return ligneTropLongue(ch);
    if (ch.r.erreur) return erreurDeLecture(ch);
    ++ch.r.numero;
    return refuser(ch, attendu, "fin du fichier lue");
}

bool ligneEntier(Chargement& ch, std::int32_t& v, const char* attendu, bool positif) {
    if (lireEntierSimple(ch.r, v, !positif)) return true;
    std::string_view ligne;
    if (!ligneSuivante(ch, ligne, attendu)) return false;
    if (!texteVersEntier(ligne, v) || (positif && v < 0)) return refuser(ch, attendu, citation(ligne));
    return true;
}

// La ligne des notes telle que le programme l'écrit (des blancs et des
// tabulations entre des notes sans signe), lue d'un seul passage ; false,
// sans rien consommer, pour toute autre forme.
bool lireNotesSimples(LecteurLignes& r, float* notes[4]) {
    const char* p = r.tampon.data() + r.debut;
    const char* fin = r.tampon.data() + r.fin;
    for (int i = 0; i < 4; ++i) {
        while (p < fin && (*p == ' ' || *p == '\t')) ++p;
        if (!(p = lireNoteSimple(p, fin, *notes[i]))) return false;
        if (*p != ' ' && *p != '\t' && !(i == 3 && *p == '\n')) return false;
    }
    while (p < fin && (*p == ' ' || *p == '\t')) ++p;
    if (p == fin || *p != '\n' || static_cast<std::size_t>(p - (r.tampon.data() + r.debut)) > LONGUEUR_MAX_LIGNE)
        return false;
    r.debut = static_cast<std::size_t>(p + 1 - r.tampon.data());
    ++r.numero;
    return true;
}

bool ligneNotes(Chargement& ch, float* notes[4]) {
    if (lireNotesSimples(ch.r, notes)) return true;
    constexpr const char* attendu = "quatre notes attendues";
    std::string_view ligne;
    if (!ligneSuivante(ch, ligne, attendu)) return false;
    std::string_view reste = ligne;
    for (int i = 0; i < 4; ++i) {
        while (!reste.empty() && estBlanc(reste.front())) reste.remove_prefix(1);
        std::size_t n = 0;
        while (n < reste.size() && !estBlanc(reste[n])) ++n;
        if (n == 0) return refuser(ch, "note attendue", "fin de ligne lue");
        const std::string_view note = reste.substr(0, n);
        if (!texteVersNote(note, *notes[i])) {
            // La faute la plus courante : une note écrite à la française.
            const bool virgule = note.find(',') != std::string_view::npos;
            return refuser(ch, "note attendue",
                           citation(note) + (virgule ? " : le séparateur décimal est le point" : ""));
        }
        reste.remove_prefix(n);
    }
    reste = sansBlancs(reste);
    if (!reste.empty()) return refuser(ch, "fin de ligne après quatre notes attendue", citation(reste));
    return true;
}

// Un mot seul sur sa ligne (nom, ville) : ni vide, ni blanc, 19 octets au plus.
bool ligneMot(Chargement& ch, char (&champ)[TAILLE_TEXTE], const char* attendu) {
    if (lireTexteSimple(ch.r, champ, true)) return true;
    std::string_view ligne;
    if (!ligneSuivante(ch, ligne, attendu)) return false;
    bool mot = !ligne.empty();
    for (char c : ligne) mot &= !horsMot[static_cast<unsigned char>(c)];
    if (!mot || !copierTexte(champ, ligne)) return refuser(ch, attendu, citation(ligne));
    return true;
}

// Le reste d'une ligne (prénom, département) : blancs permis, 19 octets au
// plus. Ni zéro, qui couperait le texte, ni retour chariot : à la fin d'un
// texte, réécrit puis relu, il passerait pour une fin de ligne Windows, et
// le texte changerait.
bool ligneTexte(Chargement& ch, char (&champ)[TAILLE_TEXTE], const char* attendu) {
    if (lireTexteSimple(ch.r, champ, false)) return true;
    std::string_view ligne;
    if (!ligneSuivante(ch, ligne, attendu)) return false;
    constexpr std::string_view interdits("\0\r", 2);
    if (ligne.find_first_of(interdits) != std::string_view::npos || !copierTexte(champ, ligne))
        return refuser(ch, attendu, citation(ligne));
    return true;
}

bool lireC(Chargement& ch, Choix& c) {
    return ligneMot(ch, c.ville, "ville attendue (un mot de 1 à 19 octets)") &&
           ligneTexte(ch, c.departement, "département attendu (19 octets au plus)") &&
           ligneEntier(ch, c.code1, "premier code attendu (entier)", false) &&
           ligneEntier(ch, c.code2, "second code attendu (entier)", false);
}

// Les choix sont lus dans l'ordre du fichier puis triés par département :
// l'ordre que donneraient des InsertC successifs, sans en avoir le coût.
bool lireCandidat(Chargement& ch, Candidat& c) {
    float* notes[4] = {&c.moyMaths, &c.moyFrancais, &c.moyAnglais, &c.moySpecialite};
    c.choix = nullptr;
    if (!ligneEntier(ch, c.numero, "numéro de candidat attendu (entier)", false) ||
        !ligneMot(ch, c.nom, "nom attendu (un mot de 1 à 19 octets)") ||
        !ligneTexte(ch, c.prenom, "prénom attendu (19 octets au plus)") || !ligneNotes(ch, notes) ||
        !ligneEntier(ch, c.nbChoix, "nombre de choix attendu (entier positif ou nul)", true))
        return false;
    ListeChoix* queue = &c.choix;
    for (std::int32_t i = 0; i < c.nbChoix; ++i) {
        // Refusé, le candidat est rendu avec ce qui est déjà dans sa chaîne.
        Choix x;
        if (!lireC(ch, x)) return false;
        *queue = InsertTC(nullptr, x);
        queue = &(*queue)->suivant;
    }
    c.choix = trierChoix(c.choix, static_cast<std::size_t>(c.nbChoix));
    return true;
}

bool lireFichier(Chargement& ch, std::int32_t& nb, ListeCandidat& lus) {
    if (!ligneEntier(ch, nb, "nombre de candidats attendu (entier positif ou nul)", true))
        return false;
    // Le maillon d'un candidat est alloué avant ses choix, qui le suivent
    // ainsi en mémoire : qui parcourt la chaîne triée trouve un candidat et
    // ses choix au même endroit.
    ListeCandidat* queue = &lus;
    for (std::int32_t i = 0; i < nb; ++i) {
        *queue = InsertT(nullptr, Candidat{});
        if (!lireCandidat(ch, (*queue)->candidat)) return false;
        queue = &(*queue)->suivant;
    }
    std::string_view ligne;
    while (lireLigne(ch.r, ligne))
        if (!sansBlancs(ligne).empty()) return refuser(ch, "fin du fichier attendue", citation(ligne));
    if (ch.r.tropLongue) return ligneTropLongue(ch);
    return ch.r.erreur ? erreurDeLecture(ch) : true;
}

}  // namespace

ListeCandidat Chargementlistecandidat(std::FILE* flux, ListeCandidat l, int& nbCandidats,
                                      std::string& refus) {
    refus.clear();
    Chargement ch{lecteurSur(flux), refus};
    sauterMarqueDOrdre(ch.r);
    std::int32_t nb = 0;
    ListeCandidat lus = nullptr;
    bool lu = lireFichier(ch, nb, lus);
    std::fclose(flux);
    if (!lu) {
        libererCandidats(lus);
        return l;
    }
    nbCandidats = nb;
    return fusionnerCandidats(l, trierCandidats(lus, static_cast<std::size_t>(nb)));
}
