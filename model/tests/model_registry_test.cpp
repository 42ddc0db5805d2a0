/*
 * Tests the model registry: how the model_registry.json manifest is decoded, how entries are
 * looked up by name or by precision, and how the per-precision catalogue functions fall back to
 * the built-in registry. Manifests are built in memory from ModelRegistryEntry values with the
 * entry helper, serialized through nlohmann::json and passed to ModelRegistry::decode, so each
 * round trip checks the writer and the reader together. Name and precision lookups run against the
 * built-in catalogue and against small custom registries. In those registries the ids, aliases and
 * enabled flags are arranged so that each tie-break rule decides exactly one case.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "model/checkpoint/precision_catalogue.h"
#include "base/json/record_families.h"
#include "model/registry/model_registry.h"
#include "model/tensor/tests/scratch_directory.h"

namespace qv::model {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Builds an entry in which only the id, precision, enabled flag, aliases and family vary. The
// label is "label " plus the id, the repository is the id under one fixed owner, the revision is
// 40 characters long and the benchmark gates are empty.
ModelRegistryEntry entry(std::string id, std::string precision, bool enabled, std::vector<std::string> aliases,
                         std::string family = "tessaly_svg") {
    return ModelRegistryEntry{id,     "label " + id, family, precision, "tessaly_svg_mlx", "acme/" + id,
                              std::string(40, 'a'), "Apache-2.0", 1.0, 8, enabled, aliases, {}};
}

// Turns a lookup result into its id, or into "(none)" when nothing matched, so the case tables
// hold plain strings and a failure prints which entry was chosen.
std::string idOf(const std::optional<ModelRegistryEntry>& e) { return e ? e->modelID : "(none)"; }

TEST(ModelRegistry, TheShippedCatalogueIsTheBuiltInOne) {
    // The resource file in the source tree must decode to exactly the built-in registry, so
    // changing one without the other fails here.
    EXPECT_EQ(ModelRegistry::load(fs::path(QV_SOURCE_DIR) / "model/resources/model_registry.json"),
              ModelRegistry::builtIn());
    // The test program has no resource folder beside it.
    EXPECT_EQ(ModelRegistry::shared(), ModelRegistry::builtIn());
}

class BundledRegistry : public testing::ScratchDirectory {};

// loadBundled takes the executable's path and reads model_registry.json from a folder beside it,
// named after the executable with "-resources" appended. If that folder is absent it throws
// missingBundledManifest.
TEST_F(BundledRegistry, IsFoundInTheExecutablesResourceFolderOrReportedMissing) {
    std::ofstream(dir_ / "quorvel");
    try {
        ModelRegistry::loadBundled(dir_ / "quorvel");
        ADD_FAILURE() << "loaded without a file";
    } catch (const ModelRegistryError& e) {
        EXPECT_EQ(e.kind, ModelRegistryError::Kind::missingBundledManifest);
        EXPECT_STREQ(e.what(), "Bundled model_registry.json could not be located.");
    }
    fs::create_directories(dir_ / "quorvel-resources");
    // A manifest with no models still loads and keeps its schema version as written. Both kinds of
    // lookup then find nothing, not even the "default" name.
    std::ofstream(dir_ / "quorvel-resources/model_registry.json") << R"({"schema_version": 7, "models": []})";
    const auto registry = ModelRegistry::loadBundled(dir_ / "quorvel");
    EXPECT_EQ(registry.schemaVersion(), 7);
    EXPECT_EQ(registry.entry(MLXModelPrecision::q8), std::nullopt);
    EXPECT_EQ(registry.entry("default"), std::nullopt);
}

TEST(ModelRegistry, DecodingIsStrictAboutEveryKeyAndItsType) {
    // Serializing a manifest gives the well-formed document that each case below breaks in one
    // place.
    const json good = json(ModelRegistryManifest{1, {entry("m", "q8", true, {"x"})}});
    EXPECT_EQ(ModelRegistry::decode(good.dump()).models().size(), 1u);
    json integerSize = good;
    // An integer where a number is expected is accepted and read as 4.0.
    integerSize["models"][0]["size_gb"] = 4;
    EXPECT_DOUBLE_EQ(ModelRegistry::decode(integerSize.dump()).models()[0].sizeGB, 4.0);
    json extra = good;
    // Keys the decoder does not know are ignored, so the strictness covers only the required keys
    // and their types.
    extra["models"][0]["notes"] = "ignored";
    EXPECT_NO_THROW(ModelRegistry::decode(extra.dump()));

    struct Case {
        const char* pointer;
        json value;
        const char* message;
    };
    // Setting a key to null is reported as the key being missing. Each message names the file and
    // the dotted path with the array index, and a wrong element type in a string array is reported
    // as aliases[]. The float 1.5 is refused where an integer is required, and the string "5.2" is
    // refused where a number is.
    const Case cases[] = {
        {"/models/0/aliases", nullptr, "model_registry.json: the required key models[0].aliases is missing"},
        {"/models/0/enabled", "yes", "model_registry.json: models[0].enabled must be a boolean"},
        {"/models/0/min_ram_gb", 1.5, "model_registry.json: models[0].min_ram_gb must be an integer"},
        {"/models/0/aliases", {1}, "model_registry.json: models[0].aliases[] must be a string"},
        {"/schema_version", nullptr, "model_registry.json: the required key schema_version is missing"},
        {"/models/0/benchmark_max_peak_gb", "5.2",
         "model_registry.json: models[0].benchmark_max_peak_gb must be a number"},
    };
    for (const auto& c : cases) {
        json bad = good;
        bad[json::json_pointer(c.pointer)] = c.value;
        try {
            ModelRegistry::decode(bad.dump());
            ADD_FAILURE() << c.pointer;
        } catch (const JSONRecordError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // Text that is not JSON at all fails inside the parser with nlohmann's parse_error rather than
    // as a JSONRecordError.
    EXPECT_THROW(ModelRegistry::decode("{"), json::parse_error);
}

TEST(ModelRegistry, BenchmarkLimitsAreOptionalPerEntryAndWrittenOnlyWhenSet) {
    auto gpu = entry("gpu", "q8", true, {});
    // The first gate value is written as benchmark_max_peak_gb and the second as
    // benchmark_min_mean_tps.
    gpu.benchmarkGates = {5.2, 180.0};
    const json written = json(ModelRegistryManifest{1, {gpu, entry("cpu", "bf16", true, {})}});
    EXPECT_EQ(written["models"][0]["benchmark_max_peak_gb"], 5.2);
    EXPECT_EQ(written["models"][0]["benchmark_min_mean_tps"], 180.0);
    // An entry with default gates writes neither key. On reading, absent keys give
    // default-constructed limits, so the round trip is exact for both entries.
    EXPECT_FALSE(written["models"][1].contains("benchmark_max_peak_gb"));
    EXPECT_FALSE(written["models"][1].contains("benchmark_min_mean_tps"));
    const ModelRegistry read = ModelRegistry::decode(written.dump());
    EXPECT_EQ(read.models()[0].benchmarkGates, gpu.benchmarkGates);
    EXPECT_EQ(read.models()[1].benchmarkGates, BenchmarkGateLimits{});
    // The shipped CPU entries leave both out, so those gates do not apply to them.
    const ModelRegistry shipped = ModelRegistry::builtIn();
    for (const auto& e : shipped.models()) EXPECT_EQ(e.benchmarkGates, BenchmarkGateLimits{});
}

TEST(ModelRegistry, NamesResolveIdBeforeAliasAndEnabledBeforeDisabled) {
    const ModelRegistry builtIn = ModelRegistry::builtIn();
    // Each query below is decided by one rule. "second" is both an id and an alias of "first",
    // "shared" is an alias of a disabled entry and, as "Shared", of an enabled one, and "lonely"
    // is an alias of two disabled entries.
    const ModelRegistry custom(1, {entry("first", "q8", true, {"second"}), entry("second", "q8", true, {}),
                                   entry("off", "q8", false, {"shared", "lonely"}),
                                   entry("on", "q8", true, {"Shared"}), entry("off2", "q8", false, {"lonely"})});
    struct Case {
        const ModelRegistry& registry;
        const char* query;
        const char* expected;
    };
    // Queries are trimmed and compared without regard to case, so " DEFAULT \n" finds the built-in
    // q8 entry, while an empty or blank query matches nothing. An id match beats an alias, an
    // enabled entry beats a disabled one, and among disabled entries the first in order wins
    // ("off" over "off2").
    const Case cases[] = {
        {builtIn, "", "(none)"},
        {builtIn, "   ", "(none)"},
        {builtIn, " DEFAULT \n", "tessaly-svg-q8"},
        {builtIn, "TESSALY-SVG-BF16", "tessaly-svg-bf16"},
        {builtIn, "ultra", "tessaly-svg-bf16"},
        {custom, "second", "second"},
        {custom, "shared", "on"},
        {custom, "lonely", "off"},
        {custom, "nobody", "(none)"},
    };
    for (const auto& c : cases) EXPECT_EQ(idOf(c.registry.entry(std::string_view(c.query))), c.expected) << c.query;
    // Only first, second and on are enabled.
    EXPECT_EQ(custom.enabledEntries().size(), 3u);
}

TEST(ModelRegistry, PrecisionLookupMatchesTheFamilyExactlyAndPrefersEnabledEntries) {
    // The family must match exactly, so the "Tessaly_SVG" entry is never a q8 candidate, while the
    // precision text is matched without regard to case. For q8 the enabled "new" wins over the
    // disabled "old". For bf16 the disabled entry is returned because no enabled one exists.
    const ModelRegistry registry(1, {entry("wrong-family", "q8", true, {}, "Tessaly_SVG"), entry("old", "Q8", false, {}),
                                     entry("new", "q8", true, {}), entry("only-disabled", "BF16", false, {})});
    EXPECT_EQ(idOf(registry.entry(MLXModelPrecision::q8)), "new");
    EXPECT_EQ(idOf(registry.entry(MLXModelPrecision::bf16)), "only-disabled");
    const ModelRegistry familyOnly(1, {entry("wrong-family", "q8", true, {}, "Tessaly_SVG")});
    EXPECT_EQ(familyOnly.entry(MLXModelPrecision::q8), std::nullopt);
    // legacyPrecision reads "Q8" as q8, and gives nothing for a precision the catalogue has no
    // value for, such as fp16.
    EXPECT_EQ(registry.models()[1].legacyPrecision(), MLXModelPrecision::q8);
    EXPECT_EQ(entry("x", "fp16", true, {}).legacyPrecision(), std::nullopt);
}

TEST(ModelRegistry, CacheFolderNamesReplaceEverySlash) {
    // The folder name is "models--" followed by the repository, with every "/" turned into "--".
    // The precision form takes the repository from the given registry's entry.
    EXPECT_EQ(cacheDirectoryNameForRepo("acme/Tessaly-SVG-MLX-Q8"), "models--acme--Tessaly-SVG-MLX-Q8");
    EXPECT_EQ(cacheDirectoryNameForRepo("a/b/c"), "models--a--b--c");
    EXPECT_EQ(cacheDirectoryName(MLXModelPrecision::bf16, ModelRegistry::builtIn()),
              "models--tessaly--Tessaly-SVG-MLX-BF16");
}

TEST(ModelRegistry, ErrorsCarryTheirWholeMessage) {
    EXPECT_STREQ(ModelRegistryError::modelNotFound("x").what(), "Model registry entry 'x' was not found.");
    EXPECT_STREQ(ModelRegistryError::modelDisabled("m").what(), "Model 'm' is marked disabled in model_registry.json.");
    EXPECT_STREQ(ModelRegistryError::unsupportedBackendType("T").what(),
                 "No MLXSVGModelBackend registered for backend_type 'T'.");
    EXPECT_STREQ(ModelRegistryError::unsupportedPrecision("Fp16").what(), "Unsupported checkpoint precision 'Fp16'.");
}

TEST(PrecisionCatalogue, OnlyTheRepositoryAndRevisionFallBackWhenEmpty) {
    auto blank = entry("blank", "bf16", true, {});
    // Only the repository and the revision fall back to the built-in entry when blank. An empty
    // label and a zero size are returned as the registry gives them.
    blank.displayLabel = "";
    blank.hfRepo = "";
    blank.revision = "";
    blank.sizeGB = 0;
    const ModelRegistry registry(1, {blank});
    const auto builtIn = *ModelRegistry::builtIn().entry(MLXModelPrecision::bf16);
    EXPECT_EQ(displayLabel(MLXModelPrecision::bf16, registry), "");
    EXPECT_EQ(huggingFaceRepoID(MLXModelPrecision::bf16, registry), builtIn.hfRepo);
    EXPECT_EQ(pinnedRevision(MLXModelPrecision::bf16, registry), builtIn.revision);
    EXPECT_EQ(approxSizeGB(MLXModelPrecision::bf16, registry), 0.0);
    // No entry at all: every value is the built-in one.
    EXPECT_EQ(displayLabel(MLXModelPrecision::q8, registry), "CPU Q8 Balanced (Default)");
    EXPECT_EQ(approxSizeGB(MLXModelPrecision::q8, registry), 3.56);
    EXPECT_EQ(recommendedMinRAMGB(MLXModelPrecision::q8, registry), 16);
    // Unlike legacyPrecision, precisionFromRawValue accepts only the exact lowercase text.
    EXPECT_EQ(precisionFromRawValue("Q8"), std::nullopt);
    EXPECT_EQ(precisionFromRawValue("bf16"), MLXModelPrecision::bf16);
}

}  // namespace
}  // namespace qv::model
