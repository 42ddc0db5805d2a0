if(TARGET qv_export)
  qv_add_benchmark(NAME bench_code_export
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/code_export.cpp
    LIBS qv_export qv_vec qv_svg)
endif()
