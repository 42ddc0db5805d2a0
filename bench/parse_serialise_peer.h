#pragma once
// The peer the export benchmarks measure against: one parse and serialise of the same
// document, the least any rewrite of it costs, in this thread's processor time. Also the
// traced documents they share, made once per size.

#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/thread_time.h"
#include "bench/traced_documents.h"
#include "base/svg/xml_document.h"

namespace qv::bench {

// The mean of some rounds of parsing and serialising the document.
inline double parseAndSerialiseSeconds(const std::string& svg) {
    constexpr int kRounds = 20;
    const double start = threadSeconds();
    for (int round = 0; round < kRounds; ++round) benchmark::DoNotOptimize(XMLDocument::parse(svg).serializeRoot());
    return (threadSeconds() - start) / kRounds;
}

// One disc size at every picture size: a larger picture has more discs, more paths and more
// colours, about one a disc, as a traced photo has many.
constexpr int kDiscCell = 24;

inline const std::string& tracedDocumentOfSize(int size) {
    static std::map<int, std::string> documents;
    auto found = documents.find(size);
    if (found == documents.end()) found = documents.emplace(size, tracedDocument(size, kDiscCell)).first;
    return found->second;
}

}  // namespace qv::bench
