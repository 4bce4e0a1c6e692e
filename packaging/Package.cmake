# The Debian package, made by CPack's DEB generator (scripts/package.sh runs
# it): everything that is installed, under /usr, with the libraries the
# program links to found by dpkg-shlibdeps, and what it uses at run time
# without linking to it.

set(ENROLMENT_PACKAGE_MAINTAINER "Enrolment maintainers <enrolment@example.org>"
    CACHE STRING "Name and address of whoever maintains the Debian package")
set(ENROLMENT_PACKAGE_DATE "Fri, 18 Dec 2026 12:00:00 +0000"
    CACHE STRING "Date of the package's changelog entry, in RFC 5322 form")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME enrolment)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ENROLMENT_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The standard dialogs' texts come from Qt's Russian translations, and the
# windows' design font is matched by Liberation Sans (or its metric twin
# Arimo), with DejaVu Sans for what those lack.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-translations-l10n, fonts-liberation | fonts-liberation2 | fonts-croscore, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "student group lists and group heads for an admissions office")
# CPack puts the summary above this as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A small desktop program, in Russian, for moving enrolled applicants into
the first year. Its main menu offers two tasks, each in a window of its
own: forming the lists of student groups by the form of study and the
language studied, and appointing group heads.
.
Перевод абитуриентов в студенты 1-го курса: небольшая программа для
приёмной комиссии. Главное меню предлагает две задачи, каждую в своём
окне: формирование списков студенческих групп по форме обучения и
изучаемому языку и назначение старост групп.")

# A Debian package carries its copyright notice and its changelog.
set(package_doc ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
    COMMAND ${GZIP} -9 -n -f -k ${PROJECT_BINARY_DIR}/packaging/changelog
    DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog
    VERBATIM)
add_custom_target(enrolment_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz ${CMAKE_CURRENT_LIST_DIR}/copyright
        DESTINATION ${package_doc})

include(CPack)
