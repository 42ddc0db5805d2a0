if(TARGET qv_clustering)
  qv_add_benchmark(NAME bench_clustering SOURCES ${CMAKE_CURRENT_LIST_DIR}/clustering.cpp LIBS qv_clustering)
endif()
