# Build settings of Kestrino. Each one is a cache variable so that building against other
# service hosts is one -D option; the values end up in one generated header.

set(KESTRINO_SERVICE_HOST "workspace.kestrino.test" CACHE STRING
    "Host of the service origin https://<host> that serves the workspace")
set(KESTRINO_AUTHORIZATION_HOST "auth.kestrino.test" CACHE STRING
    "Host of the authentication service whose authorize address starts a sign-in")
set(KESTRINO_DONATION_PAGE_URL "https://workspace.kestrino.test/donate" CACHE STRING
    "Address of the donation page")
# The updater reads a signed feed here (its signature is at the same address plus ".sig"); empty
# means a build without updates.
set(KESTRINO_UPDATE_FEED_URL "https://workspace.kestrino.test/kestrino/updates/feed.json"
    CACHE STRING "https address of the update feed; empty means no updates")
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
# that puts <directory> on its include path for platform/gtk/updater/UpdateKey.cpp trusts key.
function(kestrino_write_update_key directory key)
    set(KESTRINO_UPDATE_KEY_VALUE "${key}")
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/UpdateKeySetting.h.in
                   ${directory}/kestrino/UpdateKeySetting.h @ONLY)
endfunction()
kestrino_write_update_key(${CMAKE_BINARY_DIR}/generated/update-key/release
                          "${KESTRINO_UPDATE_PUBLIC_KEY}")
