# The floor check runs with every build: a file may include headers of its own folder and of the
# folders before it in QV_ALL_SUBDIRS, never of one after it (scripts/check_floors.py). It reads
# the whole tree, not only the folders being built, and takes a fraction of a second.
# Debian's interpreter first: a version manager's shim on PATH costs more than the check itself.
find_program(QV_PYTHON3 python3 HINTS /usr/bin REQUIRED)
add_custom_target(qv_floor_check ALL
  COMMAND ${QV_PYTHON3} -B ${PROJECT_SOURCE_DIR}/scripts/check_floors.py ${PROJECT_SOURCE_DIR} ${QV_ALL_SUBDIRS}
  COMMENT "Checking that no folder includes a header of a floor above it"
  VERBATIM)

if(QV_BUILD_TESTS)
  add_test(NAME qv_floor_check_tests
    COMMAND ${QV_PYTHON3} -B ${PROJECT_SOURCE_DIR}/scripts/tests/check_floors_test.py)
endif()
