# Whole-process cost of the real executable; needs the command line in the build.
if(TARGET quorvel)
  qv_add_benchmark(NAME startup_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup.cpp LIBS qv_imaging)
  if(TARGET startup_bench)
    target_compile_definitions(startup_bench PRIVATE QUORVEL_EXECUTABLE="$<TARGET_FILE:quorvel>")
    add_dependencies(startup_bench quorvel)
  endif()
endif()
