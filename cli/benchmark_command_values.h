#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The parsed values of the benchmark commands, kept exactly as typed: the actions check them.
namespace qv {

struct BenchmarkRunCommand {
    std::optional<std::string> fixturesDir;
    std::optional<std::string> manifest;
    std::string modes = "accurate,fast,facetor";
    std::string outDir = "benchmarks/corpus_results";
    bool resume = false;
    std::optional<int64_t> limit;
    std::optional<std::string> bucket;
    std::vector<std::string> externalDir;
    std::optional<std::string> metrics;
    std::string precision = "q8";
};

struct BenchmarkBuildCorpusCommand {
    std::string corpusDir = "benchmarks/corpus";
    std::string manifest = "benchmarks/corpus_manifest.json";
    std::optional<std::string> fixturesDir;
    int64_t perBucket = 15;
};

}  // namespace qv
