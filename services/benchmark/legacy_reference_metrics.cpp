#include "services/benchmark/legacy_reference_metrics.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "base/files/text_file.h"
#include "engine/vec_bridge/record_json.h"

namespace qv::LegacyFixtureBenchmark {
namespace {

using nlohmann::json;

ReferenceAccuracy decodeAccuracy(const json& value, std::string_view record) {
    const RecordReader r = readRecord(value, record);
    return {r.number("ssim"), r.number("edge_iou"), r.number("composite")};
}

std::optional<ReferenceAccuracy> optionalAccuracy(const RecordReader& r, const char* key,
                                                  std::string_view record) {
    if (!r.has(key))
        return std::nullopt;
    return decodeAccuracy(r.member(key), record);
}

}  // namespace

void from_json(const json& value, ReferenceMetricsFile& file) {
    const RecordReader r = readRecord(value, "ReferenceMetricsFile");
    file.precision = r.optionalText("precision");
    file.results.clear();
    for (const json& entry : r.list("results")) {
        const RecordReader e = readRecord(entry, "ReferenceFixture");
        file.results.push_back({e.text("fixture"), optionalAccuracy(e, "fast", "ReferenceAccuracy"),
                                optionalAccuracy(e, "accurate", "ReferenceAccuracy")});
    }
}

ReferenceTable referenceTable(const ReferenceMetricsFile& file) {
    ReferenceTable table;
    for (const ReferenceFixture& entry : file.results) table[entry.fixture] = entry.accurate;
    return table;
}

ReferenceTable readReferenceTable(const std::filesystem::path& file) {
    const std::string text = Files::readTextFile(file);
    try {
        return referenceTable(json::parse(text).get<ReferenceMetricsFile>());
    } catch (const std::exception& error) {
        throw std::runtime_error("The reference metrics file " + file.string() +
                                 " could not be decoded: " + error.what());
    }
}

}  // namespace qv::LegacyFixtureBenchmark
