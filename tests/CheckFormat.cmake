# Fails when a C++ source differs from what the project's .clang-format makes of it.
file(GLOB_RECURSE sources
     ${SOURCE_DIR}/app/*.cpp ${SOURCE_DIR}/app/*.h ${SOURCE_DIR}/navigation/*.cpp
     ${SOURCE_DIR}/navigation/*.h ${SOURCE_DIR}/downloads/*.cpp ${SOURCE_DIR}/downloads/*.h
     ${SOURCE_DIR}/page/*.cpp ${SOURCE_DIR}/page/*.h ${SOURCE_DIR}/commands/*.cpp
     ${SOURCE_DIR}/commands/*.h ${SOURCE_DIR}/platform/*.cpp ${SOURCE_DIR}/platform/*.h
     ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/bench/*.cpp)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror --style=file ${sources}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "clang-format: the files above need formatting (clang-format -i)")
endif()
