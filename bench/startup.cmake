# Whole-process cost of the real executable; needs the command line in the build.
if(TARGET quorvel)
  qv_add_benchmark(NAME bench_startup SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup.cpp LIBS qv_imaging)
  if(TARGET bench_startup)
    target_compile_definitions(bench_startup PRIVATE QUORVEL_EXECUTABLE="$<TARGET_FILE:quorvel>")
    add_dependencies(bench_startup quorvel)
  endif()
endif()
