// The candidate's cut, export and preset options, the preset request they make, preset previews
// and bundles, and cut-ready preparation with its automatic tolerance and background choice.

#include <gtest/gtest.h>

#include "app/viewmodels/tests/view_model_fixture.h"

namespace qv::app::testing {
namespace {

// The document of the session made in SetUp. A cut or a preview replaces it, which is how the
// tests see whether an action changed or kept the document.
const std::string kCutArt = inkedSquare("#aa2211");

// A preset answer with a preview document, one warning, one colour spec and the bytes P and K as
// the bundle. The name given is what the apply toast quotes.
PresetApplyResult presetOf(const std::string& name) {
    PresetApplyResult applied;
    applied.bundle.presetId = "lightburn_laser";
    applied.bundle.presetName = name;
    applied.bundle.previewSvg = "<svg id='preview'/>";
    applied.bundle.warnings = {"Open paths closed"};
    applied.bundle.colorSpecs = {PresetColorSpec{"#000000", {0, 0, 0, 1}, {}, "cut"}};
    applied.zipData = {'P', 'K'};
    return applied;
}

class PresetsAndCut : public ViewModelTest {
  protected:
    void SetUp() override {
        // The preset list is read when the view model is made: it is made again over one.
        vm.reset();
        // fakes keeps a plain pointer into the services before take() hands them to the new view
        // model, so tests can still queue answers through it.
        owned = std::make_unique<FakeStudioServices>();
        fakes = owned.get();
        // Only these two presets are listed, one with mm as its default units and one with in. The
        // other preset ids used below are not in this list.
        fakes->system->presets = {PresetInfo{"lightburn_laser", "LightBurn", "machine", "", 100, "mm", {}},
                                  PresetInfo{"cricut_vinyl", "Cricut", "machine", "", 12, "in", {}}};
        vm = std::make_unique<StudioViewModel>(owned->take());
        tracedSession(resultOf({candidate("greedy", 0.99, kCutArt)}, "greedy"), "logo.png");
        // Every save panel here answers with this path, so bundle saves succeed.
        fakes->desktop->chooseSaveLocation("/tmp/logo-lightburn_laser.zip");
    }
    FakeStudioEngineBackend& engine() { return *fakes->engine; }
    const CandidateSessionState& state() const { return *vm->activeCandidateState(); }
    std::string toast() const { return vm->toastNotice() ? vm->toastNotice()->message : ""; }
    // The preset request the bundle export sends.
    PresetSpec exportedSpec() {
        engine().presets.queueResult(presetOf("LightBurn"));
        vm->exportSelectedPresetBundle();
        return engine().presets.calls.back().spec;
    }
};

TEST_F(PresetsAndCut, ThePresetRequestTakesTheWidthOnlyWhenItIsANumberAndTheColourLimitOnlyWhereItCounts) {
    // A typed width is taken only when it reads as a number: 120 and 1e2 count, while 3,5 and inf
    // do not. With no width typed the units are the preset's own, mm for the preset listed with mm
    // and for journal_patent. With a width typed the units stay in. Only screenprint_dtf and
    // embroidery_prep carry a colour limit.
    const struct {
        const char* preset;
        const char* width;
        std::optional<double> physicalWidth;
        const char* units;
        bool colourLimit;
    } cases[] = {
        {"cricut_vinyl", " 120 \n", 120, "in", false}, {"lightburn_laser", "", std::nullopt, "mm", false},
        {"journal_patent", "", std::nullopt, "mm", false}, {"cricut_vinyl", "", std::nullopt, "in", false},
        {"screenprint_dtf", "3,5", std::nullopt, "in", true}, {"embroidery_prep", "1e2", 100, "in", true},
        {"unknown_preset", "inf", std::nullopt, "in", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " / " + c.width);
        vm->updatePresetOptions(std::string(c.preset), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        vm->updateExportOptions(std::string(c.width), std::string("in"), std::nullopt, std::nullopt);
        const PresetSpec spec = exportedSpec();
        EXPECT_EQ(spec.presetId, c.preset);
        EXPECT_EQ(spec.physicalWidth, c.physicalWidth);
        EXPECT_EQ(spec.units, c.units);
        EXPECT_EQ(spec.maxColors.has_value(), c.colourLimit);
        // The trap is 0 and registration marks are included in every row, whatever the preset.
        EXPECT_EQ(spec.trapPt, 0);
        EXPECT_TRUE(spec.includeRegistrationMarks);
    }
}

TEST_F(PresetsAndCut, ChangingThePresetAdjustsTheColourLimitAndTheUnitsOnce) {
    // Moving to embroidery_prep turns a limit of 4 into 6 but keeps 5. Moving to screenprint_dtf
    // turns 12 into 4 but keeps 8.
    const struct {
        const char* from;
        std::int64_t colours;
        const char* to;
        std::int64_t expected;
    } cases[] = {{"cricut_vinyl", 4, "embroidery_prep", 6},
                 {"cricut_vinyl", 5, "embroidery_prep", 5},
                 {"cricut_vinyl", 12, "screenprint_dtf", 4},
                 {"cricut_vinyl", 8, "screenprint_dtf", 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.to) + " from " + std::to_string(c.colours));
        // Each row sets the starting preset with an explicit limit, then changes preset without
        // one, so the adjustment alone decides the result.
        vm->updatePresetOptions(std::string(c.from), c.colours, std::nullopt, std::nullopt, std::nullopt);
        vm->updatePresetOptions(std::string(c.to), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        EXPECT_EQ(state().presetMaxColors, c.expected);
    }
    // An explicit limit wins over the adjustment.
    vm->updatePresetOptions(std::string("cricut_vinyl"), 4, std::nullopt, std::nullopt, std::nullopt);
    vm->updatePresetOptions(std::string("embroidery_prep"), 3, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(state().presetMaxColors, 3);

    // The units follow the preset's default while no width is typed; the same preset changes nothing.
    vm->updateExportOptions(std::string(""), std::string("cm"), std::nullopt, std::nullopt);
    vm->updatePresetOptions(std::string("lightburn_laser"), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(state().dxfUnits, "mm");
    exportedSpec();  // fills warnings
    ASSERT_FALSE(state().presetWarnings.empty());
    // With 30 typed, choosing the same preset again changes nothing: the typed cm units and the
    // warnings stay.
    vm->updateExportOptions(std::string("30"), std::string("cm"), std::nullopt, std::nullopt);
    vm->updatePresetOptions(std::string("lightburn_laser"), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(state().dxfUnits, "cm");
    EXPECT_FALSE(state().presetWarnings.empty());
    // A different preset clears the warnings but leaves the units alone, because a width is typed.
    vm->updatePresetOptions(std::string("cricut_vinyl"), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(state().dxfUnits, "cm") << "a width is typed";
    EXPECT_TRUE(state().presetWarnings.empty());
}

TEST_F(PresetsAndCut, TheStoredOptionsTakeNoUndoStepAndChangeNoDocument) {
    // The shown document is recorded first, so the check below shows that the option updates left
    // it as it was.
    const std::string shown = state().editedSvgText;
    // Each nullopt argument leaves its setting alone, which is why weldSameColor stays false
    // below. None of these calls adds an undo step or asks the engine to render.
    vm->updateCutPreferences(false, 0.4, true, std::nullopt, true, std::nullopt);
    vm->updateExportOptions(std::nullopt, std::nullopt, std::string("R2000"), true);
    vm->updatePresetOptions(std::string("cricut_vinyl"), 7, true, 1.5, std::string("patent"));
    EXPECT_TRUE(state().undoStack.empty());
    EXPECT_EQ(state().editedSvgText, shown);
    EXPECT_TRUE(engine().edits.calls.empty());
    EXPECT_FALSE(state().closeOpenPaths);
    EXPECT_EQ(state().simplifyTolerance, 0.4);
    EXPECT_TRUE(state().expandStrokes);
    EXPECT_FALSE(state().weldSameColor) << "not given, kept";
    EXPECT_TRUE(state().knockoutOverlaps);
    EXPECT_EQ(state().dxfVersion, "R2000");
    EXPECT_EQ(state().presetVariant, "patent");
    EXPECT_EQ(state().presetChokePt, 1.5);
}

TEST_F(PresetsAndCut, APreviewInstallsTheUnhiddenPreviewWhileTheHiddenLayersStayHidden) {
    // The ink layer is hidden first and the render call this causes is cleared, so only the
    // preview's own render is counted.
    vm->toggleLayerVisibility("ink");
    engine().edits.calls.clear();
    vm->updatePresetOptions(std::string("lightburn_laser"), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    engine().presets.queueResult(presetOf("LightBurn Laser"));
    ApplyEditsResponse hidden = rendered("<svg id='preview-hidden'/>");
    hidden.inspection.layers = {{"ink", 1, false, std::nullopt}};
    engine().edits.queueResult(hidden);
    FabricationAuditDTO audit;
    audit.totalNodes = 12;
    engine().preflights.queueResult(audit);
    // The preview document is rendered with the hidden layers passed along. cutBaseSvgText keeps
    // the preview without hiding, and editedSvgText holds the render with ink hidden. The
    // warnings, the queued audit and a toast quoting the bundle's name follow.
    vm->applySelectedPresetPreview();
    ASSERT_EQ(engine().edits.calls.size(), 1u);
    EXPECT_EQ(engine().edits.calls[0].svgText, "<svg id='preview'/>");
    EXPECT_EQ(engine().edits.calls[0].edits.hiddenLayers, std::set<std::string>{"ink"});
    EXPECT_EQ(state().cutBaseSvgText, "<svg id='preview'/>");
    EXPECT_EQ(state().editedSvgText, "<svg id='preview-hidden'/>");
    EXPECT_EQ(state().hiddenLayers, std::set<std::string>{"ink"});
    EXPECT_EQ(state().presetWarnings, std::vector<std::string>{"Open paths closed"});
    EXPECT_EQ(state().fabricationAudit->totalNodes, 12);
    EXPECT_EQ(toast(), "Applied LightBurn Laser preview");
    EXPECT_FALSE(vm->isApplyingPreset());
}

TEST_F(PresetsAndCut, ALibraryRefusalShowsItsMessageAndInstallsNothing) {
    // The refusal's text is shown in the banner unchanged, no undo step is taken and the applying
    // flag comes down.
    engine().presets.queueFailure(std::runtime_error("Ferrox vector engine error (1): unknown preset 'x'"));
    vm->applySelectedPresetPreview();
    EXPECT_EQ(vm->errorBanner(), "Ferrox vector engine error (1): unknown preset 'x'");
    EXPECT_TRUE(state().undoStack.empty());
    EXPECT_FALSE(vm->isApplyingPreset());
}

TEST_F(PresetsAndCut, TheBundleIsSavedUnderTitleAndPresetAndKeepsItsWarnings) {
    vm->updatePresetOptions(std::string("lightburn_laser"), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    const std::string shown = state().editedSvgText;
    // The bundle's proposed name is the title stem, a dash, the preset id and .zip, and its bytes
    // are saved as the preset returned them. The colour specs are kept, while the shown document
    // and the undo stack stay as they were.
    exportedSpec();
    ASSERT_EQ(fakes->desktop->saves.size(), 1u);
    EXPECT_EQ(fakes->desktop->saves[0].defaultName, "logo-lightburn_laser.zip");
    EXPECT_EQ(fakes->desktop->saves[0].data, (std::vector<std::uint8_t>{'P', 'K'}));
    EXPECT_EQ(toast(), "Saved logo-lightburn_laser.zip");
    EXPECT_EQ(state().presetColorSpecs.size(), 1u);
    EXPECT_EQ(state().editedSvgText, shown);
    EXPECT_TRUE(state().undoStack.empty());
    EXPECT_FALSE(vm->isExportingFile());
}

TEST_F(PresetsAndCut, CutReadySimplifiesHeavyDrawingsAndChoosesTheBackgroundFromWhatIsKnown) {
    // With more than 500 nodes in the preflight, the pass runs with a tolerance of 0.6; at 500
    // nodes it stays 0. The background is stripped when the preflight found a background rectangle
    // or, with no preflight, when the source has alpha. A choice the user made wins over both.
    const struct {
        const char* name;
        std::optional<std::int64_t> preflightNodes;
        bool backgroundRect;
        bool sourceHasAlpha;
        std::optional<bool> strip;
        double tolerance;
        bool stripped;
    } cases[] = {
        {"501 nodes", 501, false, false, std::nullopt, 0.6, false},
        {"500 nodes", 500, false, false, std::nullopt, 0, false},
        {"no preflight", std::nullopt, false, true, std::nullopt, 0, true},
        {"a background rectangle", 10, true, false, std::nullopt, 0, true},
        {"the user's choice", 800, true, true, false, 0.6, false},
    };
    // n gives each row its own file name, so each row traces a new session and starts from that
    // session's own state.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CompleteResultDTO result = resultOf({candidate("greedy", 0.99, kCutArt)}, "greedy");
        result.hasAlpha = c.sourceHasAlpha;
        tracedSession(result, "cut" + std::to_string(++n) + ".png");
        if (c.preflightNodes) {
            FabricationAuditDTO audit;
            audit.totalNodes = *c.preflightNodes;
            audit.hasBackgroundRect = c.backgroundRect;
            engine().preflights.queueResult(audit);
            vm->refreshFabricationPreflight();
        }
        // Only the last row sets the strip choice, to false, against a background rectangle and
        // alpha that would otherwise strip.
        if (c.strip)
            vm->setStripBackground(*c.strip);
        CutReadyResponseDTO cut;
        cut.svgText = "<svg id='cut'/>";
        cut.pathsClosed = 3;
        cut.nodesRemoved = 41;
        cut.after.totalNodes = 99;
        engine().cutReadyPasses.queueResult(cut);
        engine().edits.queueResult(rendered("<svg id='cut'/>"));
        // The pass's tolerance applies to this call only, and the stored setting stays 0. The cut
        // document becomes the new cut base, the audit is the one the pass returns for the
        // prepared document, and the toast counts 3 paths closed and 41 nodes removed.
        vm->applyCutReadyOptimization();
        ASSERT_FALSE(engine().cutReadyPasses.calls.empty());
        const CutReadyCall& call = engine().cutReadyPasses.calls.back();
        EXPECT_EQ(call.simplifyTolerance, c.tolerance);
        EXPECT_EQ(call.stripBackground, c.stripped);
        EXPECT_EQ(state().simplifyTolerance, 0) << "the stored setting stays";
        EXPECT_EQ(state().cutBaseSvgText, "<svg id='cut'/>");
        EXPECT_EQ(state().fabricationAudit->totalNodes, 99) << "the prepared document's audit";
        EXPECT_EQ(toast(), "Cut ready: 3 paths closed, 41 nodes simplified");
        EXPECT_FALSE(vm->isApplyingCutReady());
    }
}

}  // namespace
}  // namespace qv::app::testing
