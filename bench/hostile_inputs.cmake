if(TARGET qv_export AND TARGET qv_vec AND TARGET qv_svgdoc)
  qv_add_benchmark(NAME bench_hostile_inputs SOURCES ${CMAKE_CURRENT_LIST_DIR}/hostile_inputs.cpp
    LIBS qv_export qv_vec qv_svgdoc qv_svg)
endif()
