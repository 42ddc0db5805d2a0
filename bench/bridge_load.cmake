if(TARGET qv_bridge)
  qv_add_benchmark(NAME bench_bridge_load SOURCES ${CMAKE_CURRENT_LIST_DIR}/bridge_load.cpp LIBS qv_bridge qv_encoding)
endif()
