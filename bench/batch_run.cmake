if(TARGET qv_batch)
  qv_add_benchmark(NAME bench_batch_run
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/batch_run.cpp
    LIBS qv_batch qv_pipeline qv_imaging qv_vec)
endif()
