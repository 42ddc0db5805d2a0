if(TARGET qv_export)
  # The plain per-colour copy is compiled in as the peer the exporter is measured against.
  qv_add_benchmark(NAME bench_separations
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/separations.cpp
            ${PROJECT_SOURCE_DIR}/engine/export/tests/separations_reference.cpp
    LIBS qv_export qv_vec qv_svg)
endif()
