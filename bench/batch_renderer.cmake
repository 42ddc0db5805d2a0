if(TARGET qv_batch)
  qv_add_benchmark(NAME bench_batch_renderer
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/batch_renderer.cpp
    LIBS qv_batch qv_export qv_vec)
endif()
