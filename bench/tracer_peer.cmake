# quorvel facetor against the npm colour tracer, as whole processes on two corpus buckets; needs the
# command line, node and npm. The peer's lock file is copied into the build tree here and
# installed by the benchmark itself the first time it runs (never by the build or the tests).
find_program(QV_BENCH_NODE node)
find_program(QV_BENCH_NPM npm)
if(TARGET quorvel AND TARGET qv_pipeline AND QV_BENCH_NODE AND QV_BENCH_NPM)
  qv_add_benchmark(NAME bench_tracer_peer SOURCES ${CMAKE_CURRENT_LIST_DIR}/tracer_peer.cpp LIBS qv_pipeline qv_imaging)
  if(TARGET bench_tracer_peer)
    set(peer_dir ${CMAKE_CURRENT_BINARY_DIR}/imagetracer)
    foreach(file package.json package-lock.json trace.js)
      configure_file(${CMAKE_CURRENT_LIST_DIR}/imagetracer/${file} ${peer_dir}/${file} COPYONLY)
    endforeach()
    target_compile_definitions(bench_tracer_peer PRIVATE
      QUORVEL_EXECUTABLE="$<TARGET_FILE:quorvel>"
      QV_TRACER_PEER_DIR="${peer_dir}"
      QV_NODE="${QV_BENCH_NODE}"
      QV_NPM="${QV_BENCH_NPM}"
      QV_CMAKE="${CMAKE_COMMAND}"
      QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    add_dependencies(bench_tracer_peer quorvel quorvel-commands)
  endif()
endif()
