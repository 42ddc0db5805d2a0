if(TARGET qv_app_viewmodels_testing)
  qv_add_benchmark(NAME bench_studio_intake SOURCES ${CMAKE_CURRENT_LIST_DIR}/studio_intake.cpp
                   LIBS qv_app_viewmodels qv_app_viewmodels_testing qv_imaging Qt6::Core)
endif()
