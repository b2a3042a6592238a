// SPDX-License-Identifier: GPL-3.0-or-later
// Le bureau au terminal : les mêmes commandes, une invite, la fiche de
// l'étudiant courant montrée après chaque choix et chaque changement, les
// suppressions confirmées, un nom tapé seul cherché, une ligne refusée dite
// sans finir la session.
#include <fcntl.h>
#include <unistd.h>

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "bureau/bureau.h"
#include "bureau/commandes_du_bureau.h"
#include "bureau/messages.h"
#include "bureau/valeurs.h"
#include "commun/descripteur.h"
#include "commun/fichier_nomme.h"
#include "commun/messages.h"
#include "commun/pliage.h"
#include "commun/textes.h"
#include "ecran/clavier.h"
#include "ecran/pagination.h"
#include "ecran/terminal.h"
#include "lignes/nombres.h"
#include "population/lecture_seule.h"
#include "sortie/sortie.h"

namespace {

// t suivi de blancs jusqu'à largeur colonnes.
std::string aLargeur(const std::string& t, std::size_t largeur) {
    const std::size_t l = largeurAffichee(t);
    return t + std::string(largeur > l ? largeur - l : 0, ' ');
}

// La fiche d'un étudiant : son numéro, son nom, ses notes, puis ses choix
// numérotés dans l'ordre du fichier, les colonnes alignées, le choix
// courant (à la place marquee) marqué d'une étoile.
std::string carte(const Candidat& c, std::optional<std::int32_t> marquee) {
    std::string t = "\n  n° " + std::to_string(c.numero) + "   " + c.nom + " " + c.prenom + "\n";
    t += "  maths " + noteEnTexte(c.moyMaths) + "   français " + noteEnTexte(c.moyFrancais) + "   anglais " +
         noteEnTexte(c.moyAnglais) + "   spécialité " + noteEnTexte(c.moySpecialite) + "\n";
    if (!c.choix) return t + "  aucun choix\n\n";
    std::size_t villes = largeurAffichee("ville"), departements = largeurAffichee("département");
    for (ListeChoix l = c.choix; l; l = l->suivant) {
        villes = std::max(villes, largeurAffichee(l->choix.ville));
        departements = std::max(departements, largeurAffichee(l->choix.departement));
    }
    t += "       " + aLargeur("ville", villes) + "  " + aLargeur("département", departements) + "  codes\n";
    int k = 1;
    for (ListeChoix l = c.choix; l; l = l->suivant, ++k) {
        const std::string place = std::to_string(k);
        t += std::string(marquee == k ? " *" : "  ") + std::string(place.size() < 3 ? 3 - place.size() : 0, ' ') +
             place + "  " + aLargeur(l->choix.ville, villes) + "  " + aLargeur(l->choix.departement, departements) +
             "  " + std::to_string(l->choix.code1) + " " + std::to_string(l->choix.code2) + "\n";
    }
    return t + "\n";
}

// Un long affichage passe par le pager ; ce qui tient dans l'écran
// s'affiche simplement.
void montrerPagine(const std::string& texte) {
    SortiePaginee sortie;
    (void)std::fputs(texte.c_str(), sortie.flux());
    sortie.fermer([](const std::string& court) { dire(court); });
}

void montrerLeCourant(const Session& s) {
    if (const MaillonCandidat* m = leCourantDansLaVue(s)) dire(carte(m->candidat, placeDuChoixCourant(s)));
}

// Les tables de la complétion refaites sur la vue relue ou réécrite (elle
// peut commencer au même maillon que l'ancienne, dont les maillons resservent).
void completerAvecLaVue(const Session& s) {
    completerAvec(nullptr, {}, nullptr);
    completerAvec(s.vue.candidats, parties(s.vue), nullptr);
}

// Une ligne tapée, sans sa fin ; false à la fin de l'entrée (Ctrl-D).
bool lireUneLigneTapee(std::string& ligne) {
    char* octets = nullptr;
    std::size_t taille = 0;
    const ssize_t n = getline(&octets, &taille, clavier());
    if (n < 0) {
        std::free(octets);
        return false;
    }
    ligne.assign(octets, static_cast<std::size_t>(n));
    std::free(octets);
    if (!ligne.empty() && ligne.back() == '\n') ligne.pop_back();
    return true;
}

// L'invite dit l'étudiant courant, et son choix courant s'il en a un : ce
// que codes, modifier et supprimer sans place toucheront.
std::string invite(const Session& s) {
    if (!s.courant) return "bureau> ";
    const std::optional<std::int32_t> place = placeDuChoixCourant(s);
    return s.courant->nom + " " + s.courant->prenom + (place ? " (choix " + std::to_string(*place) + ")" : "") + "> ";
}

// Plusieurs étudiants trouvés par leur nom : une liste numérotée, d'où la
// position ou le numéro choisit.
void choisirParmi(Session& s, const std::vector<MaillonCandidat*>& trouves) {
    std::size_t numeros = 0, noms = 0;
    for (const MaillonCandidat* m : trouves) {
        numeros = std::max(numeros, std::to_string(m->candidat.numero).size());
        noms = std::max(noms, largeurAffichee(std::string(m->candidat.nom) + " " + m->candidat.prenom));
    }
    const std::size_t positions = std::to_string(trouves.size()).size();
    std::string liste = std::to_string(trouves.size()) + " étudiants :\n";
    for (std::size_t i = 0; i < trouves.size(); ++i) {
        const Candidat& c = trouves[i]->candidat;
        const std::string position = std::to_string(i + 1), numero = std::to_string(c.numero);
        liste += "  " + std::string(positions - position.size(), ' ') + position + "  n° " + numero +
                 std::string(numeros - numero.size(), ' ') + "  " + aLargeur(std::string(c.nom) + " " + c.prenom, noms);
        if (c.choix) liste += std::string("  ") + c.choix->choix.ville + " " + c.choix->choix.departement;
        while (liste.back() == ' ') liste.pop_back();
        liste += "\n";
    }
    montrerPagine(liste);
    dire("Lequel ? (sa position, ou n° et son numéro) ");
    std::string reponse;
    if (!lireUneLigneTapee(reponse)) return;
    const std::string_view r = sansBlancs(reponse);
    std::int32_t n = 0;
    const bool parNumero = r.rfind("n°", 0) == 0;
    if (!texteVersEntier(parNumero ? r.substr(std::string_view("n°").size()) : r, n)) return dire("Aucun choisi.\n");
    for (std::size_t i = 0; i < trouves.size(); ++i)
        if ((parNumero && trouves[i]->candidat.numero == n) || (!parNumero && static_cast<std::size_t>(n) == i + 1)) {
            choisir(s, trouves[i]);
            return montrerLeCourant(s);
        }
    dire("Aucun choisi.\n");
}

// Un nom tapé seul : l'étudiant, une liste à choisir, ou les noms proches.
void chercherLeNom(Session& s, const std::vector<std::string>& mots) {
    const std::vector<MaillonCandidat*> trouves = candidatsQuiContiennent(s.vue, mots);
    if (trouves.size() == 1) {
        choisir(s, trouves[0]);
        return montrerLeCourant(s);
    }
    if (!trouves.empty()) return choisirParmi(s, trouves);
    std::string proches;
    for (const std::string& n : nomsProches(mots.front())) proches += (proches.empty() ? "" : ", ") + n;
    dire("Personne ne s'appelle ainsi." + (proches.empty() ? std::string() : " Noms proches : " + proches + ".") +
         " (aide : les commandes)\n");
}

// Un numéro tapé seul : l'étudiant qui le porte, montré ; plusieurs, la
// liste, comme pour des homonymes. false : ce n'est pas un numéro, ou
// personne ne le porte (la commande le dit).
bool choisiParSonNumero(Session& s, const std::vector<std::string>& mots) {
    std::int32_t numero = 0;
    if (mots.size() != 1 || !queDesChiffres(mots[0]) || !texteVersEntier(mots[0], numero)) return false;
    const std::vector<MaillonCandidat*> trouves = candidatsDeNumero(s, numero);
    if (trouves.empty()) return false;
    if (trouves.size() > 1) return choisirParmi(s, trouves), true;
    choisirParmiSonNumero(s, trouves.front(), trouves);
    montrerLeCourant(s);
    return true;
}

// Une commande qui ôte quelque chose se confirme, la chose montrée.
bool confirmee(const Session& s, const std::vector<std::string>& mots) {
    if (mots[0] != "supprimer" && mots[0] != "retirer") return true;
    if (mots[0] == "retirer") montrerLeCourant(s);
    if (mots[0] == "supprimer" && mots.size() == 1 && s.choixCourant)
        dire(std::string("  ") + s.choixCourant->ville + "  " + s.choixCourant->departement + " (le choix courant)\n");
    if (mots[0] == "supprimer" && mots.size() == 2 && s.courant)
        if (const auto i = leCourantTelQuIlEst(s)) {
            std::int32_t k = 0;
            if (texteVersEntier(mots[1], k) && k >= 1 && static_cast<std::size_t>(k) <= i->choix.size())
                dire("  " + mots[1] + "  " + i->choix[static_cast<std::size_t>(k) - 1].ville + "  " +
                     i->choix[static_cast<std::size_t>(k) - 1].departement + "\n");
        }
    dire(mots[0] == "retirer" ? "Retirer cet étudiant du fichier ? (o/N) " : "Supprimer ce choix ? (o/N) ");
    if (lireOuiNon(clavier())) return true;
    dire("Rien n'est changé.\n");
    return false;
}

// Un nouvel étudiant au nom et au prénom d'un autre (sans casse ni
// accents) : ceux-là montrés, et la création confirmée.
bool homonymeConfirme(const Session& s, const std::vector<std::string>& mots) {
    if (mots[0] != "nouveau" || mots.size() < 3) return true;
    const std::string nom = plier(mots[1]), prenom = plier(mots[2]);
    std::string memes;
    for (ListeCandidat l = s.vue.candidats; l; l = l->suivant)
        if (plier(l->candidat.nom) == nom && plier(l->candidat.prenom) == prenom)
            memes +=
                "  n° " + std::to_string(l->candidat.numero) + "  " + l->candidat.nom + " " + l->candidat.prenom + "\n";
    if (memes.empty()) return true;
    dire("Déjà dans le fichier :\n" + memes + "Créer quand même ? (o/N) ");
    if (lireOuiNon(clavier())) return true;
    dire("Rien n'est changé.\n");
    return false;
}

// Avant chaque invite, le fichier changé par un collègue est relu, et la
// session le dit ; la fiche de l'étudiant courant revient s'il a changé.
bool suivreAvantLInvite(Session& s) {
    const std::optional<Instantane> avant = leCourantTelQuIlEst(s);
    s.relu = false;
    if (suivreLeFichier(s) != 0) return false;
    if (!s.relu) return true;
    dire(message::bureau::relu());
    const std::optional<Instantane> apres = leCourantTelQuIlEst(s);
    if (avant && !apres) {
        dire("L'étudiant " + s.courant->nom + " " + s.courant->prenom + " n'y est plus tel qu'il était.\n");
        s.courant.reset();
    } else if (avant && apres && !pareil(*avant, *apres)) {
        montrerLeCourant(s);
    }
    completerAvecLaVue(s);
    return true;
}

// Ce qu'une réponse doit être, vérifié dès qu'elle est tapée : false, la
// raison dite, et la question revient. La réponse peut en être récrite.
using Controle = bool (*)(std::string& reponse, std::string& raison);

// Une note : au terminal, la virgule décimale se lit comme le point, et le
// programme le dit (« 14,5 lu 14.5 ») ; de 0 à 20, deux décimales au plus.
bool uneNote(std::string& reponse, std::string& raison) {
    if (const std::size_t virgule = reponse.find(','); virgule != std::string::npos) {
        const std::string lue = std::string(reponse).replace(virgule, 1, ".");
        dire(reponse + " lu " + lue + "\n");
        reponse = lue;
    }
    float note = 0;
    return lireNoteDeFiche(reponse, note, raison);
}

// Un nom (un seul mot) ou un prénom : la limite du fichier, dite dans la
// question, vérifiée dès qu'il est tapé.
constexpr const char* LIMITE_DU_NOM = "un mot de 19 caractères au plus (une lettre accentuée en compte deux)";
constexpr const char* LIMITE_DU_PRENOM = "19 caractères au plus (une lettre accentuée en compte deux)";

bool unNom(std::string& reponse, std::string& raison) {
    char champ[TAILLE_TEXTE];
    if (lireMotDeFiche(reponse, champ, "le nom", raison)) return true;
    raison += std::string(" : ") + LIMITE_DU_NOM;
    return false;
}

bool unPrenom(std::string& reponse, std::string& raison) {
    char champ[TAILLE_TEXTE];
    if (lireTexteDeFiche(reponse, champ, "le prénom", raison)) return true;
    raison += std::string(" : ") + LIMITE_DU_PRENOM;
    return false;
}

// La limite d'un nom dite avant sa question, quand il manque à la ligne.
bool direLaLimite(const std::vector<std::string>& mots, std::size_t i, const char* quoi, const char* limite) {
    if (mots.size() <= i) dire(std::string(quoi) + " : " + limite + ".\n");
    return true;
}

bool unCode(std::string& reponse, std::string& raison) {
    std::int32_t code = 0;
    return lireEntierDeFiche(reponse, code, "le code", raison);
}

// La réponse à une question, posée jusqu'à ce qu'elle vaille : la valeur
// actuelle proposée, la complétion de la question q, une ville ou un
// département nouveaux confirmés (non : la question revient), la
// vérification faite. false : la personne n'a rien répondu (Entrée, Ctrl-C,
// Ctrl-D).
bool demander(std::string& reponse, const std::string& question, Question q, const std::string& actuelle,
              Controle verifier) {
    for (;;) {
        dire(question);
        poserLaQuestion(q);
        proposerALaProchaineLigne(actuelle);
        std::string tapee;
        const bool lue = lireUneLigneTapee(tapee);
        poserLaQuestion(Question::Nom);
        std::string_view r = sansBlancs(tapee);
        if (r.size() >= 2 && r.front() == '"' && r.back() == '"') r = r.substr(1, r.size() - 2);
        if (!lue || r.empty()) return false;
        std::string valeur(r), raison;
        if (verifier && !verifier(valeur, raison)) {
            dire(raison + "\n");
            continue;
        }
        if ((q == Question::Ville || q == Question::Departement) && !nouveauteConfirmee(q, valeur)) continue;
        reponse = std::move(valeur);
        return true;
    }
}

// mots[i], s'il manque à la ligne, demandé (voir demander).
bool siManque(std::vector<std::string>& mots, std::size_t i, const std::string& question, Question q = Question::Autre,
              const std::string& actuelle = {}, Controle verifier = nullptr) {
    if (mots.size() > i) return true;
    std::string reponse;
    if (!demander(reponse, question, q, actuelle, verifier)) return false;
    mots.push_back(std::move(reponse));
    return true;
}

// mots[i], tapé sur la ligne : vérifié ; refusé, la raison dite, il est
// demandé à nouveau (la valeur tapée proposée).
bool siFaux(std::vector<std::string>& mots, std::size_t i, const std::string& question, Controle verifier) {
    std::string raison;
    if (i >= mots.size() || verifier(mots[i], raison)) return true;
    dire(raison + "\n");
    return demander(mots[i], question, Question::Autre, mots[i], verifier);
}

// Une ville ou un département tapés sur la ligne que le fichier n'a pas
// encore : confirmés ; non, la question revient.
bool lieuConfirme(std::vector<std::string>& mots, std::size_t i, Question q) {
    if (nouveauteConfirmee(q, mots[i])) return true;
    return demander(mots[i], q == Question::Ville ? "ville : " : "département : ", q, {}, nullptr);
}

// La ville, puis le département, de mots[i] et mots[i + 1].
bool siManquentLesLieux(std::vector<std::string>& mots, std::size_t i, const Choix* actuel = nullptr) {
    return siManque(mots, i, "ville : ", Question::Ville, actuel ? actuel->ville : "") &&
           siManque(mots, i + 1, "département : ", Question::Departement, actuel ? actuel->departement : "");
}

bool siManquentLesNotes(std::vector<std::string>& mots, std::size_t i, const Candidat* actuel) {
    const char* matieres[] = {"maths : ", "français : ", "anglais : ", "spécialité : "};
    const float notes[] = {actuel ? actuel->moyMaths : 0, actuel ? actuel->moyFrancais : 0,
                           actuel ? actuel->moyAnglais : 0, actuel ? actuel->moySpecialite : 0};
    for (std::size_t k = 0; k < 4; ++k)
        if (!siFaux(mots, i + k, matieres[k], uneNote) ||
            !siManque(mots, i + k, matieres[k], Question::Autre, actuel ? noteEnTexte(notes[k]) : "", uneNote))
            return false;
    return true;
}

// Le choix que désigne mots[1] chez l'étudiant i, s'il y en a un.
const Choix* choixDesigne(const std::optional<Instantane>& i, const std::vector<std::string>& mots) {
    std::int32_t k = 0;
    if (!i || mots.size() < 2 || !texteVersEntier(mots[1], k) || k < 1 || static_cast<std::size_t>(k) > i->choix.size())
        return nullptr;
    return &i->choix[static_cast<std::size_t>(k) - 1];
}

// Au terminal, ce qui manque à la ligne d'une commande est demandé (la
// valeur actuelle proposée, à corriger) ; une ville ou un département tapés
// sur la ligne que le fichier n'a pas encore sont confirmés. false : la
// commande n'a pas lieu.
bool completerLaCommande(const Session& s, std::vector<std::string>& mots) {
    const std::string c = mots[0];                      // une copie : mots grandit
    if (surLeCourant(mots) && !s.courant) return true;  // refusée ensuite, sans rien demander
    const std::optional<Instantane> i = leCourantTelQuIlEst(s);
    const std::string choixK = "quel choix ? (1 à " + std::to_string(i ? i->choix.size() : 0) + ") ";
    const std::size_t tapes = mots.size();
    bool fait = true;
    // Sans place, sur le choix courant : « modifier VILLE DÉPARTEMENT »,
    // « codes A B », « supprimer ».
    const bool surLeChoixCourant =
        s.choixCourant.has_value() && ((c == "modifier" && tapes == 3 && !queDesChiffres(mots[1])) ||
                                       (c == "codes" && tapes == 3) || (c == "supprimer" && tapes == 1));
    if (c == "ajouter" || c == "liste") {
        fait = siManquentLesLieux(mots, 1);
    } else if (surLeChoixCourant) {
        fait = true;
    } else if (c == "modifier") {
        fait = siManque(mots, 1, choixK) && siManquentLesLieux(mots, 2, choixDesigne(i, mots));
    } else if (c == "supprimer") {
        fait = siManque(mots, 1, choixK);
    } else if (c == "codes") {
        const Choix* k = nullptr;
        fait = siManque(mots, 1, choixK) && ((k = choixDesigne(i, mots)), true) &&
               siFaux(mots, 2, "premier code : ", unCode) && siFaux(mots, 3, "second code : ", unCode) &&
               siManque(mots, 2, "premier code : ", Question::Autre, k ? std::to_string(k->code1) : "", unCode) &&
               siManque(mots, 3, "second code : ", Question::Autre, k ? std::to_string(k->code2) : "", unCode);
    } else if (c == "nom") {
        fait = siFaux(mots, 1, "nom : ", unNom) && direLaLimite(mots, 1, "Le nom", LIMITE_DU_NOM) &&
               siManque(mots, 1, "nom : ", Question::Nom, i ? i->fiche.nom : "", unNom) &&
               siFaux(mots, 2, "prénom : ", unPrenom) && direLaLimite(mots, 2, "Le prénom", LIMITE_DU_PRENOM) &&
               siManque(mots, 2, "prénom : ", Question::Autre, i ? i->fiche.prenom : "", unPrenom);
    } else if (c == "notes") {
        fait = siManquentLesNotes(mots, 1, i ? &i->fiche : nullptr);
    } else if (c == "nouveau") {
        fait = siFaux(mots, 1, "nom : ", unNom) && direLaLimite(mots, 1, "Le nom", LIMITE_DU_NOM) &&
               siManque(mots, 1, "nom : ", Question::Nom, {}, unNom) && siFaux(mots, 2, "prénom : ", unPrenom) &&
               direLaLimite(mots, 2, "Le prénom", LIMITE_DU_PRENOM) &&
               siManque(mots, 2, "prénom : ", Question::Autre, {}, unPrenom) && siManquentLesNotes(mots, 3, nullptr);
    } else if (c == "trouver") {
        fait = siManque(mots, 1, "nom : ", Question::Nom);
    }
    if (!fait) return dire("Rien n'est changé.\n"), false;
    // Les lieux tapés sur la ligne même, non demandés.
    const std::size_t lieux = c == "ajouter" ? 1 : c == "modifier" ? (surLeChoixCourant ? 1 : 2) : 0;
    if (lieux && tapes >= lieux + 2 && (c != "modifier" || tapes == lieux + 2) &&
        !(lieuConfirme(mots, lieux, Question::Ville) && lieuConfirme(mots, lieux + 1, Question::Departement)))
        return dire("Rien n'est changé.\n"), false;
    return true;
}

// La vue lue par un autre fil pendant que la première ligne se tape :
// l'invite vient sans attendre la lecture d'un gros fichier.
class VueEnChargement {
   public:
    explicit VueEnChargement(Session& s) : s_(s), fil_([this] { lire(); }) {}
    // La vue prête, attendue s'il le faut : 0, ou le statut de sortie (dit
    // une fois, sur la sortie d'erreur).
    int attendre() {
        if (!prete_) {
            fil_.join();
            prete_ = true;
            statut_ = signalerLaLecture(issue_);
            if (statut_ == 0) {
                s_.etat = etat_;
                completerAvecLaVue(s_);
            }
        }
        return statut_;
    }
    bool prete() const { return prete_; }

   private:
    // Les signaux vont au fil du dialogue, qui sait les traiter.
    void lire() {
        sigset_t tous;
        sigfillset(&tous);
        pthread_sigmask(SIG_BLOCK, &tous, nullptr);
        issue_ = lireSansReserver(s_.vue, nullptr, &etat_);
    }
    Session& s_;
    Issue issue_{IssueDuFichier::Illisible, {}};
    struct stat etat_ {};
    int statut_ = 0;
    bool prete_ = false;
    std::jthread fil_;  // le dernier : lancé quand tout le reste est prêt, attendu le premier
};

// Le nombre d'étudiants que le fichier annonce sur sa première ligne, lu
// sans attendre le reste ; rien s'il ne se lit pas (la lecture dira
// pourquoi).
std::optional<std::int32_t> nombreAnnonce() {
    const Descripteur fd(open(fichierDeDonnees().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    char debut[32];
    const ssize_t n = fd ? pread(fd.get(), debut, sizeof debut, 0) : -1;
    if (n <= 0) return std::nullopt;
    const std::string_view texte(debut, static_cast<std::size_t>(n));
    const std::size_t fin = texte.find('\n');
    std::int32_t nombre = 0;
    if (fin == std::string_view::npos || !texteVersEntier(texte.substr(0, fin), nombre)) return std::nullopt;
    return nombre;
}

// Une ligne tapée à l'invite : un nom cherché, un numéro choisi, ou une
// commande, ce qui lui manque demandé, confirmée s'il le faut, faite. 0, ou
// le statut qui finit la session.
int faireLaLigneTapee(Session& s, const std::string& ligne, bool lectureSeule) {
    std::vector<std::string> mots;
    std::string faute;
    if (!decouperEnMots(ligne, mots, faute)) return dire(faute + "\n"), 0;
    if (mots.empty()) return 0;
    if (!estUneCommande(mots)) return chercherLeNom(s, mots), 0;
    if (choisiParSonNumero(s, mots)) return 0;
    if (lectureSeule && changeLeFichier(mots))
        return dire("La session est en lecture seule : rien ne peut être changé.\n"), 0;
    if (!completerLaCommande(s, mots) || !confirmee(s, mots) || !homonymeConfirme(s, mots)) return 0;
    s.relu = false;
    const int fait = faireLaLigne(s, mots, faute, false);
    if (!s.avertissement.empty()) dire(std::exchange(s.avertissement, {}) + "\n");
    if (!faute.empty()) dire(faute + "\n");
    // Refusé sur le fichier relu : l'étudiant tel qu'il est maintenant.
    if (fait != 0 && s.relu && changeLeFichier(mots)) {
        dire(message::bureau::relu());
        montrerLeCourant(s);
    }
    if (fait == STATUT_ECHEC) return fait;
    const bool choisit = mots[0] == "trouver" || changeLeFichier(mots) || queDesChiffres(mots[0]);
    if (fait == 0 && choisit) montrerLeCourant(s);
    if (changeLeFichier(mots)) completerAvecLaVue(s);
    return 0;
}

// Ce que la session dit et fait au terminal avant la première invite :
// combien d'étudiants, si elle est en lecture seule, ce qui se complète.
bool commencerAuTerminal(Session& s) {
    const bool lectureSeule = faccessat(AT_FDCWD, fichierDeDonnees().c_str(), W_OK, AT_EACCESS) != 0;
    if (lectureSeule) dire("Vous ne pouvez pas écrire " + fichierDeDonnees() + " : la session est en lecture seule.\n");
    completerAussiLesCommandes(nomsDesCommandes());
    s.montrer = montrerPagine;
    s.quandIlAttend = [](const Tenant& tenant) {
        dire(message::tenuPar(tenant) + ".\nLe changement attend qu'il soit rendu (Ctrl-C l'abandonne).\n");
        (void)std::fflush(stdout);
    };
    return lectureSeule;
}

}  // namespace

int bureauAuTerminal(Session& s) {
    abandonnerLaLigneSurCtrlC();
    poserLaQuestion(Question::Nom);
    const std::optional<std::int32_t> annonce = nombreAnnonce();
    VueEnChargement chargement(s);
    if (!annonce)
        if (const int refus = chargement.attendre()) return refus;
    dire(fichierDeDonnees() + " : " + std::to_string(annonce ? *annonce : s.vue.nbCandidats) +
         " étudiants. Tapez un nom, un numéro, ou aide ; quitter (ou Ctrl-D) pour finir.\n");
    const bool lectureSeule = commencerAuTerminal(s);
    // Un Tab tapé avant la fin de la lecture l'attend.
    avantDeCompleter([&chargement] { (void)chargement.attendre(); });
    const struct Oubli {
        ~Oubli() { avantDeCompleter({}); }
    } oubli;
    std::string ligne;
    while (!s.fini) {
        if (chargement.prete() && !suivreAvantLInvite(s)) return STATUT_ECHEC;
        dire(invite(s));
        const bool lue = lireUneLigneTapee(ligne);
        if (const int refus = chargement.attendre()) return refus;
        if (!lue) break;
        if (const int fin = faireLaLigneTapee(s, ligne, lectureSeule)) return fin;
    }
    dire("\n");
    return 0;
}
