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
foreach(setting KESTRINO_VERSION KESTRINO_BUILD_NUMBER)
    if(NOT "${${setting}}" MATCHES "^[A-Za-z0-9._+~-]*$")
        message(FATAL_ERROR "${setting}=\"${${setting}}\" may hold only letters, digits and . _ + ~ -")
    endif()
endforeach()

