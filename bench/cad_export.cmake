if(TARGET qv_vec AND TARGET qv_fabrication)
  qv_add_benchmark(NAME bench_cad_export SOURCES ${CMAKE_CURRENT_LIST_DIR}/cad_export.cpp LIBS qv_vec qv_fabrication)
endif()
