// The fake that view tests stand on: it records what a view calls, runs it only when asked, and
// lets a test set published state and see the signals a view would.

#include <gtest/gtest.h>

#include "app/viewmodels/testing/recording_studio_view_model.h"

namespace qv::app::testing {
namespace {

// Each call is recorded with its arguments as strings. A mode becomes its name, and an absent
// optional becomes "none", as in showToast's third argument.
TEST(RecordingStudioViewModel, RecordsOperationsWithTheirArgumentsWithoutRunningThem) {
    RecordingStudioViewModel vm;
    vm.zoomIn();
    vm.retraceCurrentSession(TraceMode::facetor);
    vm.showToast("Saved art.svg", ToastStyle::success);
    vm.applyBrandPalette(std::nullopt);

    ASSERT_EQ(vm.calls.size(), 4u);
    EXPECT_EQ(vm.count("zoomIn"), 1u);
    EXPECT_EQ(vm.lastArguments("retraceCurrentSession"), std::vector<std::string>{"facetor"});
    EXPECT_EQ(vm.lastArguments("showToast"), (std::vector<std::string>{"Saved art.svg", "success", "none"}));
    EXPECT_EQ(vm.lastArguments("applyBrandPalette"), std::vector<std::string>{"none"});
    EXPECT_FALSE(vm.lastArguments("zoomOut").has_value());
    // zoomIn was only recorded, so the view still fits the window and no toast is shown.
    EXPECT_TRUE(vm.fitToWindow()) << "a recorded operation does not run";
    EXPECT_FALSE(vm.toastNotice().has_value());
}

// With forwarding on, zoomIn really runs: the scale goes from 1 to 1.25 and the view leaves
// fit-to-window. The toast also reaches the fake system's announcements.
TEST(RecordingStudioViewModel, ForwardsToTheRealOperationsWhenAsked) {
    RecordingStudioViewModel vm;
    vm.forwardCalls = true;
    vm.zoomIn();
    EXPECT_FALSE(vm.fitToWindow());
    EXPECT_DOUBLE_EQ(vm.zoomScale(), 1.25);
    vm.showToast("Copied SVG", ToastStyle::info);
    ASSERT_TRUE(vm.toastNotice().has_value());
    EXPECT_EQ(vm.toastNotice()->message, "Copied SVG");
    EXPECT_EQ(vm.services().system->announcements.back().message, "Copied SVG");
}

// script applies all the state changes in one step: runStateChanged fires once however many fields
// change.
TEST(RecordingStudioViewModel, ScriptedStateReachesTheAccessorsAndEverySignal) {
    RecordingStudioViewModel vm;
    int changed = 0;
    int runChanges = 0;
    QObject::connect(&vm, &StudioViewModel::changed, [&] { ++changed; });
    QObject::connect(&vm, &StudioViewModel::runStateChanged, [&] { ++runChanges; });
    SessionItem session;
    session.id = QUuid::createUuid();
    session.title = "badge";
    vm.script([&](StudioViewState& state) {
        state.sessions = {session};
        state.isRunning = true;
        state.activeSessionID = session.id;
        state.livePartialSVG = "<svg/>";
    });
    EXPECT_EQ(runChanges, 1);
    EXPECT_GE(changed, 1);
    ASSERT_NE(vm.selectedSession(), nullptr);
    EXPECT_EQ(vm.selectedSession()->title, "badge");
    // While a run is marked active, the displayed SVG is the live partial one.
    EXPECT_EQ(vm.displayedSVGText(), "<svg/>");
    // Scripting state is not a view call, so nothing is recorded.
    EXPECT_TRUE(vm.calls.empty());
}

}  // namespace
}  // namespace qv::app::testing
