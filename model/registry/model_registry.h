#pragma once
// The catalogue of on-device model checkpoints: "model_registry.json" from the program's
// resource folder, or the two built-in entries when that file is missing or unreadable.
// Lookups answer with no entry rather than failing; the caller picks its fallback.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/json/record_table.h"
#include "model/config/model_precision.h"

namespace qv::model {

// The family every on-device SVG model entry carries, compared exactly.
inline constexpr std::string_view kTessalySVGFamily = "tessaly_svg";
// The backend type of the on-device model's actor.
inline constexpr std::string_view kTessalySVGBackendType = "tessaly_svg_mlx";

// The legacy fixture benchmark's limits for what runs an entry: they depend on the hardware the
// backend uses, so each entry carries its own, and a limit left out is a gate that does not apply
// (until someone measures the backend on the real checkpoint).
struct BenchmarkGateLimits {
    std::optional<double> maxPeakMemoryGB;         // "benchmark_max_peak_gb"
    std::optional<double> minMeanTokensPerSecond;  // "benchmark_min_mean_tps"

    friend bool operator==(const BenchmarkGateLimits&, const BenchmarkGateLimits&) = default;
};

struct ModelRegistryEntry {
    std::string modelID;       // "model_id"
    std::string displayLabel;  // "display_label"
    std::string family;        // "family"
    std::string precision;     // "precision", compared without regard to case
    std::string backendType;   // "backend_type"
    std::string hfRepo;        // "hf_repo": owner "/" name
    std::string revision;      // "revision": the pinned commit
    std::string license;       // "license"
    double sizeGB = 0;         // "size_gb"
    std::int64_t minRAMGB = 0;  // "min_ram_gb"
    bool enabled = true;       // "enabled"
    std::vector<std::string> aliases;  // "aliases"
    BenchmarkGateLimits benchmarkGates;  // optional keys, written only when present

    const std::string& id() const { return modelID; }
    // "models--" then hfRepo with every "/" replaced by "--".
    std::string cacheDirectoryName() const;
    // The precision `precision` names once lower-cased, if any.
    std::optional<MLXModelPrecision> legacyPrecision() const;

    friend bool operator==(const ModelRegistryEntry&, const ModelRegistryEntry&) = default;
};

// "models--" then the repository id with every "/" replaced by "--".
std::string cacheDirectoryNameForRepo(std::string_view repoID);

struct ModelRegistryManifest {
    std::int64_t schemaVersion = 1;  // "schema_version", stored as read
    std::vector<ModelRegistryEntry> models;  // "models"

    friend bool operator==(const ModelRegistryManifest&, const ModelRegistryManifest&) = default;
};

}  // namespace qv::model

template <>
struct qv::RecordTable<qv::model::BenchmarkGateLimits> {
    using R = model::BenchmarkGateLimits;
    static constexpr std::string_view name = "BenchmarkGateLimits";
    static constexpr auto members = std::tuple{
        field("benchmark_max_peak_gb", &R::maxPeakMemoryGB),
        field("benchmark_min_mean_tps", &R::minMeanTokensPerSecond),
    };
};

template <>
struct qv::RecordTable<qv::model::ModelRegistryEntry> {
    using R = model::ModelRegistryEntry;
    static constexpr std::string_view name = "ModelRegistryEntry";
    static constexpr auto members = std::tuple{
        field("model_id", &R::modelID),
        field("display_label", &R::displayLabel),
        field("family", &R::family),
        field("precision", &R::precision),
        field("backend_type", &R::backendType),
        field("hf_repo", &R::hfRepo),
        field("revision", &R::revision),
        field("license", &R::license),
        field("size_gb", &R::sizeGB),
        field("min_ram_gb", &R::minRAMGB),
        field("enabled", &R::enabled),
        field("aliases", &R::aliases),
        embedded(&R::benchmarkGates),
    };
};

template <>
struct qv::RecordTable<qv::model::ModelRegistryManifest> {
    using R = model::ModelRegistryManifest;
    static constexpr std::string_view name = "ModelRegistryManifest";
    static constexpr auto members = std::tuple{
        field("schema_version", &R::schemaVersion),
        field("models", &R::models),
    };
};

namespace qv::model {

// Every key is required but the benchmark limits; a missing key or a value of another type
// fails the whole file with JSONRecordError. Unknown keys are ignored.
void to_json(nlohmann::json& json, const ModelRegistryEntry& entry);
void from_json(const nlohmann::json& json, ModelRegistryEntry& entry);
void to_json(nlohmann::json& json, const ModelRegistryManifest& manifest);
void from_json(const nlohmann::json& json, ModelRegistryManifest& manifest);

class ModelRegistryError : public std::runtime_error {
  public:
    enum class Kind { modelNotFound, modelDisabled, unsupportedBackendType, unsupportedPrecision, missingBundledManifest };

    static ModelRegistryError modelNotFound(const std::string& identifier);
    static ModelRegistryError modelDisabled(const std::string& modelID);
    static ModelRegistryError unsupportedBackendType(const std::string& backendType);
    static ModelRegistryError unsupportedPrecision(const std::string& precision);
    static ModelRegistryError missingBundledManifest();

    Kind kind;

  private:
    ModelRegistryError(Kind kind, const std::string& message);
};

class ModelRegistry {
  public:
    ModelRegistry(std::int64_t schemaVersion, std::vector<ModelRegistryEntry> models);

    // The process-wide catalogue, built once on first use from loadBundled(), or the
    // built-in catalogue when that throws for any reason.
    static const ModelRegistry& shared();
    // The two built-in entries, q8 then bf16, schema version 1.
    static ModelRegistry builtIn();
    // The resource folder's "model_registry.json" as the running executable finds it
    // (see base/resources); missingBundledManifest when there is none.
    static ModelRegistry loadBundled();
    // The same for the resource folder of the executable at `executable`.
    static ModelRegistry loadBundled(const std::filesystem::path& executable);
    // Throws std::system_error when the file cannot be read, nlohmann's parse_error and
    // JSONRecordError when it does not decode.
    static ModelRegistry load(const std::filesystem::path& file);
    static ModelRegistry decode(std::string_view bytes);

    std::int64_t schemaVersion() const { return schemaVersion_; }
    const std::vector<ModelRegistryEntry>& models() const { return models_; }
    std::vector<ModelRegistryEntry> enabledEntries() const;
    // A user-typed name, trimmed and compared without case: an id beats an alias, and an
    // enabled alias holder beats a disabled one.
    std::optional<ModelRegistryEntry> entry(std::string_view idOrAlias) const;
    // The on-device model's entry for a precision, enabled entries first.
    std::optional<ModelRegistryEntry> entry(MLXModelPrecision precision) const;

    friend bool operator==(const ModelRegistry&, const ModelRegistry&) = default;

  private:
    std::int64_t schemaVersion_;
    std::vector<ModelRegistryEntry> models_;
};

}  // namespace qv::model
