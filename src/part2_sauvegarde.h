// La sauvegarde vue de près : son issue, et ce qui la fait aller plus vite
// sur un gros fichier (la découpe notée au chargement, l'affichage pendant
// que le nouveau fichier se synchronise sur le disque).
#pragma once

#include <functional>
#include <string>

#include "part2.h"
#include "part2_decoupe.h"
#include "part2_fichier.h"

enum class Enregistrement { Fait, ModifieAilleurs, Echec };
// Réécrit le fichier en entier depuis la chaîne, sauf s'il a changé depuis
// son chargement (ModifieAilleurs : rien n'est écrit). Echec : pourquoi dit
// la cause, et l'ancien fichier est intact. decoupe, si elle n'est pas
// nulle, est celle de la chaîne l. ecrit() est appelé quand le nouveau
// contenu est écrit, avant qu'il ne soit synchronisé sur le disque.
Enregistrement enregistrer(const FichierDonnees& f, ListeCandidat l, int nbCandidats, std::string& pourquoi,
                           const Decoupe* decoupe = nullptr, const std::function<void()>& ecrit = {});

// Réécrit le fichier en entier depuis la chaîne l, de découpe decoupe, sauf
// s'il a changé depuis son chargement (rien n'est alors écrit), les arrêts
// demandés entre-temps retenus jusqu'à la fin, avec les messages de l'échec :
// false si rien n'a été écrit.
bool Save(const FichierDonnees& f, ListeCandidat l, int nbCandidats, const Decoupe& decoupe);
// Le même, avec afficher() fait dans ce fil-ci (l'affichage de toute la
// population après une opération) pendant que le nouveau fichier, écrit dans
// un autre fil, se synchronise sur le disque. afficher() ne lève rien. Les
// arrêts demandés après l'affichage sont retenus jusqu'à la fin ;
// avantLesMessages() est fait avant les messages de l'échec.
bool Save(const FichierDonnees& f, ListeCandidat l, int nbCandidats, const Decoupe& decoupe,
          const std::function<void()>& afficher, const std::function<void()>& avantLesMessages);
