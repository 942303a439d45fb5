# The Debian package of the application (cpack -G DEB in the build folder): the files of the
# install rules under /usr, its Depends worked out by dpkg-shlibdeps from the libraries the
# binary links, no maintainer scripts. The desktop, MIME and icon caches are refreshed by the
# triggers that desktop-file-utils, shared-mime-info and the icon theme declare on their folders.

set(KESTRINO_PACKAGE_MAINTAINER "Kestrino developers <kestrino@${KESTRINO_SERVICE_HOST}>"
    CACHE STRING "Maintainer field of the Debian package")
# The date of the release of KESTRINO_VERSION, as the metainfo gives it.
set(KESTRINO_RELEASE_DATE_RFC2822 "Fri, 18 Dec 2026 00:00:00 +0000")

# Debian asks for the copyright and a changelog in the package's documentation folder; the
# changelog compressed reproducibly (no name or time in the gzip header).
set(package_doc ${CMAKE_BINARY_DIR}/generated/package)
configure_file(${CMAKE_SOURCE_DIR}/data/package/changelog.in ${package_doc}/changelog @ONLY)
find_program(GZIP gzip REQUIRED)
execute_process(COMMAND ${GZIP} -9nc ${package_doc}/changelog
                OUTPUT_FILE ${package_doc}/changelog.gz RESULT_VARIABLE gzipped)
if(NOT gzipped EQUAL 0)
    message(FATAL_ERROR "gzip could not compress the package's changelog")
endif()
execute_process(COMMAND ${GZIP} -9nc ${CMAKE_SOURCE_DIR}/data/package/kestrino.1
                OUTPUT_FILE ${package_doc}/kestrino.1.gz RESULT_VARIABLE gzipped)
if(NOT gzipped EQUAL 0)
    message(FATAL_ERROR "gzip could not compress the manual page")
endif()
install(FILES ${CMAKE_SOURCE_DIR}/data/package/copyright ${package_doc}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kestrino)
install(FILES ${package_doc}/kestrino.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/data/package/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME kestrino)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrino)
set(CPACK_PACKAGE_VERSION "${KESTRINO_VERSION}")
set(CPACK_PACKAGE_CONTACT "${KESTRINO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop window for a web service's workspace")
# The long description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kestrino shows the workspace of https://${KESTRINO_SERVICE_HOST} in a window of
its own. Every other web or mail address opens in the default browser or mail
client.")
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE KESTRINO_PACKAGE_ARCHITECTURE
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${KESTRINO_PACKAGE_ARCHITECTURE}")
# kestrino_<version>_<architecture>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(KESTRINO_PACKAGE_FILE
    ${CMAKE_BINARY_DIR}/package/kestrino_${KESTRINO_VERSION}_${KESTRINO_PACKAGE_ARCHITECTURE}.deb)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KESTRINO_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no library dependency names them: TLS for the web view (a GIO module),
# and the H.264 and AAC decoders (GStreamer plug-ins) for MP4, MOV and M4A files, the form most
# shared videos and recordings come in. The engine's library only recommends the decoders; a
# system that installs without recommends would play none of those files and say nothing.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "glib-networking, gstreamer1.0-libav")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Only the application: the build folder's test programs have no install rules.
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
