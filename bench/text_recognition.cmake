if(TARGET qv_text AND TARGET qv_vec_bridge)
  qv_add_benchmark(NAME bench_text_recognition SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_recognition.cpp
    LIBS qv_text qv_vec_bridge qv_imaging)
  if(TARGET bench_text_recognition)
    target_compile_definitions(bench_text_recognition PRIVATE QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  endif()
endif()
