#pragma once
// The reference metrics the legacy fixture benchmark compares the accurate mode against: a JSON
// file of per-fixture scores recorded from an earlier, trusted run.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/json/record_table.h"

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

}  // namespace qv::LegacyFixtureBenchmark

template <>
struct qv::RecordTable<qv::LegacyFixtureBenchmark::ReferenceAccuracy> {
    using R = LegacyFixtureBenchmark::ReferenceAccuracy;
    static constexpr std::string_view name = "ReferenceAccuracy";
    static constexpr auto members = std::tuple{
        field("ssim", &R::ssim),
        field("edge_iou", &R::edgeIoU),
        field("composite", &R::composite),
    };
};

template <>
struct qv::RecordTable<qv::LegacyFixtureBenchmark::ReferenceFixture> {
    using R = LegacyFixtureBenchmark::ReferenceFixture;
    static constexpr std::string_view name = "ReferenceFixture";
    static constexpr auto members = std::tuple{
        field("fixture", &R::fixture),
        field("fast", &R::fast),
        field("accurate", &R::accurate),
    };
};

template <>
struct qv::RecordTable<qv::LegacyFixtureBenchmark::ReferenceMetricsFile> {
    using R = LegacyFixtureBenchmark::ReferenceMetricsFile;
    static constexpr std::string_view name = "ReferenceMetricsFile";
    static constexpr auto members = std::tuple{
        field("precision", &R::precision),
        field("results", &R::results),
    };
};

namespace qv::LegacyFixtureBenchmark {

// Unknown keys are ignored; a missing required key or a value of another type throws
// RecordDecodingError.
void from_json(const nlohmann::json& json, ReferenceAccuracy& accuracy);
void from_json(const nlohmann::json& json, ReferenceFixture& fixture);
void from_json(const nlohmann::json& json, ReferenceMetricsFile& file);

// Each fixture's accurate reference (absent when its entry has none); a later entry for the
// same fixture replaces an earlier one.
using ReferenceTable = std::map<std::string, std::optional<ReferenceAccuracy>>;
ReferenceTable referenceTable(const ReferenceMetricsFile& file);

// Reads and decodes the file; throws std::runtime_error naming the file when it cannot be read
// or decoded.
ReferenceTable readReferenceTable(const std::filesystem::path& file);

}  // namespace qv::LegacyFixtureBenchmark
