/*
 * Decodes the reference metrics JSON through the record codec and flattens it into a map from
 * fixture file name to its optional accurate scores, which the benchmark looks up by exact name.
 */
#include "services/benchmark/legacy_reference_metrics.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "base/files/text_file.h"
#include "base/json/record_codec.h"
#include "base/json/record_families.h"

namespace qv::LegacyFixtureBenchmark {

using nlohmann::json;

// These overloads sit in the types' namespace so nlohmann's get finds them by argument-dependent
// lookup; each defers to the field tables in the header.
void from_json(const json& value, ReferenceAccuracy& accuracy) {
    RecordJSON::read(value, accuracy, recordDecoding());
}
void from_json(const json& value, ReferenceFixture& fixture) {
    RecordJSON::read(value, fixture, recordDecoding());
}
void from_json(const json& value, ReferenceMetricsFile& file) {
    RecordJSON::read(value, file, recordDecoding());
}

ReferenceTable referenceTable(const ReferenceMetricsFile& file) {
    ReferenceTable table;
    // Entries without accurate scores still get a key, mapped to an empty optional.
    for (const ReferenceFixture& entry : file.results) table[entry.fixture] = entry.accurate;
    return table;
}

ReferenceTable readReferenceTable(const std::filesystem::path& file) {
    // The read sits outside the try, so its exceptions pass through without the decode message
    // added below.
    const std::string text = Files::readTextFile(file);
    try {
        return referenceTable(json::parse(text).get<ReferenceMetricsFile>());
    } catch (const std::exception& error) {
        throw std::runtime_error("The reference metrics file " + file.string() +
                                 " could not be decoded: " + error.what());
    }
}

}  // namespace qv::LegacyFixtureBenchmark
