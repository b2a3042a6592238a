// SPDX-License-Identifier: GPL-3.0-or-later
// Les réponses au clavier, une à une, comme scanf lit %d et %s : ce qui reste
// sur la ligne sert aux lectures suivantes. Avant chaque lecture, la sortie
// standard est vidée pour que la question soit à l'écran.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "part2.h"

// L'entrée du dialogue : l'entrée standard, ou au terminal le flux que
// remplit l'édition de ligne (ecran/terminal.h).
std::FILE* clavier();
// Les réponses viennent désormais de entree. auTerminal : une ligne entière
// est une réponse (« Génie civil », « Le Mans »), sans ses blancs de tête et
// de fin, et des guillemets droits autour sont ôtés ; un nombre est lu au
// début de la ligne, dont le reste est laissé.
void lireDepuis(std::FILE* entree, bool auTerminal);

// Ce que demande la question en cours : de quoi compléter la réponse au
// terminal.
enum class Question { Autre, Nom, Ville, Departement };
Question questionEnCours();
void poserLaQuestion(Question q);

// Avant qu'un nouveau choix ne prenne une ville ou un département, de quoi
// le confirmer (au terminal : une valeur qu'aucun candidat n'a encore) ;
// false : la question est posée à nouveau.
using ConfirmerUnNouveau = std::function<bool(Question q, const std::string& valeur)>;
void confirmerLesNouveautes(ConfirmerUnNouveau c);
// La même confirmation pour une valeur tapée autrement (sur la ligne d'une
// commande) : true si elle est prise.
bool nouveauteConfirmee(Question q, const std::string& valeur);

enum class Lecture { Lue, Invalide, Fin };
// Un entier : signe facultatif et chiffres après des blancs. Un mot qui n'est
// pas un nombre, ou un nombre hors de 32 bits, est consommé et rend Invalide.
Lecture lireEntier(std::FILE* entree, int& valeur);
// Un mot délimité par des blancs ; false à la fin de l'entrée. D'un mot
// plus long qu'un texte ne peut l'être, seuls les TAILLE_TEXTE premiers
// octets sont gardés (le reste est lu et laissé) : assez pour le refuser.
bool lireMot(std::FILE* entree, std::string& mot);
// La réponse à une question « (o/N) » : une ligne, vide comprise (Entrée
// seule, c'est non) ; oui pour o, O, oui ; false à la fin de l'entrée.
bool lireOuiNon(std::FILE* entree);
// Un nouveau choix saisi au clavier, codes à 0 ; rien à la fin de l'entrée.
std::optional<Choix> lirechx();
