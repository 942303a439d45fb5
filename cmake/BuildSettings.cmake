# Build settings of Kestrino. Each one is a cache variable so that building against other
# service hosts is one -D option; the values end up in one generated header.

set(KESTRINO_SERVICE_HOST "workspace.kestrino.test" CACHE STRING
    "Host of the service origin https://<host> that serves the workspace")
set(KESTRINO_AUTHORIZATION_HOST "auth.kestrino.test" CACHE STRING
    "Host of the authentication service whose authorize address starts a sign-in")
set(KESTRINO_DONATION_PAGE_URL "https://workspace.kestrino.test/donate" CACHE STRING
    "Address of the donation page")
set(KESTRINO_VERSION "1.0.0" CACHE STRING "Short version of the application; empty means absent")
set(KESTRINO_BUILD_NUMBER "1" CACHE STRING "Build number of the application; empty means absent")

# A host has to form the origin https://<host> exactly as the web engine reports it back:
# dot-separated DNS labels, no port, no user information, no path. Upper case is refused because
# the engine lower-cases every host it reports while the address policy compares case-sensitively,
# so such a build would never recognise its own workspace.
function(kestrino_require_host setting)
    set(value "${${setting}}")
    set(label "[a-z0-9]([a-z0-9-]*[a-z0-9])?")
    string(LENGTH "${value}" length)
    if(length EQUAL 0 OR length GREATER 253 OR NOT value MATCHES "^${label}(\\.${label})*$")
        message(FATAL_ERROR
            "${setting}=\"${value}\" does not form a valid origin \"https://${value}\": "
            "give a lower-case host name such as \"workspace.example.com\" "
            "(no scheme, port, path or user information).")
    endif()
    string(REPLACE "." ";" labels "${value}")
    foreach(part IN LISTS labels)
        string(LENGTH "${part}" part_length)
        if(part_length GREATER 63)
            message(FATAL_ERROR "${setting}=\"${value}\": the label \"${part}\" is longer than 63 characters.")
        endif()
    endforeach()
endfunction()

kestrino_require_host(KESTRINO_SERVICE_HOST)
kestrino_require_host(KESTRINO_AUTHORIZATION_HOST)

if(NOT KESTRINO_DONATION_PAGE_URL MATCHES "^https://[^/?#@ ]+(/[^ ]*)?$")
    message(FATAL_ERROR
        "KESTRINO_DONATION_PAGE_URL=\"${KESTRINO_DONATION_PAGE_URL}\" is not an https address.")
endif()
foreach(setting KESTRINO_VERSION KESTRINO_BUILD_NUMBER)
    if(NOT "${${setting}}" MATCHES "^[A-Za-z0-9._+~-]*$")
        message(FATAL_ERROR "${setting}=\"${${setting}}\" may hold only letters, digits and . _ + ~ -")
    endif()
endforeach()

configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in
               ${CMAKE_BINARY_DIR}/generated/kestrino/BuildSettings.h @ONLY)
