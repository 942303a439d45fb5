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

# The stand-in's names serve a build for the stand-in only. A build for another service that
# kept one of them would send its authentication, donations or update checks to a host that does not
# exist: it has to name its own authorization host, and the addresses default to its own host.
set(kestrino_stand_in_host "workspace.kestrino.test")
if(KESTRINO_SERVICE_HOST STREQUAL kestrino_stand_in_host)
    if("${KESTRINO_AUTHORIZATION_HOST}" STREQUAL "")
        set(KESTRINO_AUTHORIZATION_HOST "auth.kestrino.test")
    endif()
else()
    if("${KESTRINO_AUTHORIZATION_HOST}" STREQUAL "")
        message(FATAL_ERROR
            "KESTRINO_SERVICE_HOST=\"${KESTRINO_SERVICE_HOST}\" is not the stand-in service, so "
            "the build needs its authorization host too: give KESTRINO_AUTHORIZATION_HOST (the host of "
            "the service's authorize address, such as \"auth.example.com\").")
    endif()
    foreach(setting KESTRINO_AUTHORIZATION_HOST KESTRINO_DONATION_PAGE_URL KESTRINO_UPDATE_FEED_URL
                    KESTRINO_HOMEPAGE_URL KESTRINO_BUG_TRACKER_URL KESTRINO_SCREENSHOT_URL)
        if("${${setting}}" MATCHES "kestrino\\.test([:/]|$)")
            message(FATAL_ERROR
                "${setting}=\"${${setting}}\" names the stand-in service, but "
                "KESTRINO_SERVICE_HOST=\"${KESTRINO_SERVICE_HOST}\": give this service's own "
                "address, or leave it empty for the default formed from the service host.")
        endif()
    endforeach()
endif()
kestrino_require_host(KESTRINO_AUTHORIZATION_HOST)
if("${KESTRINO_DONATION_PAGE_URL}" STREQUAL "")
    set(KESTRINO_DONATION_PAGE_URL "https://${KESTRINO_SERVICE_HOST}/donate")
endif()
if("${KESTRINO_UPDATE_FEED_URL}" STREQUAL "")
    set(KESTRINO_UPDATE_FEED_URL "https://${KESTRINO_SERVICE_HOST}/kestrino/updates/feed.json")
elseif(KESTRINO_UPDATE_FEED_URL STREQUAL "none")
    set(KESTRINO_UPDATE_FEED_URL "")
endif()
if("${KESTRINO_HOMEPAGE_URL}" STREQUAL "")
    set(KESTRINO_HOMEPAGE_URL "https://${KESTRINO_SERVICE_HOST}/")
endif()
if("${KESTRINO_SCREENSHOT_URL}" STREQUAL "")
    set(KESTRINO_SCREENSHOT_URL
        "https://${KESTRINO_SERVICE_HOST}/kestrino/screenshots/workspace.png")
endif()
if("${KESTRINO_BUG_TRACKER_URL}" STREQUAL "")
    set(KESTRINO_BUG_TRACKER_URL "https://${KESTRINO_SERVICE_HOST}/contact")
endif()

foreach(setting KESTRINO_DONATION_PAGE_URL KESTRINO_HOMEPAGE_URL KESTRINO_BUG_TRACKER_URL
                KESTRINO_SCREENSHOT_URL)
    if(NOT "${${setting}}" MATCHES "^https://[^/?#@ <>&\"]+(/[^ <>&\"]*)?$")
        message(FATAL_ERROR "${setting}=\"${${setting}}\" is not an https address.")
    endif()
endforeach()
# The feed's signature is fetched from the feed's address plus ".sig", so the address carries no
# query or fragment.
if(NOT "${KESTRINO_UPDATE_FEED_URL}" STREQUAL ""
   AND NOT "${KESTRINO_UPDATE_FEED_URL}" MATCHES "^https://[^/?#@ ]+/[^?# ]*[^/?# ]$")
    message(FATAL_ERROR
        "KESTRINO_UPDATE_FEED_URL=\"${KESTRINO_UPDATE_FEED_URL}\" is not an https address of a "
        "file (such as \"https://example.com/updates/feed.json\", no query or fragment); give "
        "none for a build without updates.")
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


set(kestrino_feed_shown "${KESTRINO_UPDATE_FEED_URL}")
if(kestrino_feed_shown STREQUAL "")
    set(kestrino_feed_shown "none")
endif()
message(STATUS "Kestrino for https://${KESTRINO_SERVICE_HOST}, authorization host "
               "${KESTRINO_AUTHORIZATION_HOST}, donation page ${KESTRINO_DONATION_PAGE_URL}, "
               "update feed ${kestrino_feed_shown}, home page ${KESTRINO_HOMEPAGE_URL}, "
               "bug tracker ${KESTRINO_BUG_TRACKER_URL}")
