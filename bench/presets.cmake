if(TARGET qv_vec)
  qv_add_benchmark(NAME bench_presets SOURCES ${CMAKE_CURRENT_LIST_DIR}/presets.cpp LIBS qv_vec)
endif()
