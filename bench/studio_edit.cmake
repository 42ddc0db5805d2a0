if(TARGET qv_app_services)
  qv_add_benchmark(NAME bench_studio_edit SOURCES ${CMAKE_CURRENT_LIST_DIR}/studio_edit.cpp
                   LIBS qv_app_services qv_imaging Qt6::Core)
endif()
