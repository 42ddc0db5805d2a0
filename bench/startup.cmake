# Whole-process cost of the real executable; needs the command line in the build. The yardstick
# module holds the facetor body alone, built from the same sources as the executable's own facetor
# but linked as any module is: beside a copy of the executable, a build without the model, text
# recognition or network client.
if(TARGET quorvel)
  qv_add_benchmark(NAME bench_startup SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup.cpp LIBS qv_imaging)
  if(TARGET bench_startup)
    add_library(bench_startup_lean_commands MODULE
      ${CMAKE_CURRENT_LIST_DIR}/lean_command_module_entry.cpp
      ${PROJECT_SOURCE_DIR}/cli/facetor_in_executable.cpp
      ${PROJECT_SOURCE_DIR}/cli/actions/facetor_action.cpp
      ${PROJECT_SOURCE_DIR}/cli/output_path.cpp)
    set_target_properties(bench_startup_lean_commands PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden)
    target_link_options(bench_startup_lean_commands PRIVATE -Wl,--exclude-libs,ALL)
    target_link_libraries(bench_startup_lean_commands PRIVATE qv_cli qv_vec_bridge qv_imaging qv_files)
    target_compile_definitions(bench_startup PRIVATE
      QUORVEL_EXECUTABLE="$<TARGET_FILE:quorvel>"
      QV_LEAN_COMMAND_MODULE="$<TARGET_FILE:bench_startup_lean_commands>"
      QV_COMMAND_MODULE_NAME="$<TARGET_FILE_NAME:quorvel-commands>")
    add_dependencies(bench_startup quorvel quorvel-commands bench_startup_lean_commands)
  endif()
endif()
