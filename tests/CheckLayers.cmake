cmake_minimum_required(VERSION 3.25)
# Fails when a file includes a project header of a layer it may not see. The layers point down:
# the platform interfaces at the bottom, the pure logic above them, the controller above that,
# and the toolkit layer on top. Each row: a folder and the project folders its files may include
# (besides their own folder and the generated build settings under kestrino/).
set(layers
    "platform|"
    "support|platform"
    "navigation|platform support"
    "downloads|platform support navigation"
    "page|platform support navigation"
    "desktop|platform support"
    "commands|platform"
    "updater|platform support"
    "app|platform support navigation downloads page desktop commands updater"
    "gtk|platform support navigation downloads page desktop commands updater")
# The project's top folders: an include that starts with one of them is a project header.
set(project_folders platform support navigation downloads page desktop commands updater app gtk
                    bench)
# The toolkit layer's entry is where the controller is made; nothing else there sees app/.
set(entry gtk/main.cpp)

set(offenders "")
set(count 0)
foreach(row IN LISTS layers)
    string(REPLACE "|" ";" parts "${row}")
    list(GET parts 0 folder)
    list(LENGTH parts length)
    set(allowed "")
    if(length GREATER 1)
        list(GET parts 1 allowed)
        string(REPLACE " " ";" allowed "${allowed}")
    endif()
    list(APPEND allowed ${folder})
    file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h
         ${SOURCE_DIR}/${folder}/*.cpp)
    foreach(source IN LISTS sources)
        math(EXPR count "${count} + 1")
        file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
            string(REGEX MATCH "^[^/]+" top "${header}")
            if(NOT top IN_LIST project_folders OR header MATCHES "^${folder}/")
                continue()
            endif()
            set(permitted FALSE)
            foreach(below IN LISTS allowed)
                if(header MATCHES "^${below}/")
                    set(permitted TRUE)
                endif()
            endforeach()
            if(source STREQUAL entry AND header MATCHES "^app/")
                set(permitted TRUE)
            endif()
            if(NOT permitted)
                list(JOIN allowed ", " seen)
                list(APPEND offenders "${source} includes ${header} (${folder}/ sees only ${seen})")
            endif()
        endforeach()
    endforeach()
endforeach()
if(offenders)
    string(REPLACE ";" "\n  " text "${offenders}")
    message(FATAL_ERROR "includes that point up or across the layers:\n  ${text}")
endif()
message(STATUS "every include in ${count} files points down the layers")
