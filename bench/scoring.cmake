if(TARGET qv_pipeline)
  qv_add_benchmark(NAME bench_scoring SOURCES ${CMAKE_CURRENT_LIST_DIR}/scoring.cpp LIBS qv_pipeline)
endif()
