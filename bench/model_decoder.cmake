if(TARGET qv_model)
  qv_add_benchmark(NAME bench_model_decoder SOURCES ${CMAKE_CURRENT_LIST_DIR}/model_decoder.cpp LIBS qv_model)
endif()
