/*
 * Decodes the model catalogue from JSON through the record codec and falls back to the two
 * built-in entries when the bundled file cannot be used. shared() builds the process-wide
 * catalogue once; loadBundled() finds the resource file, load() reads its text and decode() parses
 * it into a manifest that becomes the registry. Lookups walk the entries in catalogue order and
 * return copies of the matching entry.
 */
#include "model/registry/model_registry.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "base/files/text_file.h"
#include "base/json/record_codec.h"
#include "base/json/record_families.h"
#include "base/resources/resource_location.h"
#include "base/strings/strings.h"

namespace qv::model {
namespace {

using nlohmann::json;

// loadBundled() requires the located resource to carry exactly this file name, and from_json
// passes it as the record family when the manifest is read.
const std::string kRegistryFileName = "model_registry.json";

// The hub account that publishes both checkpoints and the commits pinned for each: settings
// of this build, matched by the shipped model_registry.json.
const std::string kHubAccount = "tessaly";
const std::string kPinnedQ8Revision = "bd515c8dc9b7d85927a7591c0ad431f0fdbb84c6";
const std::string kPinnedBF16Revision = "639ac4e0e01436904afb9cba2fd89b3d144e486b";

}  // namespace

// Every slash is replaced, not just the first, and each other character is copied as it is:
// "tessaly/Tessaly-SVG-MLX-Q8" gives "models--tessaly--Tessaly-SVG-MLX-Q8", and an empty id gives
// "models--".
std::string cacheDirectoryNameForRepo(std::string_view repoID) {
    std::string name = "models--";
    for (char c : repoID) {
        if (c == '/')
            name += "--";
        else
            name += c;
    }
    return name;
}

std::string ModelRegistryEntry::cacheDirectoryName() const { return cacheDirectoryNameForRepo(hfRepo); }

// Lower-casing first means "Q8" and "q8" name the same precision; a string precisionFromRawValue
// does not know gives no value.
std::optional<MLXModelPrecision> ModelRegistryEntry::legacyPrecision() const {
    return precisionFromRawValue(strings::toLower(precision));
}

void to_json(json& j, const ModelRegistryEntry& e) {
    RecordJSON::write(j, e);
}

void from_json(const json& j, ModelRegistryEntry& e) {
    RecordJSON::read(j, e, JSONRecordFamily("ModelRegistryEntry"));
}

void to_json(json& j, const ModelRegistryManifest& m) {
    RecordJSON::write(j, m);
}

void from_json(const json& j, ModelRegistryManifest& m) {
    RecordJSON::read(j, m, JSONRecordFamily(kRegistryFileName));
}

// The constructor is private, so each error is made by one of the factories below, which pair a
// Kind with its message.
ModelRegistryError::ModelRegistryError(Kind kind, const std::string& message)
    : std::runtime_error(message), kind(kind) {}

ModelRegistryError ModelRegistryError::modelNotFound(const std::string& identifier) {
    return {Kind::modelNotFound, "Model registry entry '" + identifier + "' was not found."};
}
ModelRegistryError ModelRegistryError::modelDisabled(const std::string& modelID) {
    return {Kind::modelDisabled, "Model '" + modelID + "' is marked disabled in model_registry.json."};
}
ModelRegistryError ModelRegistryError::unsupportedBackendType(const std::string& backendType) {
    return {Kind::unsupportedBackendType,
            "No MLXSVGModelBackend registered for backend_type '" + backendType + "'."};
}
ModelRegistryError ModelRegistryError::unsupportedPrecision(const std::string& precision) {
    return {Kind::unsupportedPrecision, "Unsupported checkpoint precision '" + precision + "'."};
}
ModelRegistryError ModelRegistryError::missingBundledManifest() {
    return {Kind::missingBundledManifest, "Bundled model_registry.json could not be located."};
}

ModelRegistry::ModelRegistry(std::int64_t schemaVersion, std::vector<ModelRegistryEntry> models)
    : schemaVersion_(schemaVersion), models_(std::move(models)) {}

// The function-local static runs its initialiser once, on first call. catch (...) also takes parse
// and decode errors, so a malformed file gives the built-in catalogue with no error reaching the
// caller.
const ModelRegistry& ModelRegistry::shared() {
    static const ModelRegistry registry = [] {
        try {
            return loadBundled();
        } catch (...) {
            // An installation without a usable file behaves as if it held the built-in entries.
            return builtIn();
        }
    }();
    return registry;
}

// The entries are aggregate-initialised in ModelRegistryEntry's field order: id, label, family,
// precision, backend type, repository, revision, license, size in GB, minimum RAM in GB, enabled,
// aliases, then empty benchmark limits. Reordering that struct's fields would have to reorder
// these values too.
ModelRegistry ModelRegistry::builtIn() {
    // The labels name what runs here: the model on the CPU, whose benchmark limits are not
    // measured yet, so neither entry sets them.
    return ModelRegistry(
        1, {ModelRegistryEntry{"tessaly-svg-q8", "CPU Q8 Balanced (Default)", std::string(kTessalySVGFamily), "q8",
                               std::string(kTessalySVGBackendType), kHubAccount + "/Tessaly-SVG-MLX-Q8",
                               kPinnedQ8Revision, "Apache-2.0", 3.56, 16, true, {"q8", "default"}, {}},
            ModelRegistryEntry{"tessaly-svg-bf16", "CPU BF16 Ultra", std::string(kTessalySVGFamily), "bf16",
                               std::string(kTessalySVGBackendType), kHubAccount + "/Tessaly-SVG-MLX-BF16",
                               kPinnedBF16Revision, "Apache-2.0", 6.67, 24, true, {"bf16", "ultra"}, {}}});
}

ModelRegistry ModelRegistry::loadBundled() {
    const auto found = resources::locateResourceBundle();
    // A located resource with another file name throws rather than being parsed.
    if (!found || found->filename() != kRegistryFileName)
        throw ModelRegistryError::missingBundledManifest();
    return load(*found);
}

ModelRegistry ModelRegistry::loadBundled(const std::filesystem::path& executable) {
    const auto found = resources::locateResourceBundle(executable);
    if (!found || found->filename() != kRegistryFileName)
        throw ModelRegistryError::missingBundledManifest();
    return load(*found);
}

// The whole file is read as text before parsing, so a read failure and a decode failure surface as
// different exceptions.
ModelRegistry ModelRegistry::load(const std::filesystem::path& file) { return decode(Files::readTextFile(file)); }

ModelRegistry ModelRegistry::decode(std::string_view bytes) {
    // The schema version is kept as read; no value is rejected here.
    auto manifest = json::parse(bytes).get<ModelRegistryManifest>();
    return ModelRegistry(manifest.schemaVersion, std::move(manifest.models));
}

std::vector<ModelRegistryEntry> ModelRegistry::enabledEntries() const {
    std::vector<ModelRegistryEntry> out;
    // Disabled entries are dropped and the rest keep catalogue order.
    std::copy_if(models_.begin(), models_.end(), std::back_inserter(out), [](const auto& e) { return e.enabled; });
    return out;
}

std::optional<ModelRegistryEntry> ModelRegistry::entry(std::string_view idOrAlias) const {
    // A query that is empty or only ASCII spaces becomes empty and matches nothing.
    const std::string query = strings::toLower(strings::trimAsciiSpace(idOrAlias));
    if (query.empty())
        return std::nullopt;
    const auto firstWhere = [&](auto&& matches) -> std::optional<ModelRegistryEntry> {
        const auto it = std::find_if(models_.begin(), models_.end(), matches);
        return it == models_.end() ? std::nullopt : std::optional(*it);
    };
    const auto hasAlias = [&](const ModelRegistryEntry& e) {
        // Aliases, like ids, are lower-cased at comparison time, so the stored spelling's case
        // never matters.
        return std::any_of(e.aliases.begin(), e.aliases.end(), [&](const auto& a) { return strings::toLower(a) == query; });
    };
    // Three passes, each taking the first match: by id, whether or not the entry is enabled; then
    // by alias among enabled entries; then by alias among all entries. For "ultra", a disabled
    // entry with that alias is returned only when no enabled entry has it and no id is "ultra".
    if (auto byID = firstWhere([&](const auto& e) { return strings::toLower(e.modelID) == query; }))
        return byID;
    if (auto enabledAlias = firstWhere([&](const auto& e) { return e.enabled && hasAlias(e); }))
        return enabledAlias;
    return firstWhere(hasAlias);
}

std::optional<ModelRegistryEntry> ModelRegistry::entry(MLXModelPrecision precision) const {
    const std::string wanted = rawValue(precision);
    const auto matches = [&](const ModelRegistryEntry& e) {
        // The family must match exactly, while the precision is lower-cased before it is compared
        // with the raw value.
        return e.family == kTessalySVGFamily && strings::toLower(e.precision) == wanted;
    };
    // The first pass takes only enabled entries and the second any entry, so a disabled entry is
    // returned only when no enabled one matches.
    for (const bool enabledOnly : {true, false}) {
        for (const auto& e : models_) {
            if ((!enabledOnly || e.enabled) && matches(e))
                return e;
        }
    }
    return std::nullopt;
}

}  // namespace qv::model
