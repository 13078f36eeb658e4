# The Debian package: cmake --build build --target package makes kentra_VERSION_ARCH.deb from the
# install rules (programs, data, documentation, desktop integration) and the files beside this one.
#
# lintian (Debian 12) reports no errors and no warnings. Its information tags, and why they stay:
# - hardening-no-fortify-functions, hardening-no-bindnow: the programs are built with the project's
#   own flags (no _FORTIFY_SOURCE, so that the figures and the compiler cache are the same in every
#   build tree); they are position-independent and linked with RELRO by the toolchain's defaults.
# - binary-has-unneeded-section .comment: CPack strips with plain strip, which keeps it.
# - package-contains-documentation-outside-usr-share-doc usr/share/kentra/{bmp,color,layer}/README:
#   part of the program folder each user's copy is seeded from (they say where its data comes from).
# - package-contains-empty-directory usr/share/kentra/Upload/: the program folder's upload folder,
#   copied into each user's program folder on start, where uploads are written.
include(GNUInstallDirs)

set(KENTRA_DEB_DOC ${KENTRA_DOC_DIR})
# Debian wants its changelog and man pages compressed to the maximum, without a time stamp.
find_program(KENTRA_GZIP gzip REQUIRED)
set(KENTRA_DEB_GENERATED ${PROJECT_BINARY_DIR}/packaging/debian)
file(MAKE_DIRECTORY ${KENTRA_DEB_GENERATED})
foreach(item changelog kentra.1 kentra-cli.1)
  add_custom_command(OUTPUT ${KENTRA_DEB_GENERATED}/${item}.gz
    COMMAND sh -c "${KENTRA_GZIP} -9n -c \"$0\" > \"$1\"" ${CMAKE_CURRENT_LIST_DIR}/${item}
            ${KENTRA_DEB_GENERATED}/${item}.gz
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${item} VERBATIM)
  list(APPEND KENTRA_DEB_FILES ${KENTRA_DEB_GENERATED}/${item}.gz)
endforeach()
add_custom_target(kentra_deb_files ALL DEPENDS ${KENTRA_DEB_FILES})

install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${KENTRA_DEB_GENERATED}/changelog.gz
        DESTINATION ${KENTRA_DEB_DOC})
install(FILES ${KENTRA_DEB_GENERATED}/kentra.1.gz ${KENTRA_DEB_GENERATED}/kentra-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kentra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Brisel)
set(CPACK_PACKAGE_CONTACT "Brisel <kentra@brisel.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Brisel <kentra@brisel.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.brisel.com/kentra)
# Dependencies come from the programs' shared libraries, not from a hand-kept list.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "design and simulate warp-knitted fabrics")
# The synopsis comes from the summary above; CPack indents each line of the long description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kentra is a design system for warp-knitted (tricot) fabrics. Set up a machine
of one to six guide bars, enter the lapping on point paper, as text or in the
EL notation, thread the guides with yarns and see a simulated picture of the
knitted fabric.
.
It keeps yarn and colour libraries, calculates yarn consumption, composition,
daily production and cost, and prints design and cost sheets. kentra-cli runs
the same work from the command line.")
include(CPack)
