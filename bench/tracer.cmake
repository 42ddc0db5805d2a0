if(TARGET qv_tracer AND TARGET qv_samples)
  qv_add_benchmark(NAME bench_tracer SOURCES ${CMAKE_CURRENT_LIST_DIR}/tracer.cpp LIBS qv_tracer qv_samples)
endif()
