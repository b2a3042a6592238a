// SPDX-License-Identifier: GPL-3.0-or-later
#include "bureau/commandes_du_bureau.h"
#include "commun/affichable.h"
#include "commun/fichier_nomme.h"

#include <fcntl.h>

#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "bureau/bureau.h"
#include "bureau/messages.h"
#include "bureau/valeurs.h"
#include "commun/messages.h"
#include "commun/pliage.h"
#include "commun/textes.h"
#include "disque/fichier.h"
#include "fiches/chaines.h"
#include "lignes/nombres.h"
#include "population/changements.h"
#include "population/parcours.h"
#include "sortie/sortie.h"

namespace {

using Arguments = std::vector<std::string>;

// Label used in the command reports. It reads the record as it stands at the time of the call, so
// a command that renames or removes the student has to build it before making the change.
std::string quiEst(const Candidat& c) { return std::to_string(c.numero) + " " + c.nom + " " + c.prenom; }

// Exact comparison, byte for byte, on number, name and first name. Several students can match the
// same Designe; its rang and pareils, ignored here, are what tell them apart.
bool estLeMeme(const Candidat& c, const Designe& d) {
    return c.numero == d.numero && d.nom == c.nom && d.prenom == c.prenom;
}

// Full identity of a choice, codes included. The session remembers a choice by content rather than
// by address or place, so this test is what finds it again in another copy of the population.
bool memeChoix(const Choix& a, const Choix& b) {
    return std::strcmp(a.ville, b.ville) == 0 && std::strcmp(a.departement, b.departement) == 0 && a.code1 == b.code1 &&
           a.code2 == b.code2;
}

// Leaves the codes out: ajouter and modifier use it to refuse the same city and department twice
// for one student, even when the codes differ.
bool memesLieux(const Choix& a, const Choix& b) {
    return std::strcmp(a.ville, b.ville) == 0 && std::strcmp(a.departement, b.departement) == 0;
}

// Le choix de c qui a ce contenu, et sa place (à partir de 1).
MaillonChoix* trouverLeChoix(const Candidat& c, const Choix& contenu, std::int32_t* place) {
    // k advances with the links, so a match on the third link gives 3. *place is written only on a
    // match; after a null return it still holds what the caller put there.
    std::int32_t k = 1;
    for (ListeChoix l = c.choix; l; l = l->suivant, ++k)
        if (memeChoix(l->choix, contenu)) {
            *place = k;
            return l;
        }
    return nullptr;
}

// Compares addresses, not contents, so it finds the very link that was just inserted. The link
// must belong to c: otherwise the walk reaches the end and returns one more than the number of
// choices.
std::int32_t placeDe(const Candidat& c, const MaillonChoix* choix) {
    std::int32_t k = 1;
    for (ListeChoix l = c.choix; l && l != choix; l = l->suivant) ++k;
    return k;
}

// Ce qui, d'un choix, n'est encore à aucun étudiant du fichier : dit dans le
// compte rendu (« nouvelle ville »).
std::string valeursNouvelles(const ChaineChargee& l, const Choix& c) {
    // The field arrives as a pointer to member, so one walk serves both the city and the
    // department. The auto parameter accepts either one, whatever the size of its array.
    const auto tient = [](const Candidat& x, auto champ, const char* valeur) {
        for (ListeChoix choix = x.choix; choix; choix = choix->suivant)
            if (std::strcmp(choix->choix.*champ, valeur) == 0) return true;
        return false;
    };
    // This must run before the choice is added to l; afterwards both values would always be found
    // and nothing would be reported as new. modifier also calls it before removing the old choice,
    // so a city kept from that choice counts as known.
    const bool ville = unCandidatQui(l, [&](const Candidat& x) { return tient(x, &Choix::ville, c.ville); });
    const bool departement =
        unCandidatQui(l, [&](const Candidat& x) { return tient(x, &Choix::departement, c.departement); });
    std::string n;
    if (!ville) n += std::string(" (nouvelle ville : ") + c.ville + ")";
    if (!departement) n += std::string(" (nouveau département : ") + c.departement + ")";
    return n;
}

// L'étudiant courant dans la population relue : false, avec la faute, s'il
// n'y est plus tel qu'il était.
bool leCourant(Population& p, const Session& s, MaillonCandidat*& m, std::string& faute) {
    // Stays false when the session has no current student, which then gives the same message as a
    // student who can no longer be found. Only a count of identical students that differs from the
    // remembered one sets it.
    bool ambigu = false;
    m = s.courant ? trouverLeCourant(p, *s.courant, &ambigu) : nullptr;
    if (!m) faute = ambigu ? message::bureau::COURANT_AMBIGU : message::bureau::COURANT_DISPARU;
    return m != nullptr;
}

// Le courant et son choix qui a encore ce contenu, et sa place (à partir
// de 1) : false, avec la faute, si l'un ou l'autre n'est plus tel qu'il était.
bool leCourantEtSonChoix(Population& p, const Session& s, const Choix& contenu, MaillonCandidat*& m,
                         MaillonChoix*& choix, std::int32_t& place, std::string& faute) {
    // The student comes first, because the choice is searched for in that student's own list. On a
    // false return, choix may not have been written and must not be used.
    if (!leCourant(p, s, m, faute)) return false;
    choix = trouverLeChoix(m->candidat, contenu, &place);
    if (!choix) faute = "le choix n'est plus tel qu'il était";
    return choix != nullptr;
}

bool lireLieux(const Arguments& a, std::size_t i, Choix& c, std::string& faute) {
    // Clears the whole choice first, codes included, so a caller that wants to keep codes must
    // copy them in after this call. Reads a[i] and a[i + 1] unchecked: the word counts in
    // COMMANDES guarantee they exist.
    c = Choix{};
    return lireMotDeFiche(a[i], c.ville, "la ville", faute) &&
           lireTexteDeFiche(a[i + 1], c.departement, "le département", faute);
}

// Le choix K de l'étudiant courant, tel que la session le voit, ou, sans K
// (k nul), le choix courant : le changement le retrouvera par son contenu
// dans la population relue.
bool lireLeChoix(const Session& s, const std::string* k, Choix& contenu, std::string& faute) {
    // Works on the session's view, the one the user's place number refers to. Only the content is
    // handed on, since an address in the view means nothing in the population that the change will
    // receive.
    const MaillonCandidat* m = leCourantDansLaVue(s);
    if (!m) return faute = message::bureau::COURANT_DISPARU, false;
    if (!k) {
        std::int32_t place = 0;
        // A remembered current choice is not enough: it must still be in the student's list as the
        // view shows it. The place found is not used, only the fact that there is one.
        if (!s.choixCourant || !trouverLeChoix(m->candidat, *s.choixCourant, &place))
            return faute = message::bureau::PAS_DE_CHOIX_COURANT, false;
        contenu = *s.choixCourant;
        return true;
    }
    std::int32_t place = 0;
    // The place is checked against nbChoix before the walk, because the result of choixALaPlace is
    // dereferenced at once.
    if (!lirePlaceDeChoix(*k, m->candidat.nbChoix, place, faute)) return false;
    contenu = choixALaPlace(m->candidat.choix, place)->choix;
    return true;
}

// Un choix en entier, tel que le disent les comptes rendus : « Lyon
// Informatique, codes 12 4 ».
std::string enEntier(const Choix& c) {
    return std::string(c.ville) + " " + c.departement + ", codes " + std::to_string(c.code1) + " " +
           std::to_string(c.code2);
}

// La place donnée (K) quand la commande a un mot de plus que sans elle.
const std::string* placeDonnee(const Arguments& a, std::size_t sansPlace) {
    // With sansPlace at 2, "codes 3 12 4" has three words and yields "3", while "codes 12 4"
    // yields null. The pointer refers into a and lasts no longer than it does.
    return a.size() > sansPlace ? &a[0] : nullptr;
}

// --- Les commandes ---

Commande ajouter(Session&, const Arguments& a, Changement& changement, std::string& faute) {
    // Like the other commands that change the file, this one works in two stages: the words are
    // read and checked here, then a function left in changement.faire does the work on the
    // population it is given. A typing error is thus refused before any change is prepared.
    Choix c;
    if (!lireLieux(a, 0, c, faute)) return Commande::Refusee;
    // Les deux codes, ou aucun.
    if (a.size() == 3)
        return faute =
                   "ajouter VILLE DÉPARTEMENT [A B] : valeurs manquantes ou en trop (aide : la liste des commandes)",
               Commande::Refusee;
    // Only two or four words get this far. With two, the codes keep the values lireLieux gave them
    // when it cleared the choice.
    if (a.size() == 4 && (!lireEntierDeFiche(a[2], c.code1, "le premier code", faute) ||
                          !lireEntierDeFiche(a[3], c.code2, "le second code", faute)))
        return Commande::Refusee;
    // c is captured by value because the function runs after this one has returned. It is handed
    // its own population, session and fault text, and must not hold references to the locals here.
    changement.faire = [c](Population& p, Session& s, std::string& rapport, std::string& faute) {
        MaillonCandidat* m = nullptr;
        if (!leCourant(p, s, m, faute)) return Rendu::Refuse;
        // The duplicate test comes before any modification, so a refusal leaves the population and
        // the session's current choice untouched.
        for (ListeChoix l = m->candidat.choix; l; l = l->suivant)
            if (memesLieux(l->choix, c)) return faute = message::bureau::CHOIX_EN_DOUBLE, Rendu::Refuse;
        const std::string nouvelles = valeursNouvelles(p, c);
        // The new choice is not assumed to land at the end of the list: the returned link lets
        // placeDe work out its real place for the report.
        const MaillonChoix& fait = ajouterChoixALaPlace(p, *m, c);
        s.choixCourant = c;
        rapport = quiEst(m->candidat) + " : choix " + std::to_string(placeDe(m->candidat, &fait)) + " ajouté, " +
                  enEntier(c) + nouvelles;
        return Rendu::Change;
    };
    return Commande::AEnregistrer;
}

// modifier [K] VILLE DÉPARTEMENT : la ville et le département du choix, ses
// codes gardés.
Commande modifier(Session& session, const Arguments& a, Changement& changement, std::string& faute) {
    Choix avant, apres;
    // « modifier 2 Lyon » : une place et une valeur, non une ville numérotée.
    if (a.size() == 2 && queDesChiffres(a[0]))
        return faute = "modifier " + a[0] + " : la ville et le département sont attendus après la place",
               Commande::Refusee;
    // The table allows two or three words, so i is 0 or 1 and cannot wrap around: "modifier Lyon
    // Informatique" reads from 0, "modifier 2 Lyon Informatique" from 1.
    const std::size_t i = a.size() - 2;
    if (!lireLeChoix(session, placeDonnee(a, 2), avant, faute) || !lireLieux(a, i, apres, faute))
        return Commande::Refusee;
    // Copied only now, because lireLieux has just cleared apres; done earlier, the codes would be
    // lost.
    apres.code1 = avant.code1;
    apres.code2 = avant.code2;
    changement.faire = [avant, apres](Population& p, Session& s, std::string& rapport, std::string& faute) {
        MaillonCandidat* m = nullptr;
        MaillonChoix* choix = nullptr;
        std::int32_t place = 0;
        if (!leCourantEtSonChoix(p, s, avant, m, choix, place, faute)) return Rendu::Refuse;
        // The codes were copied from avant, so equal places mean an identical choice. It still
        // becomes the current choice, although nothing has to be saved.
        if (memesLieux(avant, apres)) {
            s.choixCourant = avant;
            rapport = quiEst(m->candidat) + " : choix " + std::to_string(place) + " déjà " + enEntier(avant) +
                      " : rien ne change";
            return Rendu::RienNeChange;
        }
        // Looks for the new city and department among the student's other choices before the old
        // one is removed, so a refusal does not cost the student a choice.
        for (ListeChoix l = m->candidat.choix; l; l = l->suivant)
            if (l != choix && memesLieux(l->choix, apres))
                return faute = message::bureau::CHOIX_EN_DOUBLE, Rendu::Refuse;
        const std::string nouvelles = valeursNouvelles(p, apres);
        // The choice is removed and added again rather than edited in place, so that it is ranked
        // like any new one. From here on choix is no longer used; place was noted earlier so that
        // the report can give both the old and the new position.
        supprimerCeChoix(p, *m, choix);
        const MaillonChoix& fait = ajouterChoixALaPlace(p, *m, apres);
        s.choixCourant = apres;
        rapport = quiEst(m->candidat) + " : choix " + std::to_string(place) + " (" + enEntier(avant) +
                  ") devenu le choix " + std::to_string(placeDe(m->candidat, &fait)) + ", " + enEntier(apres) +
                  nouvelles;
        return Rendu::Change;
    };
    return Commande::AEnregistrer;
}

Commande supprimer(Session& session, const Arguments& a, Changement& changement, std::string& faute) {
    Choix avant;
    // The limit is 0 here because the command needs no other word: a single word is therefore the
    // place K, and none means the current choice.
    if (!lireLeChoix(session, placeDonnee(a, 0), avant, faute)) return Commande::Refusee;
    changement.faire = [avant](Population& p, Session& s, std::string& rapport, std::string& faute) {
        MaillonCandidat* m = nullptr;
        MaillonChoix* choix = nullptr;
        std::int32_t place = 0;
        if (!leCourantEtSonChoix(p, s, avant, m, choix, place, faute)) return Rendu::Refuse;
        supprimerCeChoix(p, *m, choix);
        // Cleared whichever choice was removed, even when K named one that was not current. The
        // next command without K then needs a new current choice.
        s.choixCourant.reset();
        rapport = quiEst(m->candidat) + " : choix " + std::to_string(place) + " supprimé, " + enEntier(avant);
        return Rendu::Change;
    };
    return Commande::AEnregistrer;
}

// codes [K] A B : les deux codes du choix K, ou du choix courant.
Commande codes(Session& session, const Arguments& a, Changement& changement, std::string& faute) {
    Choix avant;
    std::int32_t code1 = 0, code2 = 0;
    // "codes 12 4" reads the codes from index 0 and "codes 3 12 4" from index 1; the table
    // guarantees at least two words.
    const std::size_t i = a.size() - 2;
    if (!lireLeChoix(session, placeDonnee(a, 2), avant, faute) ||
        !lireEntierDeFiche(a[i], code1, "le premier code", faute) ||
        !lireEntierDeFiche(a[i + 1], code2, "le second code", faute))
        return Commande::Refusee;
    changement.faire = [avant, code1, code2](Population& p, Session& s, std::string& rapport, std::string& faute) {
        MaillonCandidat* m = nullptr;
        MaillonChoix* choix = nullptr;
        std::int32_t place = 0;
        if (!leCourantEtSonChoix(p, s, avant, m, choix, place, faute)) return Rendu::Refuse;
        // The current choice is remembered with its codes, so it has to take the new ones or later
        // commands would not find it by content. Setting it before the equality test covers both
        // outcomes: when the codes are the same, apres equals avant.
        Choix apres = avant;
        apres.code1 = code1;
        apres.code2 = code2;
        s.choixCourant = apres;
        if (avant.code1 == code1 && avant.code2 == code2) {
            rapport = quiEst(m->candidat) + " : choix " + std::to_string(place) + " déjà " + enEntier(avant) +
                      " : rien ne change";
            return Rendu::RienNeChange;
        }
        changerCodes(p, *m, *choix, code1, code2);
        rapport = quiEst(m->candidat) + " : codes du choix " + std::to_string(place) + " (" + avant.ville + " " +
                  avant.departement + ") : " + std::to_string(code1) + " " + std::to_string(code2);
        return Rendu::Change;
    };
    return Commande::AEnregistrer;
}

// Fills notes in the order typed: maths, French, English, speciality. Needs four words from index
// i, and stops at the first bad one, leaving the remaining notes unset; callers use the array only
// on success.
bool lireNotes(const Arguments& a, std::size_t i, float (&notes)[4], std::string& faute) {
    for (std::size_t k = 0; k < 4; ++k)
        if (!lireNoteDeFiche(a[i + k], notes[k], faute)) return false;
    return true;
}

Commande changerLesNotes(Session&, const Arguments& a, Changement& changement, std::string& faute) {
    float notes[4];
    if (!lireNotes(a, 0, notes, faute)) return Commande::Refusee;
    // Capturing an array by value copies its four elements, so the function does not depend on the
    // local array.
    changement.faire = [notes](Population& p, Session& s, std::string& rapport, std::string& faute) {
        MaillonCandidat* m = nullptr;
        if (!leCourant(p, s, m, faute)) return Rendu::Refuse;
        const Candidat& c = m->candidat;
        const std::string dites = noteEnTexte(notes[0]) + " " + noteEnTexte(notes[1]) + " " + noteEnTexte(notes[2]) +
                                  " " + noteEnTexte(notes[3]);
        // The comparison is exact: a stored note that differs even slightly from the typed one
        // counts as a change, even if both would be displayed alike.
        if (c.moyMaths == notes[0] && c.moyFrancais == notes[1] && c.moyAnglais == notes[2] &&
            c.moySpecialite == notes[3])
            return rapport = quiEst(c) + " : notes déjà " + dites + " : rien ne change", Rendu::RienNeChange;
        changerNotes(p, *m, notes);
        rapport = quiEst(m->candidat) + " : notes " + dites;
        return Rendu::Change;
    };
    return Commande::AEnregistrer;
}

Commande changerLeNom(Session&, const Arguments& a, Changement& changement, std::string& faute) {
    // The record serves only as a holder for the two texts, so that they are checked against the
    // same fields they will be copied into. Nothing else in it is used.
    Candidat c{};
    if (!lireMotDeFiche(a[0], c.nom, "le nom", faute) || !lireTexteDeFiche(a[1], c.prenom, "le prénom", faute))
        return Commande::Refusee;
    changement.faire = [c](Population& p, Session& s, std::string& rapport, std::string& faute) {
        MaillonCandidat* m = nullptr;
        if (!leCourant(p, s, m, faute)) return Rendu::Refuse;
        // Taken before the renaming, so that the report can show the old name next to the new one.
        const std::string avant = quiEst(m->candidat);
        if (std::strcmp(m->candidat.nom, c.nom) == 0 && std::strcmp(m->candidat.prenom, c.prenom) == 0)
            return rapport = avant + " : s'appelle déjà ainsi : rien ne change", Rendu::RienNeChange;
        changerNom(p, *m, c.nom, c.prenom);
        // The designation contains the name, so the old one would no longer match this student. It
        // is recomputed on the renamed population, which also recounts the students who share the
        // number and the new name. The current choice stays valid, as the choices have not moved.
        s.courant = designe(p, *m);
        rapport = avant + " : devenu " + c.nom + " " + c.prenom;
        return Rendu::Change;
    };
    return Commande::AEnregistrer;
}

Commande nouveau(Session&, const Arguments& a, Changement& changement, std::string& faute) {
    // Zero-initialised, so the new student starts with a null list of choices and a count of 0.
    Candidat c{};
    float notes[4];
    if (!lireMotDeFiche(a[0], c.nom, "le nom", faute) || !lireTexteDeFiche(a[1], c.prenom, "le prénom", faute) ||
        !lireNotes(a, 2, notes, faute))
        return Commande::Refusee;
    c.moyMaths = notes[0];
    c.moyFrancais = notes[1];
    c.moyAnglais = notes[2];
    c.moySpecialite = notes[3];
    changement.sorte = Changement::Sorte::CreeUnCandidat;
    // Marked mutable because the number is assigned to the captured copy of c, once the largest
    // number of the population is known.
    changement.faire = [c](Population& p, Session& s, std::string& rapport, std::string& faute) mutable {
        // Le numéro suit le plus grand du fichier ; au bout des numéros, il
        // n'y en a plus (il ne repart pas des négatifs).
        const std::int32_t plusGrand = plusGrandNumero(p);
        if (plusGrand == std::numeric_limits<std::int32_t>::max())
            return faute = "plus aucun numéro après " + std::to_string(plusGrand) +
                           ", le plus grand du fichier : l'étudiant n'est pas créé",
                   Rendu::Refuse;
        // Un homonyme (même nom et prénom, sans casse ni accents) : créé quand
        // même, et dit à côté.
        const std::string nom = plier(c.nom), prenom = plier(c.prenom);
        // Searched before the creation; otherwise the new student would be listed as their own
        // namesake.
        const std::vector<MaillonCandidat*> memes =
            candidatsQui(p, [&](const Candidat& x) { return plier(x.nom) == nom && plier(x.prenom) == prenom; });
        // If the largest number is 41, the new student gets 42. The test above has already ruled
        // out the value at which this addition would overflow.
        c.numero = plusGrand + 1;
        const MaillonCandidat& m = nouveauCandidat(p, c);
        s.courant = designe(p, m);
        s.choixCourant.reset();
        rapport = quiEst(m.candidat) + " : ajouté au fichier";
        if (!memes.empty()) {
            // The warning goes through the session rather than faute, because the creation
            // succeeds. With namesakes numbered 3 and 7 and a new student numbered 42, it lists
            // "n° 3, 7" and then announces 42.
            s.avertissement = std::string("un étudiant s'appelle déjà ") + c.nom + " " + c.prenom + " (n° ";
            for (std::size_t i = 0; i < memes.size(); ++i)
                s.avertissement += (i ? ", " : "") + std::to_string(memes[i]->candidat.numero);
            s.avertissement += ") : un autre est créé, n° " + std::to_string(m.candidat.numero);
        }
        return Rendu::Change;
    };
    return Commande::AEnregistrer;
}

Commande retirer(Session&, const Arguments&, Changement& changement, std::string&) {
    changement.faire = [](Population& p, Session& s, std::string& rapport, std::string& faute) {
        MaillonCandidat* m = nullptr;
        if (!leCourant(p, s, m, faute)) return Rendu::Refuse;
        // Written before the removal, as m must not be read once the student has left the
        // population.
        rapport = quiEst(m->candidat) + " : retiré du fichier";
        retirerCandidat(p, *m);
        // Both are cleared together: a choice remembered without its student would have nothing to
        // refer to.
        s.courant.reset();
        s.choixCourant.reset();
        return Rendu::Change;
    };
    return Commande::AEnregistrer;
}

// L'étudiant m redevient tel que l'instantané le tient : sa fiche, puis ses
// choix, rangés dans le même ordre.
void remettre(Population& p, MaillonCandidat& m, const Instantane& i) {
    // The name is touched only if it differs, and i.rang then says where the student goes back
    // among those of the same name. The number is not restored here: m must already carry the
    // right one.
    if (std::strcmp(m.candidat.nom, i.fiche.nom) != 0 || std::strcmp(m.candidat.prenom, i.fiche.prenom) != 0)
        changerNom(p, m, i.fiche.nom, i.fiche.prenom, i.rang);
    const float notes[4] = {i.fiche.moyMaths, i.fiche.moyFrancais, i.fiche.moyAnglais, i.fiche.moySpecialite};
    changerNotes(p, m, notes);
    while (m.candidat.choix) supprimerCeChoix(p, m, m.candidat.choix);
    // The list has just been emptied, so adding the choices in the order of the snapshot cannot
    // mix old and restored ones.
    for (const Choix& c : i.choix) ajouterChoixALaPlace(p, m, c);
}

// Le dernier changement de la session défait, s'il vaut encore : l'étudiant
// tel que la session l'a laissé.
Commande annuler(Session& session, const Arguments&, Changement& changement, std::string& faute) {
    if (session.faits.empty()) return faute = "rien à annuler", Commande::Refusee;
    changement.sorte = Changement::Sorte::Annule;
    // The last recorded change is copied into the function, which therefore does not depend on
    // session.faits staying as it is. The entry is not removed from the list here.
    changement.faire = [fait = session.faits.back()](Population& p, Session& s, std::string& rapport,
                                                     std::string& faute) {
        // A record without apres is one that left no student behind, such as a removal. There is
        // then nobody to look for, and ici stays empty.
        const std::optional<Designe> ici = fait.apres ? fait.designeApres : std::nullopt;
        const std::optional<Instantane> maintenant = instantane(p, ici);
        // When the change left a student, that student must still exist and match in every
        // compared field and choice. Undoing over a later modification would silently erase it.
        if (fait.apres && (!maintenant || !pareil(*maintenant, *fait.apres)))
            return faute = "l'étudiant n'est plus tel que la session l'a laissé : « " + fait.rapport +
                           " » ne peut être annulé",
                   Rendu::Refuse;
        // For an undone removal the test is reversed: if a student already answers to the old
        // designation, restoring would create a second one.
        if (!fait.apres && instantane(p, fait.designeAvant))
            return faute = "l'étudiant est déjà revenu : « " + fait.rapport + " » ne peut être annulé", Rendu::Refuse;
        s.choixCourant.reset();
        // Found by the same rule as in instantane: same number and names, same count of identical
        // students. So whenever maintenant holds a student, m is not null.
        MaillonCandidat* m = ici ? trouverLeCourant(p, *ici) : nullptr;
        // No avant means the change created the student, so undoing it is a removal. The check
        // above has then already established that the student is there.
        if (!fait.avant) {
            retirerCandidat(p, *m);
            s.courant.reset();
        } else {
            if (!m) {
                // The snapshot's record keeps its count of choices but has a null list. The count
                // goes back to 0 to agree with that empty list, and remettre then adds the choices
                // one by one.
                Candidat sansChoix = fait.avant->fiche;
                sansChoix.nbChoix = 0;
                m = &nouveauCandidat(p, sansChoix, fait.avant->rang);
            }
            remettre(p, *m, *fait.avant);
            // Designated afresh, because the restored name may differ from the one the session had
            // and the number of identical students may have changed.
            s.courant = designe(p, *m);
        }
        rapport = "annulé : " + fait.rapport;
        return Rendu::Change;
    };
    return Commande::AEnregistrer;
}

Commande trouver(Session& s, const Arguments& a, Changement&, std::string& faute) {
    // The search runs on the view and takes effect at once: no changement.faire is set, since
    // nothing is to be saved. Zero or several matches are refused and the current student stays as
    // before.
    const std::vector<MaillonCandidat*> trouves = candidatsQuiContiennent(s.vue, a);
    if (trouves.size() == 1) return choisir(s, trouves.front()), Commande::Faite;
    faute = trouves.empty() ? "aucun étudiant ne correspond"
                            : std::to_string(trouves.size()) +
                                  " étudiants correspondent : un mot de plus, ou leur numéro, les distingue";
    return Commande::Refusee;
}

Commande parNumero(Session& s, const std::string& texte, std::string& faute) {
    std::int32_t numero = 0;
    // The caller has already checked that the text has only digits, so a failed conversion means
    // it exceeds 32 bits: 2147483647 passes, 2147483648 does not.
    if (!texteVersEntier(texte, numero)) return faute = "numéro « " + citee(texte) + " » trop grand", Commande::Refusee;
    const std::vector<MaillonCandidat*> trouves = candidatsDeNumero(s, numero);
    // The list just found already holds everyone with this number, so it is passed on to spare a
    // second walk of the chain.
    if (trouves.size() == 1) return choisirParmiSonNumero(s, trouves.front(), trouves), Commande::Faite;
    faute = trouves.empty() ? "aucun étudiant n'a le numéro " + texte
                            : std::to_string(trouves.size()) + " étudiants ont le numéro " + texte +
                                  " : « trouver » avec leur nom les distingue";
    return Commande::Refusee;
}

Commande liste(Session& s, const Arguments& a, Changement&, std::string& faute) {
    Choix c;
    if (!lireLieux(a, 0, c, faute)) return Commande::Refusee;
    std::string sortie;
    std::size_t premiers = 0, partout = 0;
    for (ListeCandidat l = s.vue.candidats; l; l = l->suivant) {
        // The two counts are independent tests on the same student: one looks at the first choice,
        // the other at any place in the list.
        if (premierChoixEst(l->candidat, c.ville, c.departement)) {
            ++premiers;
            sortie += std::to_string(l->candidat.numero) + "\t" + l->candidat.nom + "\t" + l->candidat.prenom + "\n";
        }
        // Stops at the first match, so a student counts once in partout however many links would
        // match.
        for (ListeChoix x = l->candidat.choix; x; x = x->suivant)
            if (memesLieux(x->choix, c)) {
                ++partout;
                break;
            }
    }
    // Lines and totals are gathered first and shown in one call. Without any match, only the line
    // of totals appears, with zeros.
    s.montrer(sortie + std::to_string(premiers) + " en premier choix (par département) ; " + std::to_string(partout) +
              " à une place ou une autre\n");
    return Commande::Faite;
}

Commande quitter(Session& s, const Arguments&, Changement&, std::string&) {
    // Only raises a flag: the loop that reads the commands tests it before the next line, so the
    // current one is finished normally.
    s.fini = true;
    return Commande::Faite;
}

Commande aide(Session&, const Arguments&, Changement&, std::string&) {
    dire(aideDuBureau());
    return Commande::Faite;
}

// One entry holds all that is known of a command: its name, its word counts, its conditions, its
// function and its help. Dispatch, help and the questions asked about a command read this same
// entry, so they cannot disagree.
struct CommandeDuBureau {
    std::string_view nom;
    std::string_view parametres;  // ce qui suit le nom, tel que l'aide le dit
    std::size_t auMoins, auPlus;  // combien de mots après le nom (auPlus SANS_LIMITE : autant qu'on veut)
    bool surLeCourant;            // il faut un étudiant courant
    bool changeLeFichier;
    Commande (*lire)(Session&, const Arguments&, Changement&, std::string&);
    std::string_view aide;  // sa ligne de l'aide (ses lignes, séparées par « \n »)
};
// Converting -1 gives the largest std::size_t, so no word count can exceed it and the usual upper
// test needs no special case.
constexpr std::size_t SANS_LIMITE = static_cast<std::size_t>(-1);

// The order here is the order of the help and of nomsDesCommandes. The word counts are a promise
// to the functions, which index their arguments without checking: lowering a minimum means
// revisiting the function. A bare number is also a command, but is handled apart and has no entry.
constexpr CommandeDuBureau COMMANDES[] = {
    {"trouver", "MOTS...", 1, SANS_LIMITE, false, false, trouver,
     "l'étudiant dont le nom ou le prénom contient\nchacun des mots (sans casse ni accents) ;\nun seul doit les "
     "contenir"},
    {"ajouter", "VILLE DÉPARTEMENT [A B]", 2, 4, true, true, ajouter,
     "un choix de plus (codes A B, sinon 0 0),\nqui devient le choix courant"},
    {"modifier", "[K] VILLE DÉPARTEMENT", 2, 3, true, true, modifier,
     "la ville et le département du choix K (sans\nK : du choix courant), ses codes gardés"},
    {"supprimer", "[K]", 0, 1, true, true, supprimer, "le choix K (ou le courant) est retiré"},
    {"codes", "[K] A B", 2, 3, true, true, codes, "les deux codes du choix K (ou du courant)"},
    {"nom", "NOM PRÉNOM", 2, 2, true, true, changerLeNom, "le nom et le prénom de l'étudiant"},
    {"notes", "M F A S", 4, 4, true, true, changerLesNotes, "ses quatre notes (de 0 à 20)"},
    {"nouveau", "NOM PRÉNOM M F A S", 6, 6, false, true, nouveau,
     "un étudiant de plus (au numéro suivant),\nqui devient le courant"},
    {"retirer", "", 0, 0, true, true, retirer, "l'étudiant courant quitte le fichier"},
    {"liste", "VILLE DÉPARTEMENT", 2, 2, false, false, liste, "les étudiants dont c'est le premier choix"},
    {"annuler", "", 0, 0, false, true, annuler,
     "le dernier changement de la session défait,\npuis celui d'avant, et ainsi de suite"},
    {"quitter", "", 0, 0, false, false, quitter, "la fin (comme la fin de l'entrée)"},
    {"aide", "", 0, 0, false, false, aide, "cette aide"},
};

// Une ligne de l'aide : la commande et ses paramètres, puis ce qu'elle fait
// à la colonne 31 (à la ligne suivante si la commande n'y tient pas).
constexpr std::size_t COLONNE_DE_L_AIDE = 31;

std::string ligneDeLAide(const std::string& commande, std::string_view aide) {
    const std::string marge(COLONNE_DE_L_AIDE, ' ');
    std::string t = "  " + commande;
    // Measured as displayed, not in bytes: the accented capitals in the parameters take several
    // bytes in UTF-8 and would shift the column.
    const std::size_t largeur = largeurAffichee(t);
    // At least two spaces must separate the command from its text. "  quitter" is 9 wide and gets
    // 22 spaces; a width of 29 still fits with 2, while 30 sends the text to the next line.
    t += largeur + 2 <= COLONNE_DE_L_AIDE ? std::string(COLONNE_DE_L_AIDE - largeur, ' ') : "\n" + marge;
    for (std::size_t debut = 0;;) {
        const std::size_t fin = aide.find('\n', debut);
        // On the last piece fin is npos, so fin - debut is far larger than the text; substr cuts
        // it at the end of the string.
        t += std::string(aide.substr(debut, fin - debut)) + "\n";
        if (fin == std::string_view::npos) return t;
        t += marge;
        debut = fin + 1;
    }
}

}  // namespace

const std::string& aideDuBureau() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const std::string aide = [] {
        std::string t = std::string(message::bureau::AIDE_DEBUT) +
                        ligneDeLAide("NUMÉRO", "l'étudiant de ce numéro devient le courant");
        for (const CommandeDuBureau& c : COMMANDES)
            t += ligneDeLAide(std::string(c.nom) + (c.parametres.empty() ? "" : " ") + std::string(c.parametres),
                              c.aide);
        return t + message::bureau::AIDE_FIN;
    }();
    return aide;
}

// Finds a designated student again in any copy of the population. Null has two meanings: nobody
// matches, or the number of identical students has changed; only the second sets *ambigu, which
// the caller must initialise to false.
MaillonCandidat* trouverLeCourant(const ChaineChargee& c, const Designe& d, bool* ambigu) {
    const std::vector<MaillonCandidat*> trouves = candidatsQui(c, [&](const Candidat& x) { return estLeMeme(x, d); });
    if (trouves.empty()) return nullptr;
    // With two identical students remembered and three found, the rank no longer proves which one
    // was meant, so none is chosen rather than perhaps the wrong one.
    if (trouves.size() != d.pareils) {
        if (ambigu) *ambigu = true;
        return nullptr;
    }
    // In range because designeParmi gives a rang below pareils, and the count has just been found
    // equal.
    return trouves[d.rang];
}

namespace {

// Ce qui désigne m, ses pareils comptés parmi deSonNumero (tous ceux qui
// portent son numéro, dans l'ordre de la chaîne).
Designe designeParmi(const MaillonCandidat& m, const std::vector<MaillonCandidat*>& deSonNumero) {
    Designe d{m.candidat.numero, m.candidat.nom, m.candidat.prenom};
    // Counted from zero in the loop. If three students match and m is the second in the chain, m
    // gets rang 1 and pareils ends at 3.
    d.pareils = 0;
    for (const MaillonCandidat* x : deSonNumero)
        if (estLeMeme(x->candidat, d)) {
            // The address singles out m among students whose contents are the same. m must
            // therefore be one of the links in deSonNumero, not a copy.
            if (x == &m) d.rang = d.pareils;
            ++d.pareils;
        }
    return d;
}

// The designation, the pointer into the view and the current choice change together: a choice kept
// from the previous student could be mistaken for one of the new student's. m must be a link of
// s.vue and d its designation.
void devientLeCourant(Session& s, MaillonCandidat* m, Designe d) {
    s.courant = std::move(d);
    s.courantDansLaVue = m;
    s.choixCourant.reset();
}

}  // namespace

Designe designe(const ChaineChargee& c, const MaillonCandidat& m) {
    const std::int32_t numero = m.candidat.numero;
    // Filtering on the number alone is enough, as designeParmi compares the names. The order of
    // the chain has to be kept, since rang depends on it.
    return designeParmi(m, candidatsQui(c, [numero](const Candidat& x) { return x.numero == numero; }));
}

// Compares the record and the choices in order, so the same choices ranked differently are not
// equal. The student's rank among namesakes is left out: others coming or going do not count as a
// change to this one.
bool pareil(const Instantane& a, const Instantane& b) {
    const Candidat &x = a.fiche, &y = b.fiche;
    if (x.numero != y.numero || std::strcmp(x.nom, y.nom) != 0 || std::strcmp(x.prenom, y.prenom) != 0 ||
        x.moyMaths != y.moyMaths || x.moyFrancais != y.moyFrancais || x.moyAnglais != y.moyAnglais ||
        x.moySpecialite != y.moySpecialite || a.choix.size() != b.choix.size())
        return false;
    for (std::size_t i = 0; i < a.choix.size(); ++i)
        if (!memeChoix(a.choix[i], b.choix[i])) return false;
    return true;
}

MaillonCandidat* leCourantDansLaVue(const Session& s) {
    if (!s.courant) return nullptr;
    // Shortcut that avoids walking the chain on each call. The remembered pointer is read to check
    // it, so it must be null or point into the present view; replacing the view means resetting
    // it.
    if (s.courantDansLaVue && estLeMeme(s.courantDansLaVue->candidat, *s.courant)) return s.courantDansLaVue;
    // The result is remembered even though the session is const. A failed search stores null, so
    // the next call searches again.
    return s.courantDansLaVue = trouverLeCourant(s.vue, *s.courant);
}

namespace {

Instantane instantaneDe(const MaillonCandidat& m) {
    Instantane i;
    i.fiche = m.candidat;
    // The copied pointer would still lead to links owned by the population, which may change or
    // disappear. The choices are copied by value instead, so the snapshot stands on its own.
    i.fiche.choix = nullptr;
    for (ListeChoix x = m.candidat.choix; x; x = x->suivant) i.choix.push_back(x->choix);
    return i;
}

}  // namespace

// Taken from the view, and without computing the rank among namesakes; instantane does that.
std::optional<Instantane> leCourantTelQuIlEst(const Session& s) {
    const MaillonCandidat* m = leCourantDansLaVue(s);
    return m ? std::optional(instantaneDe(*m)) : std::nullopt;
}

std::optional<Instantane> instantane(const ChaineChargee& c, const std::optional<Designe>& d) {
    if (!d) return std::nullopt;
    // Ceux de son nom, dans l'ordre de la chaîne, d'un seul parcours : parmi
    // eux ceux qui le désignent aussi, lui, et son rang parmi ceux du nom.
    const std::vector<MaillonCandidat*> memeNom = candidatsQui(c, [&](const Candidat& x) { return d->nom == x.nom; });
    // Iterators are kept rather than pointers, so that the distance from the start gives the rank
    // without another walk.
    std::vector<std::vector<MaillonCandidat*>::const_iterator> pareils;
    for (auto x = memeNom.begin(); x != memeNom.end(); ++x)
        if (estLeMeme((*x)->candidat, *d)) pareils.push_back(x);
    // Same rule as in trouverLeCourant: if the count of identical students has changed, no
    // snapshot is given rather than one of the wrong student.
    if (pareils.size() != d->pareils) return std::nullopt;
    const auto m = pareils[d->rang];
    Instantane i = instantaneDe(**m);
    // With three students of that name and this one last, the rank is 2. It differs from d->rang,
    // which counts only those who also share the number and first name.
    i.rang = static_cast<std::size_t>(m - memeNom.begin());
    return i;
}

namespace {

// The name must match exactly, case included. The returned pointer refers to the constant table
// and stays valid throughout the program.
const CommandeDuBureau* commandeNommee(const std::string& nom) {
    for (const CommandeDuBureau& c : COMMANDES)
        if (c.nom == nom) return &c;
    return nullptr;
}

}  // namespace

bool estUneCommande(const std::vector<std::string>& mots) {
    // mots must not be empty. A number counts as a command only when it stands alone: "12" does,
    // "12 Lyon" does not.
    return (mots.size() == 1 && queDesChiffres(mots[0])) || commandeNommee(mots[0]);
}

bool changeLeFichier(const std::vector<std::string>& mots) {
    // A bare number has no entry in the table and so answers false, which is right: it only
    // selects a student.
    const CommandeDuBureau* c = commandeNommee(mots[0]);
    return c && c->changeLeFichier;
}

std::vector<std::string> nomsDesCommandes() {
    std::vector<std::string> noms;
    for (const CommandeDuBureau& c : COMMANDES) noms.emplace_back(c.nom);
    return noms;
}

bool surLeCourant(const std::vector<std::string>& mots) {
    const CommandeDuBureau* c = commandeNommee(mots[0]);
    return c && c->surLeCourant;
}

std::vector<MaillonCandidat*> candidatsQuiContiennent(const ChaineChargee& c, const std::vector<std::string>& mots) {
    // The words are folded once, before the walk, instead of again for each student.
    std::vector<std::string> plies;
    for (const std::string& mot : mots) plies.push_back(plier(mot));
    return candidatsQui(c, [&](const Candidat& x) { return contientChacun(x, plies); });
}

std::vector<MaillonCandidat*> candidatsDeNumero(const Session& s, std::int32_t numero) {
    return candidatsQui(s.vue, [&](const Candidat& c) { return c.numero == numero; });
}

std::optional<std::int32_t> placeDuChoixCourant(const Session& s) {
    const MaillonCandidat* m = leCourantDansLaVue(s);
    std::int32_t place = 0;
    // The place is looked up by content at each call and never stored, because adding or modifying
    // a choice can shift the others.
    if (!m || !s.choixCourant || !trouverLeChoix(m->candidat, *s.choixCourant, &place)) return std::nullopt;
    return place;
}

// Walks the whole view to count the students who share this number; choisirParmiSonNumero avoids
// that when the caller already has them.
void choisir(Session& s, MaillonCandidat* m) { devientLeCourant(s, m, designe(s.vue, *m)); }

// deSonNumero must hold everyone in the view with that number, in chain order. A partial list
// would give a wrong count, and the student would later seem ambiguous.
void choisirParmiSonNumero(Session& s, MaillonCandidat* m, const std::vector<MaillonCandidat*>& deSonNumero) {
    devientLeCourant(s, m, designeParmi(*m, deSonNumero));
}

// Carries out a command that only concerns the session, or prepares one that changes the file: on
// AEnregistrer, nothing is done yet and changement.faire holds the work. mots must not be empty.
// On refusal, faute says why.
Commande lireLaCommande(Session& s, const std::vector<std::string>& mots, Changement& changement, std::string& faute) {
    if (mots.size() == 1 && queDesChiffres(mots[0])) return parNumero(s, mots[0], faute);
    const Arguments arguments(mots.begin() + 1, mots.end());
    for (const CommandeDuBureau& c : COMMANDES) {
        if (c.nom != mots[0]) continue;
        // Checked before the function is called, as it reads its words by index. "notes 12 10" is
        // refused here, with two words where four are needed.
        if (arguments.size() < c.auMoins || arguments.size() > c.auPlus) {
            faute = std::string(c.nom) + " " + std::string(c.parametres) +
                    " : valeurs manquantes ou en trop (aide : la liste des commandes)";
            return Commande::Refusee;
        }
        // Only tells whether the session has designated someone. Whether that student still exists
        // is checked later, by the command itself.
        if (c.surLeCourant && !s.courant) return faute = message::bureau::PAS_DE_COURANT, Commande::Refusee;
        return c.lire(s, arguments, changement, faute);
    }
    faute = "commande inconnue « " + citee(mots[0]) + " » (aide : la liste des commandes)";
    return Commande::Refusee;
}
