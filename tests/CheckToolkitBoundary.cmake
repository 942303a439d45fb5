# Fails when a file of the layers below gtk/, or of the unit tests and their fakes, includes a
# GTK, GLib, GIO, libadwaita, libsoup, JSC or WebKit header.
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/platform/* ${SOURCE_DIR}/support/* ${SOURCE_DIR}/navigation/*
     ${SOURCE_DIR}/downloads/* ${SOURCE_DIR}/page/* ${SOURCE_DIR}/desktop/* ${SOURCE_DIR}/commands/*
     ${SOURCE_DIR}/updater/* ${SOURCE_DIR}/app/* ${SOURCE_DIR}/tests/unit/*
     ${SOURCE_DIR}/tests/fakes/*)
set(offenders "")
foreach(source IN LISTS sources)
    file(STRINGS ${SOURCE_DIR}/${source} hits
         REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](gtk|gdk|glib|gio|gobject|adwaita|libsoup|jsc|webkit)[^>\"]*[>\"]")
    if(hits)
        list(APPEND offenders "${source}: ${hits}")
    endif()
endforeach()
if(offenders)
    string(REPLACE ";" "\n  " text "${offenders}")
    message(FATAL_ERROR "toolkit headers outside gtk:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "no toolkit header outside gtk in ${count} files")
