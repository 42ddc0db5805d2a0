if(TARGET qv_tracer AND TARGET qv_sample_art)
  qv_add_benchmark(NAME tracer_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tracer.cpp LIBS qv_tracer qv_sample_art)
endif()
