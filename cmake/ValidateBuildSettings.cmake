# Refuses build settings that cannot work; also runs on its own (cmake -P) for the tests.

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
# The feed's signature is fetched from the feed's address plus ".sig", so the address carries no
# query or fragment.
if(NOT "${KESTRINO_UPDATE_FEED_URL}" STREQUAL ""
   AND NOT "${KESTRINO_UPDATE_FEED_URL}" MATCHES "^https://[^/?#@ ]+/[^?# ]*[^/?# ]$")
    message(FATAL_ERROR
        "KESTRINO_UPDATE_FEED_URL=\"${KESTRINO_UPDATE_FEED_URL}\" is not an https address of a "
        "file (such as \"https://example.com/updates/feed.json\", no query or fragment); give "
        "an empty value for a build without updates.")
endif()
if(NOT "${KESTRINO_UPDATE_PUBLIC_KEY}" MATCHES "^([A-Za-z0-9+/]*=*)$")
    message(FATAL_ERROR
        "KESTRINO_UPDATE_PUBLIC_KEY is not base64 (the 32-byte Ed25519 public key, 44 characters).")
endif()
foreach(setting KESTRINO_VERSION KESTRINO_BUILD_NUMBER)
    if(NOT "${${setting}}" MATCHES "^[A-Za-z0-9._+~-]*$")
        message(FATAL_ERROR "${setting}=\"${${setting}}\" may hold only letters, digits and . _ + ~ -")
    endif()
endforeach()

