#include "services/batch/batch_records.h"

#include "base/encoding/base64.h"
#include "base/json/pretty_json.h"

namespace qv {
namespace {

using Json = nlohmann::json;

// Readers that hold a member to the JSON type its table gives: a number never reads as a flag, a
// fraction never as an integer, and a missing required member fails the whole record.
const Json& required(const Json& j, const char* key) {
    if (!j.is_object())
        throw BatchRecordDecodingError("Expected a JSON object holding \"" + std::string(key) + "\".");
    const auto it = j.find(key);
    if (it == j.end())
        throw BatchRecordDecodingError("Missing required member \"" + std::string(key) + "\".");
    return *it;
}

[[noreturn]] void wrongType(const char* key, const char* expected) {
    throw BatchRecordDecodingError("Member \"" + std::string(key) + "\" is not " + expected + ".");
}

std::string readString(const Json& value, const char* key) {
    if (!value.is_string())
        wrongType(key, "a string");
    return value.get<std::string>();
}
double readNumber(const Json& value, const char* key) {
    if (!value.is_number())
        wrongType(key, "a number");
    return value.get<double>();
}
std::int64_t readInteger(const Json& value, const char* key) {
    if (!value.is_number_integer())
        wrongType(key, "an integer");
    return value.get<std::int64_t>();
}
bool readFlag(const Json& value, const char* key) {
    if (!value.is_boolean())
        wrongType(key, "a boolean");
    return value.get<bool>();
}
std::vector<std::string> readStrings(const Json& value, const char* key) {
    if (!value.is_array())
        wrongType(key, "an array of strings");
    std::vector<std::string> texts;
    for (const Json& element : value)
        texts.push_back(readString(element, key));
    return texts;
}

template <typename Read>
auto requiredMember(const Json& j, const char* key, Read read) {
    return read(required(j, key), key);
}

template <typename Read>
auto optionalMember(const Json& j, const char* key, Read read) -> std::optional<decltype(read(j, key))> {
    if (!j.is_object())
        throw BatchRecordDecodingError("Expected a JSON object.");
    const auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return std::nullopt;
    return read(*it, key);
}

template <typename T>
void putOptional(Json& j, const char* key, const std::optional<T>& value) {
    if (value)
        j[key] = *value;
}

NativeAccuracyMetrics readMetrics(const Json& j, const char* key) {
    if (!j.is_object())
        wrongType(key, "an object");
    return {requiredMember(j, "ssim", readNumber), requiredMember(j, "edge_iou", readNumber),
            requiredMember(j, "composite", readNumber), requiredMember(j, "byte_size", readInteger),
            requiredMember(j, "element_count", readInteger)};
}

}  // namespace

std::optional<std::vector<std::uint8_t>> BridgeArtifactPayload::decodedData() const {
    if (encoding == "base64")
        return Base64::decode(content, Base64::Strictness::strict);
    return std::vector<std::uint8_t>(content.begin(), content.end());
}

void to_json(Json& j, const BatchEvent& e) {
    j = Json{{"event", e.event}, {"file", e.file}, {"status", e.status}, {"outputs", e.outputs}};
    putOptional(j, "ssim", e.ssim);
    putOptional(j, "edge_iou", e.edgeIoU);
    putOptional(j, "composite", e.composite);
    putOptional(j, "mode_used", e.modeUsed);
    putOptional(j, "fallback_used", e.fallbackUsed);
    putOptional(j, "via_daemon", e.viaDaemon);
    putOptional(j, "elapsed_s", e.elapsedSeconds);
    putOptional(j, "error", e.error);
}

void from_json(const Json& j, BatchEvent& e) {
    e = BatchEvent{requiredMember(j, "event", readString),
                   requiredMember(j, "file", readString),
                   requiredMember(j, "status", readString),
                   optionalMember(j, "ssim", readNumber),
                   optionalMember(j, "edge_iou", readNumber),
                   optionalMember(j, "composite", readNumber),
                   optionalMember(j, "mode_used", readString),
                   optionalMember(j, "fallback_used", readFlag),
                   optionalMember(j, "via_daemon", readFlag),
                   optionalMember(j, "elapsed_s", readNumber),
                   requiredMember(j, "outputs", readStrings),
                   optionalMember(j, "error", readString)};
}

void to_json(Json& j, const BatchManifestItem& item) {
    j = Json{{"input_file", item.inputFile},       {"relative_path", item.relativePath},
             {"status", item.status},              {"fallback_used", item.fallbackUsed},
             {"via_daemon", item.viaDaemon},       {"elapsed_s", item.elapsedSeconds},
             {"outputs", item.outputs}};
    putOptional(j, "sha256", item.sha256);
    putOptional(j, "ssim", item.ssim);
    putOptional(j, "edge_iou", item.edgeIoU);
    putOptional(j, "composite", item.composite);
    putOptional(j, "winner_name", item.winnerName);
    putOptional(j, "mode_used", item.modeUsed);
    putOptional(j, "error", item.error);
}

void from_json(const Json& j, BatchManifestItem& item) {
    item = BatchManifestItem{requiredMember(j, "input_file", readString),
                             requiredMember(j, "relative_path", readString),
                             requiredMember(j, "status", readString),
                             optionalMember(j, "sha256", readString),
                             optionalMember(j, "ssim", readNumber),
                             optionalMember(j, "edge_iou", readNumber),
                             optionalMember(j, "composite", readNumber),
                             optionalMember(j, "winner_name", readString),
                             optionalMember(j, "mode_used", readString),
                             requiredMember(j, "fallback_used", readFlag),
                             requiredMember(j, "via_daemon", readFlag),
                             requiredMember(j, "elapsed_s", readNumber),
                             requiredMember(j, "outputs", readStrings),
                             optionalMember(j, "error", readString)};
}

void to_json(Json& j, const BatchManifest& m) {
    j = Json{{"version", m.version},     {"generated_at", m.generatedAt}, {"output_dir", m.outputDir},
             {"total_files", m.totalFiles}, {"processed", m.processed},  {"skipped", m.skipped},
             {"failed", m.failed},       {"via_daemon", m.viaDaemon},     {"items", m.items}};
}

void from_json(const Json& j, BatchManifest& m) {
    const Json& items = required(j, "items");
    if (!items.is_array())
        wrongType("items", "an array");
    m = BatchManifest{requiredMember(j, "version", readInteger),   requiredMember(j, "generated_at", readString),
                      requiredMember(j, "output_dir", readString), requiredMember(j, "total_files", readInteger),
                      requiredMember(j, "processed", readInteger), requiredMember(j, "skipped", readInteger),
                      requiredMember(j, "failed", readInteger),    requiredMember(j, "via_daemon", readFlag),
                      items.get<std::vector<BatchManifestItem>>()};
}

void to_json(Json& j, const BatchCacheRecord& r) {
    j = Json{{"sha256", r.sha256},         {"outputs", r.outputs},       {"ssim", r.ssim},
             {"edgeIoU", r.edgeIoU},       {"composite", r.composite},   {"winnerName", r.winnerName},
             {"modeUsed", r.modeUsed},     {"fallbackUsed", r.fallbackUsed}, {"updatedAt", r.updatedAt}};
}

void from_json(const Json& j, BatchCacheRecord& r) {
    r = BatchCacheRecord{requiredMember(j, "sha256", readString),     requiredMember(j, "outputs", readStrings),
                         requiredMember(j, "ssim", readNumber),       requiredMember(j, "edgeIoU", readNumber),
                         requiredMember(j, "composite", readNumber),  requiredMember(j, "winnerName", readString),
                         requiredMember(j, "modeUsed", readString),   requiredMember(j, "fallbackUsed", readFlag),
                         requiredMember(j, "updatedAt", readString)};
}

void to_json(Json& j, const BridgeArtifactPayload& p) {
    j = Json{{"filename", p.filename}, {"encoding", p.encoding}, {"content", p.content}};
}

void from_json(const Json& j, BridgeArtifactPayload& p) {
    p = BridgeArtifactPayload{requiredMember(j, "filename", readString), requiredMember(j, "encoding", readString),
                              requiredMember(j, "content", readString)};
}

void to_json(Json& j, const BridgeBatchItemResponse& r) {
    j = Json{{"svg_text", r.svgText},         {"winner_name", r.winnerName},   {"mode_used", r.modeUsed},
             {"fallback_used", r.fallbackUsed}, {"orig_width", r.origWidth},   {"orig_height", r.origHeight},
             {"elapsed_s", r.elapsedSeconds}, {"metrics", r.metrics},          {"artifacts", r.artifacts}};
}

void from_json(const Json& j, BridgeBatchItemResponse& r) {
    const Json& artifacts = required(j, "artifacts");
    if (!artifacts.is_object())
        wrongType("artifacts", "an object");
    r = BridgeBatchItemResponse{requiredMember(j, "svg_text", readString),
                                requiredMember(j, "winner_name", readString),
                                requiredMember(j, "mode_used", readString),
                                requiredMember(j, "fallback_used", readFlag),
                                requiredMember(j, "orig_width", readInteger),
                                requiredMember(j, "orig_height", readInteger),
                                requiredMember(j, "elapsed_s", readNumber),
                                requiredMember(j, "metrics", readMetrics),
                                artifacts.get<std::map<std::string, BridgeArtifactPayload>>()};
}

std::string encodeBatchFile(const Json& value) {
    return PrettyJSON::write(value, {.escapeSlashes = true});
}

std::string encodeBatchEventLine(const BatchEvent& event) {
    return PrettyJSON::write(Json(event), {.escapeSlashes = true, .compact = true});
}

}  // namespace qv
