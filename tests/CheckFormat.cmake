# Fails when a C or C++ source differs from what the project's .clang-format makes of it: every
# .c, .cpp and .h of the project's folders (build folders, wherever they are, hold none of them).
set(patterns)
foreach(folder app navigation downloads page commands platform tests bench)
    foreach(extension c cpp h)
        list(APPEND patterns ${SOURCE_DIR}/${folder}/*.${extension})
    endforeach()
endforeach()
file(GLOB_RECURSE sources ${patterns})
list(LENGTH sources count)
if(count EQUAL 0)
    message(FATAL_ERROR "no sources found under ${SOURCE_DIR}")
endif()
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror --style=file ${sources}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "clang-format: the files above need formatting (clang-format -i)")
endif()
message(STATUS "clang-format: ${count} files as formatted")
