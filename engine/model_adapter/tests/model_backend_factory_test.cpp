/*
 * Drives ModelBackendFactory with StandInBackend, which records loads and unloads. The tests cover
 * the order in which builders are listed and replaced, the order and wording of refusals, and a
 * switch unloading the old backend even when building or loading the new one fails.
 */
#include <gtest/gtest.h>

#include "engine/model_adapter/model_backend_factory.h"

namespace qv::model {
namespace {

// Records what the factory does to it.
class StandInBackend : public MLXSVGModelBackend {
  public:
    // The precision records what the built-in builder handed the maker; builders registered in the
    // tests pass none.
    StandInBackend(std::string id, std::optional<MLXModelPrecision> precision = std::nullopt)
        : precision(precision), id_(std::move(id)) {}
    std::string backendID() const override { return id_; }
    // Records the entry's model ID, or throws when failLoad is set, which drives the failure path
    // of switchBackend.
    void load(const ModelRegistryEntry& modelSpec, std::stop_token) override {
        if (failLoad)
            throw std::runtime_error("load failed");
        loadedModel = modelSpec.modelID;
    }
    void traceStream(const NativeTraceRequest&, const NativePipelineProgressCallback&, std::stop_token) override {}
    NativeTraceResult trace(const NativeTraceRequest&, std::stop_token) override { return {}; }
    void unload() noexcept override { ++unloads; }

    std::optional<MLXModelPrecision> precision;
    std::string loadedModel;
    int unloads = 0;
    bool failLoad = false;

  private:
    std::string id_;
};

// The built-in builder here makes StandInBackend objects instead of model actors, so the precision
// it resolved can be read back.
ModelBackendFactory standInFactory() {
    return ModelBackendFactory(
        [](MLXModelPrecision p) { return std::make_shared<StandInBackend>("tessaly_svg_mlx", p); });
}

// Starts from the built-in q8 entry, whose model ID is tessaly-svg-q8, and overrides only the
// backend type, the precision text and the enabled flag.
ModelRegistryEntry entryFor(std::string backendType, std::string precision = "q8", bool enabled = true) {
    auto e = *ModelRegistry::builtIn().entry(MLXModelPrecision::q8);
    e.backendType = std::move(backendType);
    e.precision = std::move(precision);
    e.enabled = enabled;
    return e;
}

// Returns the refusal's message, or "(built)" on success. Errors of any other type escape and fail
// the test.
std::string makeError(const ModelBackendFactory& factory, const ModelRegistryEntry& e, bool allowDisabled) {
    try {
        factory.makeBackend(e, allowDisabled);
    } catch (const ModelRegistryError& error) {
        return error.what();
    }
    return "(built)";
}

TEST(ModelBackendFactory, BuildersAreListedSortedAndReplacedByExactType) {
    auto factory = standInFactory();
    EXPECT_EQ(factory.registeredBackendTypes(), std::vector<std::string>{"tessaly_svg_mlx"});
    const auto other = [](const ModelRegistryEntry&) { return std::make_shared<StandInBackend>("other"); };
    factory.registerBuilder("zeta", other);
    factory.registerBuilder("alpha", other);
    EXPECT_EQ(factory.registeredBackendTypes(), (std::vector<std::string>{"alpha", "tessaly_svg_mlx", "zeta"}));
    // Registering the built-in type again replaces its builder, so the backend built reports
    // "other".
    factory.registerBuilder("tessaly_svg_mlx", other);
    EXPECT_EQ(factory.makeBackend(entryFor("tessaly_svg_mlx"), false)->backendID(), "other");
}

TEST(ModelBackendFactory, RefusalsComeInTheirOrderWithTheirMessages) {
    const auto factory = standInFactory();
    struct Case {
        ModelRegistryEntry entry;
        bool allowDisabled;
        std::string message;
    };
    // Row one shows the type lookup is case-sensitive. Rows two and three show the disabled check
    // runs before the type lookup and is skipped by allowDisabled. Row four shows a refused
    // precision is echoed in its original case. Row five shows allowDisabled lets a disabled entry
    // build.
    const Case cases[] = {
        {entryFor("TESSALY_SVG_MLX"), false, "No MLXSVGModelBackend registered for backend_type 'TESSALY_SVG_MLX'."},
        {entryFor("unknown", "q8", false), false, "Model 'tessaly-svg-q8' is marked disabled in model_registry.json."},
        {entryFor("unknown", "q8", false), true, "No MLXSVGModelBackend registered for backend_type 'unknown'."},
        {entryFor("tessaly_svg_mlx", "Fp16"), false, "Unsupported checkpoint precision 'Fp16'."},
        {entryFor("tessaly_svg_mlx", "q8", false), true, "(built)"},
    };
    for (const auto& c : cases) EXPECT_EQ(makeError(factory, c.entry, c.allowDisabled), c.message) << c.entry.backendType;
    // The precision match ignores case, so "BF16" reaches the maker as bf16.
    const auto backend = factory.makeBackend(entryFor("tessaly_svg_mlx", "BF16"), false);
    EXPECT_EQ(std::static_pointer_cast<StandInBackend>(backend)->precision, MLXModelPrecision::bf16);
}

TEST(ModelBackendFactory, SwitchingUnloadsTheOldBackendEvenWhenTheNewOneFails) {
    const auto factory = standInFactory();
    const auto first = factory.switchBackend(nullptr, entryFor("tessaly_svg_mlx"), false, {});
    EXPECT_EQ(std::static_pointer_cast<StandInBackend>(first)->loadedModel, "tessaly-svg-q8");

    // A missing backend type fails in makeBackend after the old backend has already been unloaded
    // once.
    EXPECT_THROW(factory.switchBackend(first, entryFor("missing"), false, {}), ModelRegistryError);
    EXPECT_EQ(std::static_pointer_cast<StandInBackend>(first)->unloads, 1);

    // A separate factory keeps the failing builder away from the one used above; the builder keeps
    // only a weak pointer to what it built.
    ModelBackendFactory failing(standInFactory());
    std::weak_ptr<StandInBackend> built;
    failing.registerBuilder("fails", [&](const ModelRegistryEntry&) {
        auto b = std::make_shared<StandInBackend>("fails");
        b->failLoad = true;
        built = b;
        return b;
    });
    // The runtime_error from load passes through unchanged, and the old backend is unloaded a
    // second time before the build.
    EXPECT_THROW(failing.switchBackend(first, entryFor("fails"), false, {}), std::runtime_error);
    EXPECT_EQ(std::static_pointer_cast<StandInBackend>(first)->unloads, 2);
    EXPECT_TRUE(built.expired()) << "the backend that failed to load is released";
}

}  // namespace
}  // namespace qv::model
