# Le paquet Debian : cpack -G DEB dans le dossier de construction.
set(CPACK_PACKAGE_NAME candidatures)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Équipe candidatures <candidatures@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "candidatures des étudiants aux départements d'études, en mode console")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "candidatures des étudiants aux départements d'études, en mode console
 Programme interactif en français qui tient les candidatures des étudiants
 (numéro, nom, prénom, quatre moyennes et une liste de choix d'une ville et
 d'un département d'études) dans un fichier texte, part2.don, du dossier
 courant. Une exécution lit le fichier, fait une opération (ajouter, modifier
 ou supprimer un choix, ou afficher les candidats d'une ville et d'un
 département), réécrit le fichier sans risque de le perdre et se termine.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Les bibliothèques partagées dont le programme dépend, lues dans l'exécutable
# quand dpkg-shlibdeps est là ; sinon celles de g++ 12 sur Debian 12.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1 (>= 3.0)")
endif()
set(CPACK_GENERATOR DEB)
include(CPack)
