if(TARGET qv_vec AND TARGET qv_tracer)
  qv_add_benchmark(NAME bench_render SOURCES ${CMAKE_CURRENT_LIST_DIR}/render.cpp LIBS qv_vec qv_svgdoc)
endif()
