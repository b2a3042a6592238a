# SPDX-License-Identifier: GPL-3.0-or-later
# Le paquet Debian : cpack -G DEB dans le dossier de construction.
set(CPACK_PACKAGE_NAME candidatures)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Qui empaquette se nomme ici ; par défaut, une adresse d'un domaine réservé
# à la documentation, jamais une personne inventée.
set(CANDIDATURES_MAINTAINER "Empaqueteur de candidatures <empaquetage@example.org>"
    CACHE STRING "Le responsable du paquet Debian (Nom <adresse>)")
set(CPACK_PACKAGE_CONTACT "${CANDIDATURES_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CANDIDATURES_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# Le résumé, puis la description longue (CPack met le résumé en tête et
# chaque ligne suivante en retrait d'un blanc).
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tenir les candidatures des étudiants, en mode console")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Programme interactif en français qui tient les candidatures des étudiants
(numéro, nom, prénom, quatre moyennes et une liste de choix d'une ville et
d'un département d'études) dans un fichier texte, part2.don, du dossier
courant. Une exécution lit le fichier, fait une opération (ajouter, modifier
ou supprimer un choix, ou afficher les candidats d'une ville et d'un
département), réécrit le fichier sans risque de le perdre et se termine.
Deux commandes lisent le fichier sans l'écrire : chercher un étudiant et
exporter les candidatures pour un tableur.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Le pager du mode terminal.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS less)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# Les bibliothèques partagées dont le programme dépend, lues dans l'exécutable
# quand dpkg-shlibdeps est là ; sinon celles de Debian 12.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
# sensible-pager, le pager que le système a choisi, vient de sensible-utils.
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "sensible-utils")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1 (>= 3.0), libreadline8 (>= 6.0), libutf8proc2 (>= 2.5), libxxhash0 (>= 0.8), libxlsxwriter1 (>= 1.1), sensible-utils")
endif()

# Le journal, les nouvelles et le copyright du paquet, dans sa documentation
# (le journal et les nouvelles compressés, comme Debian le veut) ; une
# installation ordinaire les reçoit aussi, avec la documentation.
# La date de la version, non celle de la construction : le paquet est le
# même d'une construction à l'autre.
block()
  string(REPLACE "-" ";" _jour "${CANDIDATURES_DATE_DE_VERSION}")
  list(GET _jour 0 _a)
  list(GET _jour 1 _m)
  list(GET _jour 2 _j)
  set(_mois Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  math(EXPR _im "${_m} - 1")
  list(GET _mois ${_im} _nom_mois)
  set(DATE_RFC2822 "${_j} ${_nom_mois} ${_a} 12:00:00 +0000" PARENT_SCOPE)
endblock()
set(_debian ${PROJECT_BINARY_DIR}/debian)
configure_file(docs/debian/changelog.in ${_debian}/changelog.Debian @ONLY)
configure_file(docs/debian/NEWS.in ${_debian}/NEWS.Debian @ONLY)
foreach(_f changelog.Debian NEWS.Debian)
  execute_process(COMMAND ${GZIP} -9nf ${_debian}/${_f} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
# Un paquet fait hors de l'archive Debian ne ferme aucun bogue ITP.
install(FILES docs/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME candidatures)
install(FILES ${_debian}/changelog.Debian.gz ${_debian}/NEWS.Debian.gz docs/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(CPACK_GENERATOR DEB)
include(CPack)
