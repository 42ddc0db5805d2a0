if(TARGET qv_model_adapter)
  qv_add_benchmark(NAME bench_model_decode SOURCES ${CMAKE_CURRENT_LIST_DIR}/model_decode.cpp LIBS qv_model qv_model_adapter)
endif()
