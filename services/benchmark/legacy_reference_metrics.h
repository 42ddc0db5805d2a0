#pragma once
// The reference metrics the legacy fixture benchmark compares the accurate mode against: a JSON
// file of per-fixture scores recorded from an earlier, trusted run.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace qv::LegacyFixtureBenchmark {

struct ReferenceAccuracy {
    double ssim = 0;       // "ssim"
    double edgeIoU = 0;    // "edge_iou"
    double composite = 0;  // "composite"
};

struct ReferenceFixture {
    std::string fixture;                    // the fixture's file name
    std::optional<ReferenceAccuracy> fast;  // read, not compared
    std::optional<ReferenceAccuracy> accurate;
};

struct ReferenceMetricsFile {
    std::optional<std::string> precision;   // read, not compared
    std::vector<ReferenceFixture> results;  // required
};

// Unknown keys are ignored; a missing required key or a value of another type throws
// RecordDecodingError.
void from_json(const nlohmann::json& json, ReferenceMetricsFile& file);

// Each fixture's accurate reference (absent when its entry has none); a later entry for the
// same fixture replaces an earlier one.
using ReferenceTable = std::map<std::string, std::optional<ReferenceAccuracy>>;
ReferenceTable referenceTable(const ReferenceMetricsFile& file);

// Reads and decodes the file; throws std::runtime_error naming the file when it cannot be read
// or decoded.
ReferenceTable readReferenceTable(const std::filesystem::path& file);

}  // namespace qv::LegacyFixtureBenchmark
