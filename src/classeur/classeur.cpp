// SPDX-License-Identifier: GPL-3.0-or-later
#include "classeur/classeur.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "commun/descripteur.h"
#include "commun/fichier_nomme.h"
#include "commun/messages.h"
#include "commun/pliage.h"
#include "disque/fichier.h"

namespace {

// Un texte dans l'en-tête ou le pied d'une page : & y commence un code.
std::string sansCodes(std::string_view texte) {
    std::string s;
    for (const char c : texte) {
        if (c == '&') s += '&';
        s += c;
    }
    return s;
}

// L'en-tête d'une page tient au plus 255 octets, codes compris : un titre
// plus long est coupé, sans couper un caractère.
std::string titreCoupe(std::string titre, std::size_t place) {
    if (titre.size() <= place) return titre;
    std::size_t n = place - 3;
    while (n > 0 && (static_cast<unsigned char>(titre[n]) & 0xC0) == 0x80) --n;
    titre.resize(n);
    return titre + "...";
}

std::string maintenant() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    char texte[32] = "";
    if (localtime_r(&t, &local)) (void)std::strftime(texte, sizeof texte, "%d/%m/%Y %H:%M", &local);
    return texte;
}

// Assez large pour un nom, pas au point qu'une colonne prenne la page.
constexpr std::size_t LARGEUR_MAX = 50;
constexpr std::size_t LARGEUR_D_UN_TITRE = 16;

}  // namespace

Classeur::Classeur(std::string chemin, std::string titre) : chemin_(std::move(chemin)), titre_(std::move(titre)) {}

Classeur::~Classeur() {
    if (classeur_) lxw_workbook_free(classeur_);
}

int Classeur::ouvrir(std::string& raison) {
    if (const int e = viserUneSortie(chemin_, fichierDeDonnees(), sortie_, raison)) return e;
    remplacement_ = std::make_unique<Remplacement>(sortie_.dossier.get(), sortie_.nom, SorteDeFichier::Sortie);
    // Les droits d'un fichier que l'on crée (le masque de création s'y
    // applique) ; ceux de l'ancien classeur, s'il y en a un, à la fin.
    if (const int e = remplacement_->creer(0666)) return raison = cause(e), e;
    // La bibliothèque n'écrit le classeur qu'à un nom : celui du nouveau
    // fichier, encore sans nom dans le dossier, par /proc (rien n'est
    // recopié). Mesuré : docs/journal-des-mesures.md, « Le classeur écrit par /proc ».
    cheminParProc_ = remplacement_->cheminParProc();
    dossierParProc_ = "/proc/self/fd/" + std::to_string(sortie_.dossier.get());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    // Les fichiers de travail de la bibliothèque sur le même système de
    // fichiers que le classeur : un disque plein se voit ici, pas ailleurs.
    options.tmpdir = dossierParProc_.data();
    classeur_ = workbook_new_opt(cheminParProc_.c_str(), &options);
    if (!classeur_) {
        const int e = errno ? errno : EIO;
        return raison = cause(e), e;
    }
    gras_ = workbook_add_format(classeur_);
    format_set_bold(gras_);
    // Un titre long (la place dans la liste) passe à la ligne plutôt que
    // d'élargir sa colonne.
    format_set_text_wrap(gras_);
    format_set_align(gras_, LXW_ALIGN_VERTICAL_TOP);
    entier_ = workbook_add_format(classeur_);
    format_set_num_format(entier_, "0");
    note_ = workbook_add_format(classeur_);
    format_set_num_format(note_, "0.00");
    return 0;
}

void Classeur::feuille(const std::string& nom, std::vector<ColonneDuClasseur> colonnes) {
    terminer();
    f_ = Feuille{};
    f_.colonnes = std::move(colonnes);
    suites_ = 0;
    commencer(nom);
}

void Classeur::commencer(const std::string& nom) {
    f_.nom = nom;
    f_.feuille = workbook_add_worksheet(classeur_, nom.c_str());
    lxw_worksheet* w = f_.feuille;
    worksheet_set_landscape(w);
    worksheet_set_paper(w, 9);        // A4
    worksheet_fit_to_pages(w, 1, 0);  // toute la largeur sur une page, autant de pages qu'il faut
    worksheet_repeat_rows(w, 0, 0);
    const std::string date = maintenant();
    const std::string entete = "&L" + sansCodes(titreCoupe(titre_, 200)) + "&R" + sansCodes(date);
    worksheet_set_header(w, entete.c_str());
    worksheet_set_footer(w, "&Cpage &P sur &N");
    worksheet_freeze_panes(w, 1, 0);
    f_.largeurs.assign(f_.colonnes.size(), 0);
    // La hauteur de l'en-tête, donnée avant de l'écrire (une ligne écrite
    // ne change plus) : assez de lignes pour le plus long des titres.
    std::size_t lignes = 1;
    for (const ColonneDuClasseur& c : f_.colonnes)
        lignes = std::max(lignes, largeurAffichee(c.titre) / LARGEUR_D_UN_TITRE + 1);
    worksheet_set_row(w, 0, 15.0 * static_cast<double>(lignes), gras_);
    for (std::size_t c = 0; c < f_.colonnes.size(); ++c) {
        worksheet_write_string(w, 0, static_cast<lxw_col_t>(c), f_.colonnes[c].titre.c_str(), gras_);
        largeur(c, std::min(largeurAffichee(f_.colonnes[c].titre) + 1, LARGEUR_D_UN_TITRE));
    }
    f_.ligne = 1;
}

void Classeur::terminer() {
    if (!f_.feuille || f_.colonnes.empty()) return;
    const auto derniere = static_cast<lxw_row_t>(std::max<std::size_t>(f_.ligne, 2) - 1);
    worksheet_autofilter(f_.feuille, 0, 0, derniere, static_cast<lxw_col_t>(f_.colonnes.size() - 1));
    for (std::size_t c = 0; c < f_.colonnes.size(); ++c)
        worksheet_set_column(f_.feuille, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                             static_cast<double>(std::min(f_.largeurs[c], LARGEUR_MAX) + 2), nullptr);
}

void Classeur::largeur(std::size_t colonne, std::size_t l) {
    if (colonne < f_.largeurs.size() && f_.largeurs[colonne] < l) f_.largeurs[colonne] = l;
}

void Classeur::texte(std::size_t colonne, std::string_view valeur) {
    if (valeur.empty()) return;
    const std::string v(valeur);
    worksheet_write_string(f_.feuille, static_cast<lxw_row_t>(f_.ligne), static_cast<lxw_col_t>(colonne), v.c_str(),
                           nullptr);
    largeur(colonne, largeurAffichee(valeur));
}

void Classeur::entier(std::size_t colonne, long long valeur) {
    worksheet_write_number(f_.feuille, static_cast<lxw_row_t>(f_.ligne), static_cast<lxw_col_t>(colonne),
                           static_cast<double>(valeur), entier_);
    largeur(colonne, std::to_string(valeur).size());
}

void Classeur::note(std::size_t colonne, double valeur) {
    worksheet_write_number(f_.feuille, static_cast<lxw_row_t>(f_.ligne), static_cast<lxw_col_t>(colonne), valeur,
                           note_);
    largeur(colonne, 6);
}

void Classeur::finirLaLigne() {
    if (++f_.ligne < LIGNES_PAR_FEUILLE) return;
    // La feuille est pleine : la suite dans une autre, au même en-tête.
    terminer();
    const std::string base = suites_ == 0 ? f_.nom : f_.nom.substr(0, f_.nom.rfind(" ("));
    const std::string suite = base + " (" + std::to_string(++suites_ + 1) + ")";
    signaler("la feuille « " + f_.nom + " » est pleine (" + std::to_string(LIGNES_PAR_FEUILLE) +
             " lignes) : la suite va dans « " + suite + " »");
    commencer(suite);
}

void Classeur::barres(std::size_t categories, std::size_t valeurs, const std::string& titreDuGraphique) {
    if (f_.ligne < 2) return;
    lxw_chart* graphique = workbook_add_chart(classeur_, LXW_CHART_BAR);
    lxw_chart_series* serie = chart_add_series(graphique, nullptr, nullptr);
    const auto derniere = static_cast<lxw_row_t>(f_.ligne - 1);
    chart_series_set_categories(serie, f_.nom.c_str(), 1, static_cast<lxw_col_t>(categories), derniere,
                                static_cast<lxw_col_t>(categories));
    chart_series_set_values(serie, f_.nom.c_str(), 1, static_cast<lxw_col_t>(valeurs), derniere,
                            static_cast<lxw_col_t>(valeurs));
    chart_title_set_name(graphique, titreDuGraphique.c_str());
    chart_legend_set_position(graphique, LXW_CHART_LEGEND_NONE);
    // Les premières catégories en haut, comme dans la table.
    chart_axis_set_reverse(graphique->y_axis);
    // Des barres à partir de zéro : leurs longueurs se comparent.
    chart_axis_set_min(graphique->x_axis, 0);
    lxw_chart_options taille{};
    taille.x_scale = 1.5;
    // Assez haut pour lire chaque barre : environ une ligne par catégorie.
    taille.y_scale = std::max(1.0, static_cast<double>(f_.ligne) / 14.0);
    worksheet_insert_chart_opt(f_.feuille, 1, static_cast<lxw_col_t>(f_.colonnes.size() + 1), graphique, &taille);
}

int Classeur::publier(std::string& raison) {
    terminer();
    errno = 0;
    const lxw_error e = workbook_close(std::exchange(classeur_, nullptr));
    if (e != LXW_NO_ERROR) {
        const int erreur = errno ? errno : EIO;
        raison = std::string(lxw_strerror(e)) + " (" + cause(erreur) + ")";
        return erreur;
    }
    const auto echec = [&](const char* quoi, int erreur) {
        raison = std::string(quoi) + " : " + cause(erreur);
        return erreur;
    };
    // Un classeur qui en remplace un autre garde ce que son propriétaire
    // lui avait donné (droits, groupe, ACL), là où cet utilisateur le peut.
    if (sortie_.existe) (void)remplacement_->prendreLesProprietesDe(sortie_.fd.get(), sortie_.ancien, false);
    if (const int erreur = remplacement_->synchroniser()) return echec("synchronisation du classeur", erreur);
    int dossier = 0;
    if (const int erreur = remplacement_->publier(dossier)) return echec("renommage du classeur", erreur);
    if (dossier) return echec("synchronisation du dossier du classeur", dossier);
    return 0;
}
