// Edits of the selected candidate: debounced renders from the base, undo snapshots that coalesce
// per control and per candidate, undo and redo with the text-field and window rules, and the
// synchronous flush.

#include <gtest/gtest.h>

#include "app/viewmodels/tests/view_model_fixture.h"

namespace qv::app::testing {
namespace {

const std::string kArt = inkedSquare("#112233");

class CandidateEdits : public ViewModelTest {
  protected:
    void SetUp() override {
        tracedSession(
            resultOf({candidate("greedy", 0.99, kArt), candidate("balanced", 0.97, kArt)}, "greedy"));
        renders().calls.clear();
    }
    ScriptedOperation<ApplyEditsCall, ApplyEditsResponse>& renders() { return fakes->engine->edits; }
    const CandidateSessionState& state() const { return *vm->activeCandidateState(); }
    std::size_t snapshots() const { return state().undoStack.size(); }
};

// Forty-one values arrive 50 ms apart. Each one restarts the 80 ms render delay before it runs
// out, and each falls inside the colour control's coalescing window, so one snapshot and one
// render cover the whole drag.
TEST_F(CandidateEdits, AColourDraggedForTwoSecondsIsOneUndoStepAndOneRenderAfterTheLastValue) {
    for (int step = 0; step <= 40; ++step) {
        vm->setColorOverride("#112233", "#0000" + std::to_string(10 + step));
        advance(50);
    }
    EXPECT_EQ(snapshots(), 1u);
    EXPECT_TRUE(renders().calls.empty());
    // The loop already waited 50 ms after the last value, so this brings the total to 79 ms. The
    // render is due at 80 ms.
    advance(29);  // 79 ms after the last value
    EXPECT_TRUE(renders().calls.empty());
    advance(1);
    ASSERT_EQ(renders().calls.size(), 1u);
    // The last step, 40, produced "#0000" + "50", so the render carries only the final value and
    // none of the intermediate ones.
    EXPECT_EQ(renders().calls[0].edits.colorOverrides.at("#112233"), "#000050");
    EXPECT_EQ(renders().calls[0].svgText, kArt) << "every render starts from the base";
    EXPECT_EQ(renders().calls[0].jobID, "0123456789ab");
}

// Each case counts how many snapshots its edits add. Different swatches, or the same swatch after
// a pause longer than 0.85 s, make separate steps. A reset and typing within the window join the
// step already open.
TEST_F(CandidateEdits, SnapshotsCoalesceOnlyWithinOneControlsSlidingWindow) {
    const struct {
        const char* name;
        std::function<void()> edits;
        std::size_t snapshots;
    } cases[] = {
        {"swatch A then swatch B within 0.85 s",
         [this] {
             vm->setColorOverride("#112233", "#ff0000");
             advance(300);
             vm->setColorOverride("#445566", "#00ff00");
         },
         2},
        {"swatch A, a 1 s pause, swatch A",
         [this] {
             vm->setColorOverride("#112233", "#ff0000");
             advance(1000);
             vm->setColorOverride("#112233", "#00ff00");
         },
         2},
        {"swatch A's reset within the window",
         [this] {
             vm->setColorOverride("#112233", "#ff0000");
             advance(500);
             // Setting the swatch back to its own colour removes the override, yet it still
             // coalesces into the open snapshot rather than adding one.
             vm->setColorOverride("#112233", "#112233");
         },
         1},
        {"two layer toggles",
         [this] {
             // Toggles never coalesce, even when back to back, so each toggle is its own undo
             // step.
             vm->toggleLayerVisibility("ink");
             vm->toggleLayerVisibility("ink");
         },
         2},
        {"typing into one text node",
         [this] {
             vm->setTextOverride(0, "Q", std::string("Quorvel"));
             advance(200);
             vm->setTextOverride(0, "Qu", std::string("Quorvel"));
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset plus a 2000 ms wait, longer than the 0.85 s window, keeps the previous case's
        // edits from coalescing with this case's first edit.
        vm->resetAllEdits();
        advance(2000);
        // Counting from this point leaves out whatever the reset itself recorded.
        const std::size_t before = snapshots();
        c.edits();
        EXPECT_EQ(snapshots() - before, c.snapshots);
    }
}

// Coalescing is per candidate. The same swatch edited in the second candidate 100 ms later, well
// inside the window, still opens a new step there, and undoing it leaves the first candidate's
// override alone.
TEST_F(CandidateEdits, OneGroupInTwoCandidatesRecordsAStepInEach) {
    vm->setColorOverride("#112233", "#ff0000");
    vm->selectCandidate(1);
    advance(100);
    vm->setColorOverride("#112233", "#00ff00");
    EXPECT_EQ(snapshots(), 1u) << "the second candidate's first edit is undoable";
    vm->undoActiveEdits();
    EXPECT_TRUE(state().colorOverrides.empty());
    vm->selectCandidate(0);
    EXPECT_EQ(state().colorOverrides.at("#112233"), "#ff0000");
}

// The colour edit is debounced by 80 ms, while the toggle renders at once. Switching candidates in
// between must neither cancel the first render nor send its answer to the wrong candidate.
TEST_F(CandidateEdits, AnEditOfAnotherCandidateDoesNotDropAPendingRender) {
    vm->setColorOverride("#112233", "#ff0000");  // greedy, rendered 80 ms later
    vm->selectCandidate(1);
    vm->toggleLayerVisibility("ink");  // balanced, rendered at once
    advance(100);
    // Index 0 is the earliest pending call, which is balanced's render, since greedy's was asked
    // for only when its delay ran out.
    fakes->engine->edits.resolvePending(rendered("<svg id='balanced'/>"), 0);
    ASSERT_EQ(renders().pendingCount(), 1u) << "greedy's render was asked for all the same";
    EXPECT_EQ(renders().pendingCall().edits.colorOverrides.at("#112233"), "#ff0000");
    renders().resolvePending(rendered("<svg id='greedy'/>"));
    settle();
    // Each answer is written into the candidate that asked for it, whichever candidate is selected
    // when it arrives.
    EXPECT_EQ(state().editedSvgText, "<svg id='balanced'/>");
    vm->selectCandidate(0);
    EXPECT_EQ(state().editedSvgText, "<svg id='greedy'/>");
}

// The toggle renders at once as call 0. The newer edit sends a second render and requests a stop
// on the first.
TEST_F(CandidateEdits, ARenderWritesOnlyItsOutputsAndKeepsEditsMadeMeanwhile) {
    vm->toggleLayerVisibility("ink");
    ApplyEditsResponse answer = rendered("<svg id='hidden'/>");
    answer.metrics = AccuracyMetricsDTO{0.5, 0.4, 0.45, 10, 2};
    vm->setStripBackground(true);  // a newer edit replaces the first render
    EXPECT_TRUE(renders().calls[0].stop.stop_requested());
    // The stopped call is answered first and its output is dropped. The newer call then sits at
    // index 0 and receives the real answer.
    renders().resolvePending(rendered("<svg id='stale'/>"), 0);
    renders().resolvePending(answer, 0);
    settle();
    EXPECT_EQ(state().editedSvgText, "<svg id='hidden'/>");
    EXPECT_EQ(state().renderedPngB64, "png:<svg id='hidden'/>");
    // The fake derives "png:" and "diff:" strings from its inputs, so "diff:greedy" is the image
    // from the session setup that survived this render.
    EXPECT_EQ(state().diffPngB64, "diff:greedy") << "an answer without a difference image keeps the old one";
    EXPECT_DOUBLE_EQ(state().metrics.ssim, 0.5);
    // Only output fields come from the answer. Edits made while it was in flight, the hidden layer
    // and the stripped background, stay as set.
    EXPECT_TRUE(state().hiddenLayers.contains("ink"));
    EXPECT_EQ(state().stripBackground, true);
}

// On failure the error's message becomes the banner text. Both the stored and the displayed SVG
// keep the last good text, here the base.
TEST_F(CandidateEdits, AFailedRenderShowsTheBannerAndKeepsTheLastGoodSVG) {
    vm->toggleLayerVisibility("ink");
    renders().failPending(std::runtime_error("Render dimensions must be non-negative."));
    settle();
    EXPECT_EQ(vm->errorBanner(), "Render dimensions must be non-negative.");
    EXPECT_EQ(state().editedSvgText, kArt);
    EXPECT_EQ(vm->displayedSVGText(), kArt);
    EXPECT_TRUE(state().hiddenLayers.contains("ink")) << "the edit and its undo step stay";
    EXPECT_EQ(snapshots(), 1u);
}

TEST_F(CandidateEdits, OverridesBackToTheOriginalAreRemoved) {
    // A text override equal to its original is removed rather than stored.
    vm->setTextOverride(2, "Hello", std::string("Hello"));
    EXPECT_FALSE(state().textOverrides.contains(2));
    vm->setTextOverride(2, "Hello", std::nullopt);
    // With no original to compare against, the override is always kept, even when it matches the
    // shown text.
    EXPECT_EQ(state().textOverrides.at(2), "Hello") << "an absent original never equals";
    vm->setColorOverride("#aabbcc", "#ff0000");
    // Colours compare without regard to case, so "#AABBCC" restores "#aabbcc" and the override is
    // removed.
    vm->setColorOverride("#aabbcc", "#AABBCC");
    EXPECT_TRUE(state().colorOverrides.empty());
    // Font overrides have no original to compare against, so they are stored as given.
    vm->setTextFontOverride(2, "Noto Sans");
    EXPECT_EQ(state().fontOverrides.at(2), "Noto Sans");
}

// Choosing a palette clears the spot-colour limit, and setting a limit clears the palette ID and
// target palette. The reset also clears the monochrome and CSS-variable switches.
TEST_F(CandidateEdits, APaletteLockAndASpotLimitExcludeEachOther) {
    const BrandPalette ink = BrandPalettes::builtInPalettes()[1];
    vm->setSpotColorLimit(3);
    vm->applyBrandPalette(ink);
    EXPECT_EQ(state().selectedPaletteID, ink.id);
    EXPECT_EQ(state().targetPalette, ink.hexes);
    EXPECT_EQ(state().maxColors, std::nullopt);
    vm->setSpotColorLimit(4);
    EXPECT_EQ(state().selectedPaletteID, std::nullopt);
    EXPECT_EQ(state().targetPalette, std::nullopt);
    EXPECT_EQ(state().maxColors, 4);
    vm->setMonochromeCurrentColor(true);
    vm->setUseCSSVars(true);
    vm->resetBrandColorRules();
    EXPECT_EQ(state().maxColors, std::nullopt);
    EXPECT_FALSE(state().monochromeCurrentColor);
    EXPECT_FALSE(state().useCSSVars);
}

// The undo stack holds at most 30 snapshots. The 31st toggle pushes out the first, so undoing
// everything returns to the state after toggle one, with the ink layer still hidden.
TEST_F(CandidateEdits, TheThirtyFirstSnapshotDropsTheOldest) {
    for (int toggle = 0; toggle < 31; ++toggle) vm->toggleLayerVisibility("ink");
    EXPECT_EQ(snapshots(), 30u);
    int undone = 0;
    while (vm->canUndo()) {
        vm->undoActiveEdits();
        ++undone;
    }
    EXPECT_EQ(undone, 30);
    EXPECT_TRUE(state().hiddenLayers.contains("ink")) << "the first toggle can no longer be undone";
}

// Undo and redo restore the fields, render at once without the 80 ms delay, and show a toast.
TEST_F(CandidateEdits, UndoAndRedoRestoreTheFieldsRenderAgainAndSaySo) {
    vm->setColorOverride("#112233", "#ff0000");
    advance(100);
    const std::size_t rendersBefore = renders().calls.size();
    vm->undoActiveEdits();
    EXPECT_TRUE(state().colorOverrides.empty());
    EXPECT_EQ(renders().calls.size(), rendersBefore + 1) << "rendered again at once";
    EXPECT_EQ(vm->toastNotice()->message, "Undid edit");
    EXPECT_TRUE(vm->canRedo());
    vm->redoActiveEdits();
    EXPECT_EQ(state().colorOverrides.at("#112233"), "#ff0000");
    EXPECT_EQ(vm->toastNotice()->message, "Redid edit");

    vm->undoActiveEdits();
    // After an undo the stack is empty, so this edit opens a new step instead of joining the
    // undone one, even within the window. That new step is why the count is 1 and the redo stack
    // is emptied.
    vm->setColorOverride("#112233", "#0000ff");  // within the window of its group, but after an undo
    EXPECT_EQ(snapshots(), 1u);
    EXPECT_FALSE(vm->canRedo()) << "a new edit empties the redo stack";
}

// With a text field focused, undo is forwarded to the editor as a command. With another window
// active, it is ignored. Only when the main window is active does it reach the candidate's stack.
TEST_F(CandidateEdits, AFocusedTextFieldOrAnotherActiveWindowKeepsUndoFromTheCandidate) {
    vm->toggleLayerVisibility("ink");
    fakes->windowing->textEditorFocused = true;
    vm->undoActiveEdits();
    EXPECT_EQ(fakes->windowing->editorCommands, std::vector<EditCommand>{EditCommand::undo});
    EXPECT_EQ(snapshots(), 1u);

    fakes->windowing->textEditorFocused = false;
    QObject mainWindow;
    QObject settingsWindow;
    vm->setMainWindow(&mainWindow);
    fakes->windowing->active = &settingsWindow;
    vm->undoActiveEdits();
    EXPECT_EQ(snapshots(), 1u);
    fakes->windowing->active = &mainWindow;
    vm->undoActiveEdits();
    EXPECT_EQ(snapshots(), 0u);
}

// A flush applies the debounced colour synchronously and stores the result. Waiting 100 ms, more
// than the 80 ms delay, then shows that no render request follows.
TEST_F(CandidateEdits, AFlushAppliesAPendingColourAtOnce) {
    vm->setColorOverride("#112233", "#00ff00");
    const StudioViewModelProbe::Flush flush = StudioViewModelProbe::flush(*vm);
    ASSERT_EQ(flush.outcome, StudioViewModelProbe::Flush::Outcome::flushed);
    EXPECT_NE(flush.svgText.find("#00ff00"), std::string::npos);
    EXPECT_EQ(state().editedSvgText, flush.svgText);
    advance(100);
    EXPECT_TRUE(renders().calls.empty()) << "the pending render was dropped";
}

TEST_F(CandidateEdits, AFlushThatCannotApplyTheEditsSaysWhy) {
    // The base is not well-formed XML, so applying any edit to it fails.
    CandidateDTO broken = candidate("greedy", 0.99, "<svg><g id=\"a\"></svg");
    tracedSession(resultOf({broken}, "greedy"), "broken.png");
    vm->toggleLayerVisibility("a");
    const StudioViewModelProbe::Flush flush = StudioViewModelProbe::flush(*vm);
    EXPECT_EQ(flush.outcome, StudioViewModelProbe::Flush::Outcome::failed);
    EXPECT_FALSE(flush.error.empty());
    // A failed flush leaves the stored SVG at the base text.
    EXPECT_EQ(state().editedSvgText, broken.svgText);
}

// Deleting the only session leaves no active candidate. Edits, undo and flush become no-ops, with
// no render, no toast and a noCandidate outcome.
TEST_F(CandidateEdits, WithoutACandidateEditsDoNothing) {
    vm->deleteSession(vm->sessions().front().id, false);
    vm->toggleLayerVisibility("ink");
    vm->undoActiveEdits();
    EXPECT_EQ(StudioViewModelProbe::flush(*vm).outcome, StudioViewModelProbe::Flush::Outcome::noCandidate);
    EXPECT_TRUE(renders().calls.empty());
    EXPECT_FALSE(vm->toastNotice().has_value());
}

}  // namespace
}  // namespace qv::app::testing
