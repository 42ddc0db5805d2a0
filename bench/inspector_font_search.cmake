if(TARGET qv_app_inspector)
  qv_add_benchmark(NAME bench_inspector_font_search SOURCES ${CMAKE_CURRENT_LIST_DIR}/inspector_font_search.cpp
                   LIBS qv_app_inspector Qt6::Widgets)
endif()
