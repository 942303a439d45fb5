# Fails when a file outside platform/gtk includes a GTK, GLib, GIO, libadwaita, libsoup, JSC or
# WebKit header.
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/app/* ${SOURCE_DIR}/navigation/* ${SOURCE_DIR}/downloads/*
     ${SOURCE_DIR}/page/* ${SOURCE_DIR}/commands/* ${SOURCE_DIR}/platform/*
     ${SOURCE_DIR}/tests/unit/* ${SOURCE_DIR}/tests/fakes/*)
set(offenders "")
foreach(source IN LISTS sources)
    if(source MATCHES "^platform/gtk/")
        continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${source} hits
         REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](gtk|gdk|glib|gio|gobject|adwaita|libsoup|jsc|webkit)[^>\"]*[>\"]")
    if(hits)
        list(APPEND offenders "${source}: ${hits}")
    endif()
endforeach()
if(offenders)
    string(REPLACE ";" "\n  " text "${offenders}")
    message(FATAL_ERROR "toolkit headers outside platform/gtk:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "no toolkit header outside platform/gtk in ${count} files")
