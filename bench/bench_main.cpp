// Every benchmark program runs with the process set up as the command line sets
// itself up, so that the figures are the ones users get.

#include <benchmark/benchmark.h>

#include "base/imaging/buffer_reuse.h"

int main(int argc, char** argv) {
    qv::BufferReuse::keepFreedImageBuffers();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
