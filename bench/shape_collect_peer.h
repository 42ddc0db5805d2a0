#pragma once
// The peer the fabrication and CAD benchmarks measure against: parsing a traced document into
// the tree and collecting its shapes, the work every fabrication operation and export starts with.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "bench/traced_documents.h"
#include "vec/fabrication/shape_collect.h"

namespace qv::bench {

// `textAsOutlines` matches how the measured operation reads live text.
inline void parseAndCollectShapes(benchmark::State& state, bool textAsOutlines) {
    const std::string svg = tracedDocument(static_cast<int>(state.range(0)));
    std::size_t shapes = 0;
    for (auto _ : state) {
        const auto collected =
            qv::fabrication::svg_collect_tree_shapes(qv::fabrication::read_svg_document(svg, textAsOutlines));
        shapes = collected.size();
        benchmark::DoNotOptimize(shapes);
    }
    state.counters["shapes"] = static_cast<double>(shapes);
    state.counters["svg_kib"] = static_cast<double>(svg.size()) / 1024.0;
}

}  // namespace qv::bench
