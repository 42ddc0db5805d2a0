#include "engine/pipeline/native_engine_protocol.h"

#include <charconv>
#include <cstdlib>
#include <utility>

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
    return "auto";
}

std::optional<NativeTraceMode> nativeTraceModeFromRaw(std::string_view raw) {
    for (NativeTraceMode mode : allNativeTraceModes()) {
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
    static const std::vector<CandidateSpec> specs{
        {"greedy", 0.0f, 1.0f, 0, 1.0f, std::nullopt},
        {"low_temp", 0.25f, 0.95f, 0, 1.0f, 11},
        {"balanced", 0.5f, 0.92f, 0, 1.05f, 29},
    };
    return specs;
}

const CandidateSpec& loopRecoverySpec() {
    static const CandidateSpec spec{"loop_recovery", 0.45f, 0.92f, 50, 1.08f, 42};
    return spec;
}

namespace {

// A float written through double would show its binary noise (0.949999988...);
// the shortest decimal that reads back as the same float is what a reader expects.
double shortestDecimal(float value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc{})
        return value;
    *end = '\0';
    return std::strtod(buffer, nullptr);
}

template <class Json>
void writeMode(Json& j, NativeTraceMode mode) {
    j = std::string(rawValue(mode));
}

template <class Json>
void readMode(const Json& j, NativeTraceMode& mode) {
    const auto raw = j.template get<std::string>();
    auto parsed = nativeTraceModeFromRaw(raw);
    if (!parsed)
        throw Json::other_error::create(501, "unknown trace mode '" + raw + "'", &j);
    mode = *parsed;
}

template <class Json>
void writeSpec(Json& j, const CandidateSpec& spec) {
    j = Json::object();
    j["name"] = spec.name;
    j["temperature"] = shortestDecimal(spec.temperature);
    j["topP"] = shortestDecimal(spec.topP);
    j["topK"] = spec.topK;
    j["repetitionPenalty"] = shortestDecimal(spec.repetitionPenalty);
    if (spec.seed)
        j["seed"] = *spec.seed;
}

template <class Json>
void readSpec(const Json& j, CandidateSpec& spec) {
    CandidateSpec out;
    out.name = j.at("name").template get<std::string>();
    out.temperature = j.at("temperature").template get<float>();
    out.topP = j.at("topP").template get<float>();
    out.topK = j.at("topK").template get<int64_t>();
    out.repetitionPenalty = j.at("repetitionPenalty").template get<float>();
    auto seed = j.find("seed");
    if (seed != j.end() && !seed->is_null())
        out.seed = seed->template get<uint64_t>();
    spec = std::move(out);
}

template <class Json>
void writeMetrics(Json& j, const NativeAccuracyMetrics& m) {
    j = Json::object();
    j["ssim"] = m.ssim;
    j["edge_iou"] = m.edgeIoU;
    j["composite"] = m.composite;
    j["byte_size"] = m.byteSize;
    j["element_count"] = m.elementCount;
}

template <class Json>
void readMetrics(const Json& j, NativeAccuracyMetrics& m) {
    m = NativeAccuracyMetrics{j.at("ssim").template get<double>(), j.at("edge_iou").template get<double>(),
                              j.at("composite").template get<double>(),
                              j.at("byte_size").template get<int64_t>(),
                              j.at("element_count").template get<int64_t>()};
}

}  // namespace

void to_json(nlohmann::json& j, NativeTraceMode mode) {
    writeMode(j, mode);
}
void to_json(nlohmann::ordered_json& j, NativeTraceMode mode) {
    writeMode(j, mode);
}
void from_json(const nlohmann::json& j, NativeTraceMode& mode) {
    readMode(j, mode);
}
void from_json(const nlohmann::ordered_json& j, NativeTraceMode& mode) {
    readMode(j, mode);
}

void to_json(nlohmann::json& j, const CandidateSpec& spec) {
    writeSpec(j, spec);
}
void to_json(nlohmann::ordered_json& j, const CandidateSpec& spec) {
    writeSpec(j, spec);
}
void from_json(const nlohmann::json& j, CandidateSpec& spec) {
    readSpec(j, spec);
}
void from_json(const nlohmann::ordered_json& j, CandidateSpec& spec) {
    readSpec(j, spec);
}

void to_json(nlohmann::json& j, const NativeAccuracyMetrics& m) {
    writeMetrics(j, m);
}
void to_json(nlohmann::ordered_json& j, const NativeAccuracyMetrics& m) {
    writeMetrics(j, m);
}
void from_json(const nlohmann::json& j, NativeAccuracyMetrics& m) {
    readMetrics(j, m);
}
void from_json(const nlohmann::ordered_json& j, NativeAccuracyMetrics& m) {
    readMetrics(j, m);
}

}  // namespace qv
