if(TARGET qv_vec AND TARGET qv_fabrication)
  qv_add_benchmark(NAME bench_fabrication SOURCES ${CMAKE_CURRENT_LIST_DIR}/fabrication.cpp LIBS qv_vec qv_fabrication)
endif()
