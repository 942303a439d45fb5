# Build settings of Kestrino. Each one is a cache variable so that building against other
# service hosts is one -D option; the values end up in one generated header.

set(KESTRINO_SERVICE_HOST "workspace.kestrino.test" CACHE STRING
    "Host of the service origin https://<host> that serves the workspace")
# The settings below follow from the service host unless given. The stand-in's own names are
# the defaults of a build for the stand-in only: a build for another service names its authentication
# host, and refuses any setting left on the stand-in (ValidateBuildSettings.cmake).
set(KESTRINO_AUTHORIZATION_HOST "" CACHE STRING
    "Host of the authentication service whose authorize address starts an authentication; required unless the service host is the stand-in's")
set(KESTRINO_DONATION_PAGE_URL "" CACHE STRING
    "Address of the donation page; empty means https://<service host>/donate")
# The updater reads a signed feed here (its signature is at the same address plus ".sig").
set(KESTRINO_UPDATE_FEED_URL "" CACHE STRING
    "https address of the update feed; empty means https://<service host>/kestrino/updates/feed.json, none means no updates")
set(KESTRINO_HOMEPAGE_URL "" CACHE STRING
    "Home page that software centres show; empty means https://<service host>/")
# The picture of the demo that the launch case takes (tests/e2e/artifacts/launch/screenshots/
# launch.png in the build folder), published at this address for software centres.
set(KESTRINO_SCREENSHOT_URL "" CACHE STRING
    "Screenshot that software centres show; empty means https://<service host>/kestrino/screenshots/workspace.png")
set(KESTRINO_BUG_TRACKER_URL "" CACHE STRING
    "Where software centres send bug reports; empty means https://<service host>/contact")
# Deliberately no default: a key committed here would let anyone who holds its private half sign
# updates that every such build installs. Give the release key with -D; without one the updater
# does not start.
set(KESTRINO_UPDATE_PUBLIC_KEY "" CACHE STRING
    "Base64 of the 32-byte Ed25519 public key that signs update feeds and packages")
set(KESTRINO_VERSION "1.0.0" CACHE STRING "Short version of the application; empty means absent")
set(KESTRINO_BUILD_NUMBER "1" CACHE STRING "Build number of the application; empty means absent")

include(${CMAKE_CURRENT_LIST_DIR}/ValidateBuildSettings.cmake)

# Where data/CMakeLists.txt installs the licence texts; the about window names and opens it.
if(IS_ABSOLUTE "${CMAKE_INSTALL_DATADIR}")
    set(KESTRINO_LICENSE_DIRECTORY "${CMAKE_INSTALL_DATADIR}/kestrino/licenses")
else()
    set(KESTRINO_LICENSE_DIRECTORY
        "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/kestrino/licenses")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in
               ${CMAKE_BINARY_DIR}/generated/kestrino/BuildSettings.h @ONLY)

# Writes the header that names the trusted update key into <directory>/kestrino/; an executable
# that puts <directory> on its include path for gtk/updater/UpdateKey.cpp trusts key.
# Its updater stands aside unless a Debian package installed it, or unless ANYWHERE is given.
function(kestrino_write_update_key directory key)
    cmake_parse_arguments(PARSE_ARGV 2 arg "ANYWHERE" "" "")
    set(KESTRINO_UPDATE_KEY_VALUE "${key}")
    if(arg_ANYWHERE)
        set(KESTRINO_UPDATE_NEEDS_PACKAGE_VALUE false)
    else()
        set(KESTRINO_UPDATE_NEEDS_PACKAGE_VALUE true)
    endif()
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/UpdateKeySetting.h.in
                   ${directory}/kestrino/UpdateKeySetting.h @ONLY)
endfunction()
kestrino_write_update_key(${CMAKE_BINARY_DIR}/generated/update-key/release
                          "${KESTRINO_UPDATE_PUBLIC_KEY}")
