#pragma once
// The vocabulary of the conversion pipeline: modes, the request every front end
// hands to an engine, sampling settings of one decode candidate, decoded
// candidates, accuracy metrics, progress events and the decoder interface.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/json/record_table.h"

namespace qv {

enum class NativeTraceMode { automatic, fast, accurate, facetor };

// Case order; also the order the command line and the app list them in.
const std::vector<NativeTraceMode>& allNativeTraceModes();
std::string_view rawValue(NativeTraceMode mode);
// Exactly "auto", "fast", "accurate" or "facetor", case-sensitive.
std::optional<NativeTraceMode> nativeTraceModeFromRaw(std::string_view raw);

// One conversion's input. A request always carries exactly one image source,
// which is why it can only be built through these two constructors.
class NativeTraceRequest {
  public:
    NativeTraceRequest(std::filesystem::path imageURL, NativeTraceMode mode, bool colorSnap,
                       std::optional<bool> stripBackground, int64_t maxTokens);
    NativeTraceRequest(std::vector<uint8_t> imageData, NativeTraceMode mode, bool colorSnap,
                       std::optional<bool> stripBackground, int64_t maxTokens);

    const std::optional<std::filesystem::path>& imageURL() const { return imageURL_; }
    const std::optional<std::vector<uint8_t>>& imageData() const { return imageData_; }
    NativeTraceMode mode() const { return mode_; }
    bool colorSnap() const { return colorSnap_; }
    // Absent: strip a synthetic background only when the source has transparency.
    std::optional<bool> stripBackground() const { return stripBackground_; }
    int64_t maxTokens() const { return maxTokens_; }

  private:
    std::optional<std::filesystem::path> imageURL_;
    std::optional<std::vector<uint8_t>> imageData_;
    NativeTraceMode mode_;
    bool colorSnap_;
    std::optional<bool> stripBackground_;
    int64_t maxTokens_;
};

struct CandidateSpec {
    std::string name;
    float temperature = 0;
    float topP = 1;
    int64_t topK = 0;
    float repetitionPenalty = 1;
    std::optional<uint64_t> seed;

    bool operator==(const CandidateSpec&) const = default;
};

// Process-wide constants, built once on first use.
const std::vector<CandidateSpec>& defaultCandidateSpecs();
const CandidateSpec& loopRecoverySpec();

struct RawDecodedCandidate {
    CandidateSpec spec;
    std::string rawText;
    int64_t tokenCount = 0;
    double ttftSeconds = 0;
    double decodeSeconds = 0;
    double decodeTPS = 0;
    // "eos", "max_tokens", "loop_guard:<why>" from the model; "complete" for the tracer.
    std::string stoppedReason;

    bool operator==(const RawDecodedCandidate&) const = default;
};

struct NativeAccuracyMetrics {
    double ssim = 0;
    double edgeIoU = 0;
    double composite = 0;
    int64_t byteSize = 0;
    int64_t elementCount = 0;

    bool operator==(const NativeAccuracyMetrics&) const = default;
};

struct NativeDecodeProgress {
    std::string stage;
    int64_t tokens = 0;
    int64_t active = 0;
    double tps = 0;
    std::string rawPreview;
};

struct NativePipelineStageEvent {
    std::string stage;
    std::string message;
};

struct NativePipelineTokenEvent {
    int64_t tokens = 0;
    int64_t active = 0;
    double tps = 0;
    std::optional<std::string> partialSVG;
};

using NativePipelineProgress = std::variant<NativePipelineStageEvent, NativePipelineTokenEvent>;

// Progress callbacks may be called from any thread; an empty function means "no callback".
using NativePipelineProgressCallback = std::function<void(const NativePipelineProgress&)>;
using NativeDecodeProgressCallback = std::function<void(const NativeDecodeProgress&)>;

struct NativeFastDecode {
    RawDecodedCandidate candidate;
    double visionSeconds = 0;
    double peakMemoryGB = 0;
};

struct NativeBestOfNDecode {
    std::vector<RawDecodedCandidate> candidates;  // one per candidate spec, in the order of the candidate specs
    double visionSeconds = 0;
    double decodeWallSeconds = 0;
    double peakMemoryGB = 0;
};

// Thrown by a decoder (and by the pipeline) when the caller's stop token asked it to stop.
class NativeRunCancelled : public std::runtime_error {
  public:
    NativeRunCancelled() : std::runtime_error("Conversion cancelled.") {}
};

// What the pipeline needs from an image-to-SVG decoder. Every operation blocks the
// calling (worker) thread; implementations serialise their own state. The decoding
// calls watch the stop token and throw NativeRunCancelled when it is triggered.
class NativeSVGDecoderBackend {
  public:
    virtual ~NativeSVGDecoderBackend() = default;

    // Both answer at once, also while a decode runs: the bridge's health probe asks them.
    virtual std::string precision() = 0;
    virtual bool isModelLoaded() = 0;
    // Loads the model if needed; throwing means the model cannot be used.
    virtual void warmup(std::stop_token stop) = 0;
    virtual void unload() noexcept = 0;
    virtual NativeFastDecode generateFast(const std::vector<uint8_t>& canvas2048RGB, int64_t maxTokens,
                                          const NativeDecodeProgressCallback& onProgress,
                                          std::stop_token stop) = 0;
    virtual NativeBestOfNDecode generateBestOfN(const std::vector<uint8_t>& canvas2048RGB,
                                                const std::vector<CandidateSpec>& specs, int64_t maxTokens,
                                                const NativeDecodeProgressCallback& onProgress,
                                                std::stop_token stop) = 0;
};

template <>
struct RawValues<NativeTraceMode> {
    static constexpr std::string_view noun = "trace mode";
    static std::string_view rawValue(NativeTraceMode mode) { return qv::rawValue(mode); }
    static std::optional<NativeTraceMode> fromRaw(std::string_view raw) {
        return nativeTraceModeFromRaw(raw);
    }
};

// CandidateSpec uses its camel-case field names.
template <>
struct RecordTable<CandidateSpec> {
    using R = CandidateSpec;
    static constexpr std::string_view name = "CandidateSpec";
    static constexpr auto members = std::tuple{
        field("name", &R::name),
        field("temperature", &R::temperature),
        field("topP", &R::topP),
        field("topK", &R::topK),
        field("repetitionPenalty", &R::repetitionPenalty),
        field("seed", &R::seed),
    };
};

template <>
struct RecordTable<NativeAccuracyMetrics> {
    using R = NativeAccuracyMetrics;
    static constexpr std::string_view name = "NativeAccuracyMetrics";
    static constexpr auto members = std::tuple{
        field("ssim", &R::ssim),
        field("edge_iou", &R::edgeIoU),
        field("composite", &R::composite),
        field("byte_size", &R::byteSize),
        field("element_count", &R::elementCount),
    };
};

// JSON forms, read as the JSON library converts (LibraryRecordFamily). Modes are their raw
// strings.
void to_json(nlohmann::json& j, NativeTraceMode mode);
void to_json(nlohmann::ordered_json& j, NativeTraceMode mode);
void from_json(const nlohmann::json& j, NativeTraceMode& mode);
void from_json(const nlohmann::ordered_json& j, NativeTraceMode& mode);

void to_json(nlohmann::json& j, const CandidateSpec& spec);
void to_json(nlohmann::ordered_json& j, const CandidateSpec& spec);
void from_json(const nlohmann::json& j, CandidateSpec& spec);
void from_json(const nlohmann::ordered_json& j, CandidateSpec& spec);

void to_json(nlohmann::json& j, const NativeAccuracyMetrics& metrics);
void to_json(nlohmann::ordered_json& j, const NativeAccuracyMetrics& metrics);
void from_json(const nlohmann::json& j, NativeAccuracyMetrics& metrics);
void from_json(const nlohmann::ordered_json& j, NativeAccuracyMetrics& metrics);

}  // namespace qv
