// The view model as a whole: what it is built from and loads, start-up and shut-down, the
// forwarding of its services' changes, and the derived values the views read.

#include <gtest/gtest.h>

#include "app/viewmodels/testing/recording_studio_view_model.h"
#include "app/viewmodels/tests/view_model_fixture.h"

namespace qv::app::testing {
namespace {

// Each call makes a fresh random id, so two sessions with the same title are still told apart.
SessionItem sessionTitled(const std::string& title, TraceMode mode = TraceMode::automatic) {
    SessionItem session;
    session.id = QUuid::createUuid();
    session.title = title;
    session.mode = mode;
    return session;
}

// Applies the result with the winner "none", then overrides the candidate index so the clamping
// can be tested with out-of-range values.
SessionItem finished(const std::string& title, std::vector<CandidateDTO> candidates, std::int64_t index) {
    SessionItem session = sessionTitled(title);
    session.applyResult(resultOf(std::move(candidates), "none"), TraceMode::fast, false);
    session.selectedCandidateIndex = index;
    return session;
}

// Each tuple reads as (precision, active, downloaded), in that order.
ModelsStatusDTO statusOf(std::vector<std::tuple<std::string, bool, bool>> models) {
    ModelsStatusDTO status;
    for (const auto& [precision, active, downloaded] : models) {
        ModelInfoDTO model;
        model.precision = precision;
        model.active = active;
        model.downloaded = downloaded;
        status.models.push_back(model);
    }
    return status;
}

// With windowing removed, construction must throw invalid_argument naming the missing service;
// reaching ADD_FAILURE means it did not throw.
TEST(ViewModelConstruction, AMissingServiceIsNamed) {
    FakeStudioServices fakes;
    StudioViewModelServices services = fakes.take();
    services.windowing.reset();
    try {
        StudioViewModel vm(std::move(services));
        ADD_FAILURE() << "built without windowing";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "StudioViewModel needs a windowing.");
    }
}

TEST(ViewModelConstruction, LoadsTheStoredSettingsAndTheSystemsStartValues) {
    auto fakes = std::make_unique<FakeStudioServices>();
    fakes->settings().setValue("quorvel.bridge.allowFigmaLoopback", true);
    WatchRecipe recipe;
    recipe.traceMode = TraceMode::facetor;
    recipe.outputFormats = {WatchOutputFormat::dxf};
    fakes->settings().setValue("quorvel.watchRecipe.v1",
                               QString::fromStdString(nlohmann::json(recipe).dump()));
    fakes->system->presets = {PresetInfo{"cricut_vinyl", "Cricut Vinyl", "machine", "", 12, "in", {}}};
    fakes->system->installedCLILink = "/usr/local/bin/quorvel";
    fakes->fileManagerAction->installed = true;
    RecordingStudioViewModel vm(std::move(fakes));
    EXPECT_TRUE(vm.figmaLoopbackEnabled());
    EXPECT_EQ(vm.watchRecipe(), recipe);
    ASSERT_EQ(vm.availablePresets().size(), 1u);
    EXPECT_EQ(vm.installedCLIPath(), "/usr/local/bin/quorvel");
    EXPECT_TRUE(vm.quickActionInstalled());
    // No value was stored for these two, so the defaults of 0.95 and true are expected.
    EXPECT_EQ(vm.qaMinSSIM(), 0.95);
    EXPECT_TRUE(vm.autoFallbackFacetor());
    EXPECT_EQ(vm.selectedMode(), TraceMode::automatic);
}

// A recipe that is not valid JSON falls back to the default recipe, and a failing preset list
// leaves the list empty rather than failing construction.
TEST(ViewModelConstruction, UnusableStoredValuesAndAFailingPresetListGiveTheDefaults) {
    auto fakes = std::make_unique<FakeStudioServices>();
    fakes->settings().setValue("quorvel.watchRecipe.v1", "{not json");
    fakes->system->presetsFail = true;
    RecordingStudioViewModel vm(std::move(fakes));
    EXPECT_FALSE(vm.figmaLoopbackEnabled()) << "off until the user turns it on";
    EXPECT_EQ(vm.watchRecipe(), WatchRecipe{});
    EXPECT_TRUE(vm.availablePresets().empty());
}

class ViewModelLife : public ViewModelTest {};

TEST_F(ViewModelLife, StartupStartsTheEngineWithTheLoopbackSettingAndRefreshesTheModels) {
    fakes->engine->statusRequests.queueResult(statusOf({{"q8", true, true}}));
    fakes->engine->bridgeStatusAnswer.allowFigmaLoopback = true;
    vm->startup();
    // startup passes the stored loopback setting, false by default, before any bridge answer
    // arrives.
    EXPECT_EQ(fakes->engine->startIfNeededCalls, std::vector<std::optional<bool>>{false});
    settle();
    ASSERT_TRUE(vm->modelsStatus().has_value());
    EXPECT_TRUE(vm->figmaLoopbackEnabled()) << "the bridge's own value";
    // The bridge's loopback value is taken into the view model but not written back into the
    // settings.
    EXPECT_FALSE(fakes->settings().contains("quorvel.bridge.allowFigmaLoopback")) << "not stored";
}

TEST_F(ViewModelLife, EachReadyStateRefreshesTheModelsAndEveryServiceChangeIsForwarded) {
    int forwarded = 0;
    QObject::connect(vm.get(), &StudioViewModel::servicesChanged, [&] { ++forwarded; });
    fakes->engine->setState(EngineState::starting());
    settle();
    // A starting engine triggers no model status request; only the ready state below does.
    EXPECT_TRUE(fakes->engine->statusRequests.calls.empty());
    fakes->engine->setState(EngineState::ready(false, "q8", true));
    settle();
    EXPECT_EQ(fakes->engine->statusRequests.calls.size(), 1u);
    fakes->paletteStore->addPalette("Brand", "#112233");
    fakes->folderWatcher->setAutoExportToSubfolder(false);
    // The four forwards are the two engine state changes, the palette added and the watcher
    // setting changed.
    EXPECT_EQ(forwarded, 4);
}

TEST_F(ViewModelLife, ShutdownStopsEverythingAndStartsNoFurtherTrace) {
    enqueue({image("a.png"), image("b.png")});
    // Only a.png's conversion is running; b.png is still waiting behind it.
    ConvertCall& running = fakes->engine->conversions.pendingCall();
    vm->shutdown();
    EXPECT_TRUE(running.stop.stop_requested());
    EXPECT_EQ(fakes->folderWatcher->stopCalls, 1);
    EXPECT_EQ(fakes->traceClock->stopCalls, 1);
    EXPECT_EQ(fakes->engine->shutdownCalls, 1);
    // After shutdown, a cancelled trace must not start b.png's trace, so the engine still holds
    // only one conversion call.
    fakes->engine->conversions.failPending(OperationCancelled());
    settle();
    EXPECT_EQ(fakes->engine->conversions.calls.size(), 1u);
    EXPECT_FALSE(vm->isRunning());
}

TEST_F(ViewModelLife, OpenSettingsSelectsTheTabAndUsesTheWindowsHandler) {
    int opened = 0;
    vm->setOpenSettingsHandler([&] { ++opened; });
    vm->openSettings(SettingsTab::integrations);
    EXPECT_EQ(vm->settingsTab(), SettingsTab::integrations);
    EXPECT_EQ(opened, 1);
}

TEST_F(ViewModelLife, InstalledFontsAreReadOnce) {
    EXPECT_EQ(vm->availableSystemFonts(), (std::vector<std::string>{"Inter", "Noto Sans"}));
    fakes->system->fontFamilies.push_back("Later Font");
    // The family added later is not seen, because the first list is kept and the system is read
    // only once.
    EXPECT_EQ(vm->availableSystemFonts().size(), 2u);
    EXPECT_EQ(fakes->system->fontFamilyReads, 1);
}

class DerivedState : public ::testing::Test {
  protected:
    RecordingStudioViewModel vm;
    // DerivedState sets the view state directly through script(), so each derived value is checked
    // without running services.
    FakeStudioEngineBackend& engine() { return *vm.services().engine; }
};

TEST_F(DerivedState, TheSelectionFallsBackToTheFirstSessionOnlyWithoutAnId) {
    EXPECT_EQ(vm.selectedSession(), nullptr);
    vm.script([](StudioViewState& s) { s.sessions = {sessionTitled("new"), sessionTitled("old")}; });
    EXPECT_EQ(vm.selectedSession()->title, "new");
    vm.script([](StudioViewState& s) { s.selectedSessionID = QUuid::createUuid(); });
    // An id that matches no session gives null; it does not fall back to the first session.
    EXPECT_EQ(vm.selectedSession(), nullptr);
}

TEST_F(DerivedState, TheCandidateIndexIsClampedIntoTheList) {
    const std::vector<CandidateDTO> two{candidate("greedy", 0.9, "<svg id='0'/>"),
                                        candidate("low", 0.8, "<svg id='1'/>")};
    const struct {
        std::int64_t index;
        const char* name;
    } cases[] = {{-1, "greedy"}, {0, "greedy"}, {1, "low"}, {7, "low"}};
    for (const auto& c : cases) {
        vm.script([&](StudioViewState& s) { s.sessions = {finished("art", two, c.index)}; });
        EXPECT_EQ(vm.selectedCandidate()->name, c.name);
        // The active state is looked up by the candidate's name in the session's candidateStates.
        EXPECT_EQ(vm.activeCandidateState(), &vm.sessions()[0].candidateStates.at(c.name));
    }
    // With no candidates there is nothing to select and no SVG to show.
    vm.script([&](StudioViewState& s) { s.sessions = {finished("empty", {}, 0)}; });
    EXPECT_EQ(vm.selectedCandidate(), nullptr);
    EXPECT_EQ(vm.displayedSVGText(), std::nullopt);
}

TEST_F(DerivedState, TheDisplayedSVGPrefersTheStreamThenTheEditedStateThenTheCandidate) {
    SessionItem art = finished("art", {candidate("greedy", 0.9, "<svg id='candidate'/>")}, 0);
    art.candidateStates.at("greedy").editedSvgText = "<svg id='edited'/>";
    vm.script([&](StudioViewState& s) {
        s.sessions = {art};
        s.isRunning = true;
        s.activeSessionID = art.id;
        s.livePartialSVG = "<svg id='stream'/>";
    });
    // The live stream wins only while a trace is running for this very session.
    EXPECT_EQ(vm.displayedSVGText(), "<svg id='stream'/>");
    vm.script([](StudioViewState& s) { s.livePartialSVG.reset(); });
    EXPECT_EQ(vm.displayedSVGText(), "<svg id='edited'/>");
    // With no per-candidate state left, the candidate's own SVG is shown.
    vm.script([](StudioViewState& s) { s.sessions[0].candidateStates.clear(); });
    EXPECT_EQ(vm.displayedSVGText(), "<svg id='candidate'/>");
}

TEST_F(DerivedState, FailedSessionsCountAsNeedingReview) {
    SessionItem failed = sessionTitled("failed");
    failed.errorMessage = "Trace failed";
    SessionItem reviewed = sessionTitled("low match");
    reviewed.needsQAReview = true;
    vm.script([&](StudioViewState& s) {
        s.sessions = {sessionTitled("fine"), failed, reviewed};
        s.historyFilter = HistoryFilter::needsQA;
    });
    // A session with an error message counts just as one flagged for QA review does, so two of the
    // three match the filter, in history order.
    EXPECT_EQ(vm.needsQACount(), 2);
    ASSERT_EQ(vm.visibleSessions().size(), 2u);
    EXPECT_EQ(vm.visibleSessions()[0]->title, "failed");
    vm.setHistoryFilter(HistoryFilter::all);
    EXPECT_EQ(vm.visibleSessions().size(), 3u);
}

TEST_F(DerivedState, TheBackendDescriptionNamesWhatDoesTheWork) {
    SessionItem pixel = sessionTitled("pixel", TraceMode::facetor);
    SessionItem model = sessionTitled("model", TraceMode::accurate);
    const struct {
        const char* stage;
        std::optional<QUuid> active;
        const char* description;
    } cases[] = {
        {"Isolating subject on-device\u2026", pixel.id, "On-device subject isolation"},
        {"Running native Ferrox Facetor...", model.id, "Ferrox Facetor (Local CPU)"},
        {"Pixel pass", model.id, "Ferrox Facetor (Local CPU)"},
        {"Streaming vector paths...", pixel.id, "Ferrox Facetor (Local CPU)"},
        {"Streaming vector paths...", model.id, "On-device model (CPU)"},
        {"", std::nullopt, "On-device model (CPU)"},  // the selected (first) session: model
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        vm.script([&](StudioViewState& s) {
            s.sessions = {model, pixel};
            s.stageLabel = c.stage;
            s.activeSessionID = c.active;
        });
        EXPECT_EQ(vm.activeBackendDescription(), c.description);
        // Only the model description counts as the model backend being active.
        EXPECT_EQ(vm.isModelBackendActive(), std::string(c.description) == "On-device model (CPU)");
    }
}

TEST_F(DerivedState, ThePrecisionLabelAndTheDownloadedFlagFollowStatusThenEngineThenCache) {
    // With no status and no ready engine, the label is Q8 and the flag comes from the q8 cache
    // alone.
    EXPECT_EQ(vm.activePrecisionLabel(), "Q8");
    EXPECT_FALSE(vm.isActiveAIModelDownloaded());
    engine().q8Cached = true;
    EXPECT_TRUE(vm.isActiveAIModelDownloaded()) << "the q8 cache is the last resort";

    // A ready engine's precision and downloaded flag take over from the cache.
    engine().setState(EngineState::ready(true, "bf16", false));
    EXPECT_EQ(vm.activePrecisionLabel(), "BF16");
    EXPECT_FALSE(vm.isActiveAIModelDownloaded());

    engine().setState(EngineState::stopped());
    vm.script([](StudioViewState& s) {
        s.modelsStatus = statusOf({{"q8", false, true}, {"bf16", false, false}});
    });
    // A status with no active model gives Q8 and the first model's downloaded flag; an active
    // model gives its own label and flag.
    EXPECT_EQ(vm.activePrecisionLabel(), "Q8") << "no active model and no ready engine";
    EXPECT_TRUE(vm.isActiveAIModelDownloaded()) << "the first model's flag";
    vm.script([](StudioViewState& s) {
        s.modelsStatus = statusOf({{"q8", false, true}, {"bf16", true, false}});
    });
    EXPECT_EQ(vm.activePrecisionLabel(), "BF16");
    EXPECT_FALSE(vm.isActiveAIModelDownloaded());
}

TEST_F(DerivedState, TheMenuBarNamesTheEnginesStateAndPort) {
    const struct {
        EngineState state;
        std::optional<std::uint16_t> port;
        const char* summary;
    } cases[] = {
        {EngineState::ready(true, "q8", true), 47821, "Engine: CPU Q8 Warm \u00b7 :47821"},
        {EngineState::ready(false, "bf16", true), 50123, "Engine: CPU BF16 Ready \u00b7 :50123"},
        {EngineState::ready(false, "q8", false), 47821, "Engine: Q8 Model Not Downloaded"},
        {EngineState::error("bind failed"), std::nullopt, "Engine: Error (Restart needed)"},
        {EngineState::stopped(), std::nullopt, "Engine: Offline"},
        {EngineState::starting(), std::nullopt, "Engine: Starting on 127.0.0.1:47821\u2026"},
    };
    for (const auto& c : cases) {
        engine().setState(c.state);
        engine().setBridge(c.port, "token");
        EXPECT_EQ(vm.menuBarEngineSummary(), c.summary);
    }
}

TEST_F(DerivedState, TheModeFollowsTheSelectedSession) {
    vm.script([](StudioViewState& s) { s.sessions = {sessionTitled("pixel", TraceMode::facetor)}; });
    vm.forwardCalls = true;
    // No id is set, so the first session is the selected one and its facetor mode becomes the
    // selected mode.
    vm.syncSelectedModeWithActiveSession();
    EXPECT_EQ(vm.selectedMode(), TraceMode::facetor);
}

TEST_F(DerivedState, PhysicalMemoryIsRoundedToWholeGigabytes) {
    // 15 GiB plus half a GiB is 15.5 GiB, which rounds up to 16.
    vm.services().system->physicalMemoryBytes = (std::int64_t(15) << 30) + (std::int64_t(1) << 29);
    EXPECT_EQ(vm.systemMemoryGB(), 16);
}

}  // namespace
}  // namespace qv::app::testing
