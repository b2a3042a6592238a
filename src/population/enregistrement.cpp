// SPDX-License-Identifier: GPL-3.0-or-later
#include "population/enregistrement.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "commun/messages.h"
#include "disque/remplacement.h"
#include "disque/sur_place.h"
#include "lignes/mise_en_forme.h"
#include "lignes/tampon.h"
#include "vitesse/fils.h"

namespace {

void ecrireCandidat(Tampon& t, const MaillonCandidat* m) { ajouterFicheDuFichier(t, m->candidat); }

// Le contenu entier du fichier dans t ; 0 ou l'errno de la première écriture ratée.
int mettreEnForme(Tampon& t, const Population& p) {
    ajouterEntier(t, p.nbCandidats);
    ajouter(t, '\n');
    ecrireChaine(t, p.candidats, filsPourTaille(p.fichier.lu.st_size), ecrireCandidat, parties(p));
    vider(t);
    return t.erreur;
}

// --- Le fichier tient-il déjà ce que la réécriture y mettrait ? ---

// Les candidats de debut jusqu'à fin (exclu), mis en forme et comparés à
// partir de c.position ; false à la première différence.
bool comparerPartie(Comparaison& c, ListeCandidat debut, ListeCandidat fin) {
    Tampon t(c);
    for (; debut != fin && !t.erreur; debut = debut->suivant) ecrireCandidat(t, debut);
    vider(t);
    return !t.erreur && c.egal;
}

// La partie i de la découpe est telle quelle à sa place dans le fichier,
// notée au chargement, et finit là où commence la suivante (la dernière, à
// la fin du fichier).
bool partieEnPlace(const Population& p, std::size_t i) {
    const Decoupe& d = p.decoupe;
    Comparaison c{p.fichier.fd.get(), d.positions[i]};
    const bool derniere = i + 1 == d.debuts.size();
    return comparerPartie(c, d.debuts[i], derniere ? nullptr : d.debuts[i + 1]) &&
           c.position == (derniere ? p.fichier.lu.st_size : d.positions[i + 1]);
}

// Chaque partie de la découpe est comparée à sa place dans le fichier,
// toutes à la fois sur un gros fichier : le fichier est pareil quand chacune
// y est telle quelle, la première commençant juste après l'en-tête.
// Mesuré : docs/journal-des-mesures.md, « Comparaison au fichier en parallèle ».
bool partiesEnPlace(const Population& p, off_t finEnTete) {
    const Decoupe& d = p.decoupe;
    const std::size_t parties = d.debuts.size();
    if (parties == 0) return finEnTete == p.fichier.lu.st_size;
    if (d.positions.front() != finEnTete) return false;
    std::atomic<bool> egal = true;
    const auto comparer = [&](std::size_t i) {
        if (egal.load(std::memory_order_relaxed) && !partieEnPlace(p, i)) egal.store(false, std::memory_order_relaxed);
    };
    // Un petit fichier se compare plus vite d'un seul fil que le temps de
    // réveiller les autres (voir filsPourTaille).
    if (filsPourTaille(p.fichier.lu.st_size) > 1) {
        enParallele(parties, comparer);
    } else {
        for (std::size_t i = 0; i < parties; ++i) comparer(i);
    }
    return egal;
}

// La partie de la découpe où est le candidat m : le premier début de partie
// qu'on trouve en le suivant dans la chaîne (lui compris), moins d'une
// partie plus loin, est celui de la partie d'après.
std::size_t partieDe(const MaillonCandidat* m, const Decoupe& d,
                     const std::unordered_map<const MaillonCandidat*, std::size_t>& numeros) {
    if (const auto ici = numeros.find(m); ici != numeros.end()) return ici->second;
    for (const MaillonCandidat* x = m->suivant; x; x = x->suivant)
        if (const auto debut = numeros.find(x); debut != numeros.end()) return debut->second - 1;
    return d.debuts.size() - 1;
}

// Un fichier chargé sous la forme que la sauvegarde écrit : seules les
// parties des candidats changés depuis peuvent en différer, et seules
// celles-là sont comparées à leur place.
// Mesuré : docs/journal-des-mesures.md, « Seules les parties changées comparées ».
bool partiesChangeesEnPlace(const Population& p, off_t finEnTete) {
    const Decoupe& d = p.decoupe;
    if ((d.positions.empty() ? p.fichier.lu.st_size : d.positions.front()) != finEnTete) return false;
    if (p.candidatsChanges.empty() || d.debuts.empty()) return true;
    std::unordered_map<const MaillonCandidat*, std::size_t> numeros;
    for (std::size_t i = 0; i < d.debuts.size(); ++i) numeros.emplace(d.debuts[i], i);
    std::set<std::size_t> parties;
    for (const MaillonCandidat* m : p.candidatsChanges) parties.insert(partieDe(m, d, numeros));
    return std::all_of(parties.begin(), parties.end(), [&](std::size_t i) { return partieEnPlace(p, i); });
}

// Deux cas : la chaîne est restée dans l'ordre du fichier (la découpe sait où
// chaque partie y commence), et ses parties sont comparées à leur place ; ou
// le fichier n'était pas dans l'ordre des noms, et la chaîne triée qui le
// réécrira n'y met pas les mêmes candidats aux mêmes endroits : il diffère.
// Mesuré : docs/journal-des-mesures.md, « Rien n'est réécrit quand les octets seraient les mêmes ».
bool dejaEnregistre(const Population& p) {
    Comparaison c{p.fichier.fd.get()};
    Tampon t(c);
    ajouterEntier(t, p.nbCandidats);
    ajouter(t, '\n');
    vider(t);
    if (t.erreur || !c.egal) return false;
    // Un candidat déplacé, ajouté ou retiré défait la découpe : plus rien ne
    // dit où chacun est dans le fichier.
    if (p.candidats && p.decoupe.debuts.empty()) return false;
    const bool dansLOrdreDuFichier = p.decoupe.positions.size() == p.decoupe.debuts.size();
    if (!dansLOrdreDuFichier) return false;
    // Mesuré : docs/journal-des-mesures.md, « Un fichier lu tel qu'il s'écrirait n'est pas remis en forme ».
    if (p.decoupe.commeEcrite) return partiesChangeesEnPlace(p, c.position);
    return partiesEnPlace(p, c.position);
}

// --- Les deux façons de réécrire ---

enum class Voie { NouveauFichier, SurPlace };

// Qui n'est pas root ne peut donner un fichier qu'à lui-même, et à l'un de ses
// groupes.
bool proprietaireGardable(const struct stat& actuel, const struct stat& dossier) {
    if (geteuid() == 0) return true;
    if (actuel.st_uid != geteuid()) return false;
    if (actuel.st_gid == getegid() || ((dossier.st_mode & S_ISGID) && dossier.st_gid == actuel.st_gid)) return true;
    std::vector<gid_t> groupes(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
    const int n = getgroups(static_cast<int>(groupes.size()), groupes.data());
    return std::find(groupes.begin(), groupes.begin() + std::max(n, 0), actuel.st_gid) !=
           groupes.begin() + std::max(n, 0);
}

// Choisie avant que rien ne soit fait : sur place quand le nouveau fichier ne
// pourrait pas être le même que l'ancien. D'autres liens physiques doivent
// voir la modification ; un dossier où l'on ne peut rien créer ; un
// propriétaire ou un groupe qu'on ne peut garder ; un dossier collant où le
// renommage est refusé à qui n'a ni le fichier ni le dossier ; un fichier
// monté à part (un volume de conteneur), qu'un renommage ne remplace pas.
Voie choisirLaVoie(const FichierDonnees& f, const struct stat& actuel) {
    struct stat dossier;
    if (actuel.st_nlink != 1 || fstat(f.dossier.get(), &dossier) != 0) return Voie::SurPlace;
    if (faccessat(f.dossier.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) return Voie::SurPlace;
    if (!proprietaireGardable(actuel, dossier)) return Voie::SurPlace;
    if ((dossier.st_mode & S_ISVTX) && geteuid() != 0 && actuel.st_uid != geteuid() && dossier.st_uid != geteuid())
        return Voie::SurPlace;
    struct statx x {};
    if (statx(f.dossier.get(), f.nom.c_str(), AT_SYMLINK_NOFOLLOW, 0, &x) == 0 &&
        (x.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (x.stx_attributes & STATX_ATTR_MOUNT_ROOT))
        return Voie::SurPlace;
    // Monté ailleurs sous un autre nom : renommé ici, il resterait l'ancien là.
    if (monteAilleurs(actuel)) return Voie::SurPlace;
    // Un dossier en ajout seul laisse créer un nom, non l'effacer ni renommer
    // par-dessus : le nouveau fichier y resterait à côté.
    if (dossierSansEffacement(f.dossier.get())) return Voie::SurPlace;
    return Voie::NouveauFichier;
}

enum class Issue { Fait, SurPlace, ModifieAilleurs, Echec, VerrouPerdu, SansNom };

// Le fichier est-il toujours celui qui a été lu, contenu compris, et le
// fichier verrou toujours celui de cette exécution, juste avant qu'on ne le
// remplace ou ne le réécrive ?
Issue avantDeToucher(const FichierDonnees& f, int& erreur) {
    if (!f.fichierVerrou.toujoursTenu()) return Issue::VerrouPerdu;
    // Un fichier qui n'a plus de nom (remplacé par un autre chemin, un
    // montage lié qui mène encore à l'ancien) : l'écrire ne se verrait nulle
    // part.
    struct stat st;
    if (fstat(f.fd.get(), &st) == 0 && st.st_nlink == 0) return Issue::SansNom;
    switch (verifierFichier(f, true, erreur)) {
        case Verification::Pareil: return Issue::Fait;
        case Verification::Change: return Issue::ModifieAilleurs;
        case Verification::Erreur: break;
    }
    return Issue::Echec;
}

// Un refus que rien ne laissait prévoir (un attribut étendu que le système ne
// laisse pas recopier, un renommage refusé par un montage) laisse encore la
// réécriture sur place ; le nouveau fichier est abandonné.
bool refusImprevu(int erreur) { return erreur == EBUSY || erreur == EXDEV || erreur == EPERM || erreur == EACCES; }

// Le contenu écrit, dit à qui l'attend.
void direEcrit(std::atomic<bool>* ecrit) {
    if (!ecrit) return;
    ecrit->store(true);
    ecrit->notify_all();
}

Issue remplacer(const Population& p, int ancien, const struct stat& actuel, int& erreur, int& dossier,
                std::atomic<bool>* ecrit, struct stat& etat) {
    Remplacement nouveau(p.fichier.dossier.get(), p.fichier.nom, SorteDeFichier::Donnees);
    if ((erreur = nouveau.creer(0600)) != 0) return refusImprevu(erreur) ? Issue::SurPlace : Issue::Echec;
    if (!nouveau.prendreLesProprietesDe(ancien, actuel)) return Issue::SurPlace;
    Tampon t = Tampon::surDescripteur(nouveau.fd());
    if ((erreur = mettreEnForme(t, p)) != 0) return Issue::Echec;
    direEcrit(ecrit);
    if ((erreur = nouveau.synchroniser()) != 0) return Issue::Echec;
    if (const Issue avant = avantDeToucher(p.fichier, erreur); avant != Issue::Fait) return avant;
    // Un nom que d'autres occupent ne mène jamais à la réécriture sur place.
    if ((erreur = nouveau.publier(dossier)) != 0)
        return erreur != EEXIST && refusImprevu(erreur) ? Issue::SurPlace : Issue::Echec;
    if (fstat(nouveau.fd(), &etat) != 0) etat = {};
    return Issue::Fait;
}

// Sur place, tout ce qui peut échouer sans rien toucher est fait avant le
// premier octet écrit : le contenu mis en forme, la taille permise, la
// vérification que le fichier est toujours celui qu'on a lu.
Issue enPlace(const Population& p, int ecriture, const struct stat& actuel, int& erreur, bool& entame,
              struct stat& etat) {
    std::string contenu;
    contenu.reserve(static_cast<std::size_t>(actuel.st_size));
    Tampon t(contenu);
    if ((erreur = mettreEnForme(t, p)) != 0) return Issue::Echec;
    rlimit limite;
    if (getrlimit(RLIMIT_FSIZE, &limite) == 0 && limite.rlim_cur != RLIM_INFINITY && contenu.size() > limite.rlim_cur)
        return erreur = EFBIG, Issue::Echec;
    if (const Issue avant = avantDeToucher(p.fichier, erreur); avant != Issue::Fait) return avant;
    // Les lecteurs sans verrou (chercher, exporter) voient qu'une réécriture
    // croise leur lecture, et lisent à nouveau.
    const MarqueDeReecriture marque(ecriture);
    if ((erreur = reecrireSurPlace(ecriture, actuel.st_size, contenu, entame)) != 0) return Issue::Echec;
    if (fstat(ecriture, &etat) != 0) etat = {};
    return Issue::Fait;
}

// Réécrit le fichier en entier depuis la population (voir Save).
Enregistrement enregistrer(const Population& p, std::string& pourquoi, std::atomic<bool>* ecrit, struct stat& etat) {
    int erreur = 0;
    switch (verifierFichier(p.fichier, false, erreur)) {
        case Verification::Pareil: break;
        case Verification::Change: return Enregistrement::ModifieAilleurs;
        case Verification::Erreur: pourquoi = message::nonReecrit(cause(erreur), false); return Enregistrement::Echec;
    }
    // Le système décide, comme pour toute ouverture en écriture, si cet
    // utilisateur peut écrire ce fichier ; l'ouvrir ainsi n'y change rien.
    const Descripteur ecriture(
        openat(p.fichier.dossier.get(), p.fichier.nom.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!ecriture) {
        const bool protege = errno == EACCES || errno == EPERM;
        pourquoi = message::nonReecrit(protege ? "fichier protégé en écriture" : cause(errno), false);
        return Enregistrement::Echec;
    }
    struct stat actuel;
    if (fstat(ecriture.get(), &actuel) != 0 || !memeEtat(actuel, p.fichier.lu)) return Enregistrement::ModifieAilleurs;
    if (actuel.st_nlink == 0) {
        pourquoi = message::nonReecrit(message::sansNom(), false);
        return Enregistrement::Echec;
    }
    // Rien à changer : le fichier garde son inœud et sa date.
    if (dejaEnregistre(p)) return etat = actuel, Enregistrement::RienAChanger;
    if (p.fichier.verrouTenu) effacerLesRestes(p.fichier.dossier.get(), p.fichier.nom, p.fichier.lu.st_uid);
    bool entame = false;
    int dossier = 0;
    Issue issue = choisirLaVoie(p.fichier, actuel) == Voie::NouveauFichier
                      ? remplacer(p, ecriture.get(), actuel, erreur, dossier, ecrit, etat)
                      : Issue::SurPlace;
    if (issue == Issue::SurPlace) issue = enPlace(p, ecriture.get(), actuel, erreur, entame, etat);
    if (issue == Issue::Fait && dossier) {
        pourquoi = message::dossierNonSynchronise(cause(dossier));
        return Enregistrement::FaitSansLeDossier;
    }
    if (issue == Issue::Fait) return Enregistrement::Fait;
    if (issue == Issue::ModifieAilleurs) return Enregistrement::ModifieAilleurs;
    pourquoi = message::nonReecrit(issue == Issue::VerrouPerdu ? message::verrouPerdu()
                                   : issue == Issue::SansNom   ? message::sansNom()
                                                               : cause(erreur),
                                   entame);
    return Enregistrement::Echec;
}

}  // namespace

// L'ancien fichier est lâché aussitôt : s'il a été remplacé, le système en
// libère les pages ou les blocs à sa dernière fermeture, ici, pendant que la
// population s'affiche, plutôt qu'à la fin de l'exécution.
// Mesuré : docs/journal-des-mesures.md, « L'ancien fichier lâché dès qu'il est remplacé ».
Sauvegarde Save(Population& p, std::atomic<bool>* contenuEcrit) {
    Sauvegarde s;
    s.issue = enregistrer(p, s.pourquoi, contenuEcrit, s.ecrit);
    // Rien d'écrit (rien à changer, refus, échec, réécriture sur place) :
    // qui attend le contenu écrit n'attend plus.
    direEcrit(contenuEcrit);
    rendreLeVerrou(p.fichier);
    p.fichier.fd.reset();
    return s;
}
