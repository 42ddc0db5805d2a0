/*
 * Gives each trace mode a raw string form and parses it back, builds trace requests from either a
 * file path or in-memory image bytes, and holds the fixed sampling settings for the default
 * decodes and for loop recovery. Parsing walks allNativeTraceModes() and compares each mode's
 * rawValue, so the two functions must list the same modes. JSON conversion of modes, candidate
 * specs and accuracy metrics goes through the shared record codec for both json flavours. Reads
 * pass libraryRecords() as the record family.
 */
#include "engine/pipeline/native_engine_protocol.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "base/json/record_codec.h"
#include "base/json/record_families.h"

namespace qv {

const std::vector<NativeTraceMode>& allNativeTraceModes() {
    static const std::vector<NativeTraceMode> modes{NativeTraceMode::automatic, NativeTraceMode::fast,
                                                    NativeTraceMode::accurate, NativeTraceMode::facetor};
    return modes;
}

std::string_view rawValue(NativeTraceMode mode) {
    switch (mode) {
        case NativeTraceMode::automatic:
            return "auto";
        case NativeTraceMode::fast:
            return "fast";
        case NativeTraceMode::accurate:
            return "accurate";
        case NativeTraceMode::facetor:
            return "facetor";
    }
    // Reached only for a value outside the four enumerators, such as an integer cast to the enum;
    // it then maps to "auto".
    return "auto";
}

std::optional<NativeTraceMode> nativeTraceModeFromRaw(std::string_view raw) {
    for (NativeTraceMode mode : allNativeTraceModes()) {
        // Exact, case-sensitive match; "Auto" or " auto" finds nothing and yields nullopt.
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

NativeTraceRequest::NativeTraceRequest(std::filesystem::path imageURL, NativeTraceMode mode, bool colorSnap,
                                       std::optional<bool> stripBackground, int64_t maxTokens)
    : imageURL_(std::move(imageURL)),
      mode_(mode),
      colorSnap_(colorSnap),
      stripBackground_(stripBackground),
      maxTokens_(maxTokens) {}

NativeTraceRequest::NativeTraceRequest(std::vector<uint8_t> imageData, NativeTraceMode mode, bool colorSnap,
                                       std::optional<bool> stripBackground, int64_t maxTokens)
    : imageData_(std::move(imageData)),
      mode_(mode),
      colorSnap_(colorSnap),
      stripBackground_(stripBackground),
      maxTokens_(maxTokens) {}

const std::vector<CandidateSpec>& defaultCandidateSpecs() {
    // Each brace list fills CandidateSpec in declaration order: name, temperature, topP, topK,
    // repetitionPenalty, seed. For example, "balanced" is temperature 0.5, topP 0.92, topK 0,
    // penalty 1.05, seed 29. "greedy" has no seed.
    static const std::vector<CandidateSpec> specs{
        {"greedy", 0.0f, 1.0f, 0, 1.0f, std::nullopt},
        {"low_temp", 0.25f, 0.95f, 0, 1.0f, 11},
        {"balanced", 0.5f, 0.92f, 0, 1.05f, 29},
    };
    return specs;
}

const CandidateSpec& loopRecoverySpec() {
    // Unlike the defaults, this spec sets a nonzero topK (50) and the highest repetition penalty
    // (1.08).
    static const CandidateSpec spec{"loop_recovery", 0.45f, 0.92f, 50, 1.08f, 42};
    return spec;
}

void to_json(nlohmann::json& j, NativeTraceMode mode) {
    // Writes the mode's raw string, so JSON holds "fast" rather than an enum ordinal.
    RecordJSON::writeRawValue(j, mode);
}
void to_json(nlohmann::ordered_json& j, NativeTraceMode mode) {
    RecordJSON::writeRawValue(j, mode);
}
void from_json(const nlohmann::json& j, NativeTraceMode& mode) {
    // Parses through RawValues<NativeTraceMode>, so only the four raw strings are accepted.
    mode = RecordJSON::readRawValue<NativeTraceMode>(j, libraryRecords());
}
void from_json(const nlohmann::ordered_json& j, NativeTraceMode& mode) {
    mode = RecordJSON::readRawValue<NativeTraceMode>(j, libraryRecords());
}

void to_json(nlohmann::json& j, const CandidateSpec& spec) {
    RecordJSON::write(j, spec);
}
void to_json(nlohmann::ordered_json& j, const CandidateSpec& spec) {
    RecordJSON::write(j, spec);
}
void from_json(const nlohmann::json& j, CandidateSpec& spec) {
    RecordJSON::read(j, spec, libraryRecords());
}
void from_json(const nlohmann::ordered_json& j, CandidateSpec& spec) {
    RecordJSON::read(j, spec, libraryRecords());
}

void to_json(nlohmann::json& j, const NativeAccuracyMetrics& m) {
    RecordJSON::write(j, m);
}
void to_json(nlohmann::ordered_json& j, const NativeAccuracyMetrics& m) {
    RecordJSON::write(j, m);
}
void from_json(const nlohmann::json& j, NativeAccuracyMetrics& m) {
    RecordJSON::read(j, m, libraryRecords());
}
void from_json(const nlohmann::ordered_json& j, NativeAccuracyMetrics& m) {
    RecordJSON::read(j, m, libraryRecords());
}

}  // namespace qv
