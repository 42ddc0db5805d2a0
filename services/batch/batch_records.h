#pragma once
// The records a batch run reports, stores and exchanges: progress events, the manifest, the digest
// cache, the run's totals, a bridge probe's answer and a bridge's answer to one item. JSON forms
// leave absent optional members out (never null); reading needs every required member with its
// JSON type and accepts a missing or null optional one.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/json/record_table.h"
#include "engine/pipeline/native_engine_protocol.h"
#include "services/discovery/bridge_discovery.h"

namespace qv {

// A record that lacks a required member or holds one of the wrong JSON type.
class BatchRecordDecodingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One progress event; "event" is "dry_run" or "file", "status" "planned", "skipped", "processed"
// or "failed".
struct BatchEvent {
    std::string event;
    std::string file;  // relative path
    std::string status;
    std::optional<double> ssim;
    std::optional<double> edgeIoU;
    std::optional<double> composite;
    std::optional<std::string> modeUsed;
    std::optional<bool> fallbackUsed;
    std::optional<bool> viaDaemon;
    std::optional<double> elapsedSeconds;  // "elapsed_s"
    std::vector<std::string> outputs;
    std::optional<std::string> error;

    bool operator==(const BatchEvent&) const = default;
};

struct BatchManifestItem {
    std::string inputFile;  // absolute path
    std::string relativePath;
    std::string status;
    // 64 lower-case hex digits; "" for a processed file whose digest could not be computed.
    std::optional<std::string> sha256;
    std::optional<double> ssim;
    std::optional<double> edgeIoU;
    std::optional<double> composite;
    std::optional<std::string> winnerName;
    std::optional<std::string> modeUsed;
    bool fallbackUsed = false;
    bool viaDaemon = false;
    double elapsedSeconds = 0;
    std::vector<std::string> outputs;
    std::optional<std::string> error;

    bool operator==(const BatchManifestItem&) const = default;
};

struct BatchManifest {
    std::int64_t version = 1;
    std::string generatedAt;  // "2025-03-01T09:30:00Z"
    std::string outputDir;
    std::int64_t totalFiles = 0;
    std::int64_t processed = 0;
    std::int64_t skipped = 0;
    std::int64_t failed = 0;
    bool viaDaemon = false;
    std::vector<BatchManifestItem> items;  // ordered by relative path

    bool operator==(const BatchManifest&) const = default;
};

// One digest-cache entry. The cache is the system's own file, so its keys are the field names.
struct BatchCacheRecord {
    std::string sha256;
    std::vector<std::string> outputs;
    double ssim = 0;
    double edgeIoU = 0;
    double composite = 0;
    std::string winnerName;
    std::string modeUsed;
    bool fallbackUsed = false;
    std::string updatedAt;
};

// Relative path to record; ordered, so the file's bytes depend only on its content.
using BatchCache = std::map<std::string, BatchCacheRecord>;

struct BatchRunSummary {
    BatchManifest manifest;
    std::filesystem::path manifestURL;
    bool viaDaemon = false;
    std::int64_t processedCount = 0;
    std::int64_t skippedCount = 0;
    std::int64_t failedCount = 0;
    // The digest cache when the run could not keep it (each message once).
    std::vector<std::string> warnings;
    // Why the manifest file could not be written, when its last write failed; the manifest
    // itself is still here.
    std::optional<std::string> manifestFailure;
};

// A bridge that answered its health route.
struct DaemonProbeStatus {
    BridgeDiscoveryInfo info;  // as the reader gave it: url rebuilt from the port
    bool modelLoaded = false;
    std::string precision;
    std::string device;

    bool operator==(const DaemonProbeStatus&) const = default;
};

// One rendered output inside a bridge answer.
struct BridgeArtifactPayload {
    std::string filename;
    std::string encoding;  // "base64" for binary outputs, "utf8" for text
    std::string content;

    // The bytes: strict standard base64 when encoding is exactly "base64" (nothing when it does
    // not decode), else the content's own bytes.
    std::optional<std::vector<std::uint8_t>> decodedData() const;

    bool operator==(const BridgeArtifactPayload&) const = default;
};

struct BridgeBatchItemResponse {
    std::string svgText;
    std::string winnerName;
    std::string modeUsed;
    bool fallbackUsed = false;
    std::int64_t origWidth = 0;
    std::int64_t origHeight = 0;
    double elapsedSeconds = 0;  // "elapsed_s"
    NativeAccuracyMetrics metrics;
    std::map<std::string, BridgeArtifactPayload> artifacts;  // keyed by format raw value

    bool operator==(const BridgeBatchItemResponse&) const = default;
};

template <>
struct RecordTable<BatchEvent> {
    using R = BatchEvent;
    static constexpr std::string_view name = "BatchEvent";
    static constexpr auto members = std::tuple{
        field("event", &R::event),
        field("file", &R::file),
        field("status", &R::status),
        field("ssim", &R::ssim),
        field("edge_iou", &R::edgeIoU),
        field("composite", &R::composite),
        field("mode_used", &R::modeUsed),
        field("fallback_used", &R::fallbackUsed),
        field("via_daemon", &R::viaDaemon),
        field("elapsed_s", &R::elapsedSeconds),
        field("outputs", &R::outputs),
        field("error", &R::error),
    };
};

template <>
struct RecordTable<BatchManifestItem> {
    using R = BatchManifestItem;
    static constexpr std::string_view name = "BatchManifestItem";
    static constexpr auto members = std::tuple{
        field("input_file", &R::inputFile),
        field("relative_path", &R::relativePath),
        field("status", &R::status),
        field("sha256", &R::sha256),
        field("ssim", &R::ssim),
        field("edge_iou", &R::edgeIoU),
        field("composite", &R::composite),
        field("winner_name", &R::winnerName),
        field("mode_used", &R::modeUsed),
        field("fallback_used", &R::fallbackUsed),
        field("via_daemon", &R::viaDaemon),
        field("elapsed_s", &R::elapsedSeconds),
        field("outputs", &R::outputs),
        field("error", &R::error),
    };
};

// The items come first: a manifest that is no object is refused naming them.
template <>
struct RecordTable<BatchManifest> {
    using R = BatchManifest;
    static constexpr std::string_view name = "BatchManifest";
    static constexpr auto members = std::tuple{
        field("items", &R::items),
        field("version", &R::version),
        field("generated_at", &R::generatedAt),
        field("output_dir", &R::outputDir),
        field("total_files", &R::totalFiles),
        field("processed", &R::processed),
        field("skipped", &R::skipped),
        field("failed", &R::failed),
        field("via_daemon", &R::viaDaemon),
    };
};

template <>
struct RecordTable<BatchCacheRecord> {
    using R = BatchCacheRecord;
    static constexpr std::string_view name = "BatchCacheRecord";
    static constexpr auto members = std::tuple{
        field("sha256", &R::sha256),
        field("outputs", &R::outputs),
        field("ssim", &R::ssim),
        field("edgeIoU", &R::edgeIoU),
        field("composite", &R::composite),
        field("winnerName", &R::winnerName),
        field("modeUsed", &R::modeUsed),
        field("fallbackUsed", &R::fallbackUsed),
        field("updatedAt", &R::updatedAt),
    };
};

template <>
struct RecordTable<BridgeArtifactPayload> {
    using R = BridgeArtifactPayload;
    static constexpr std::string_view name = "BridgeArtifactPayload";
    static constexpr auto members = std::tuple{
        field("filename", &R::filename),
        field("encoding", &R::encoding),
        field("content", &R::content),
    };
};

// The artifacts come first: an answer that is no object is refused naming them.
template <>
struct RecordTable<BridgeBatchItemResponse> {
    using R = BridgeBatchItemResponse;
    static constexpr std::string_view name = "BridgeBatchItemResponse";
    static constexpr auto members = std::tuple{
        field("artifacts", &R::artifacts),
        field("svg_text", &R::svgText),
        field("winner_name", &R::winnerName),
        field("mode_used", &R::modeUsed),
        field("fallback_used", &R::fallbackUsed),
        field("orig_width", &R::origWidth),
        field("orig_height", &R::origHeight),
        field("elapsed_s", &R::elapsedSeconds),
        field("metrics", &R::metrics),
    };
};

void to_json(nlohmann::json& j, const BatchEvent& event);
void from_json(const nlohmann::json& j, BatchEvent& event);
void to_json(nlohmann::json& j, const BatchManifestItem& item);
void from_json(const nlohmann::json& j, BatchManifestItem& item);
void to_json(nlohmann::json& j, const BatchManifest& manifest);
void from_json(const nlohmann::json& j, BatchManifest& manifest);
void to_json(nlohmann::json& j, const BatchCacheRecord& record);
void from_json(const nlohmann::json& j, BatchCacheRecord& record);
void to_json(nlohmann::json& j, const BridgeArtifactPayload& payload);
void from_json(const nlohmann::json& j, BridgeArtifactPayload& payload);
void to_json(nlohmann::json& j, const BridgeBatchItemResponse& response);
void from_json(const nlohmann::json& j, BridgeBatchItemResponse& response);

// The layout of the manifest and cache files: pretty, sorted keys, "/" escaped. File names are
// bytes, so text that is not UTF-8 is written with U+FFFD in place of each stray byte rather
// than refused, and no file goes unrecorded. Throws PrettyJSON::EncodingError for a number
// JSON cannot carry.
std::string encodeBatchFile(const nlohmann::json& value);
// One progress event as a JSON line: compact, sorted keys, "/" escaped, text that is not UTF-8
// written as above; no line break.
std::string encodeBatchEventLine(const BatchEvent& event);

}  // namespace qv
