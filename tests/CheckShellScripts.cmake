# Fails on what shellcheck finds in the project's shell scripts, found when the check runs so that
# a new script is checked without configuring again.
file(GLOB scripts ${SOURCE_DIR}/scripts/*.sh ${SOURCE_DIR}/tests/fuzz/*.sh ${SOURCE_DIR}/bench/*.sh
     ${SOURCE_DIR}/.ci/run)
list(LENGTH scripts count)
if(count EQUAL 0)
    message(FATAL_ERROR "no shell scripts found under ${SOURCE_DIR}")
endif()
execute_process(COMMAND ${SHELLCHECK} ${scripts} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "shellcheck: the scripts above need a change (or a reasoned directive)")
endif()
message(STATUS "shellcheck: ${count} scripts without a finding")
