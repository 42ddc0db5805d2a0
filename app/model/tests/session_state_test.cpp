/*
 * Checks the editable candidate state and SessionItem. It covers what freshFor sets, which fields
 * count as manual edits, which base the edits apply to, and how a snapshot is taken and restored,
 * including snapshots that leave the base alone. It also checks how applyResult replaces earlier
 * state. The candidate helper gives each name its own SVG, so a test can tell which candidate's
 * base was chosen.
 */
#include "app/model/session_state.h"

#include <gtest/gtest.h>

namespace qv::app {
namespace {

CandidateDTO candidate(const std::string& name, bool bgStripped = false) {
    CandidateDTO c;
    c.name = name;
    // The SVG text embeds the name, so the chosen base can be identified.
    c.svgText = "<svg id='" + name + "'/>";
    c.bgStripped = bgStripped;
    c.inspection.colors = {{"#112233", 4}};
    return c;
}

TEST(CandidateSessionState, FreshStateHasNoEditsWhetherOrNotTheBackgroundWasStripped) {
    const auto stripped = CandidateSessionState::freshFor(candidate("a", true));
    // A stripped background is recorded as true in both the current and the initial value, so a
    // fresh state still shows no edit.
    EXPECT_EQ(stripped.stripBackground, true);
    EXPECT_EQ(stripped.initialStripBackground, true);
    EXPECT_FALSE(stripped.hasManualEdits());
    const auto kept = CandidateSessionState::freshFor(candidate("a", false));
    // A kept background leaves stripBackground absent, not false.
    EXPECT_EQ(kept.stripBackground, std::nullopt);
    EXPECT_FALSE(kept.hasManualEdits());
    // A fresh state starts with the "mm" DXF units and the "cricut_vinyl" preset.
    EXPECT_EQ(kept.dxfUnits, "mm");
    EXPECT_EQ(kept.selectedPresetID, "cricut_vinyl");
    EXPECT_EQ(kept.initialBaseColors, kept.baseColors);
}

TEST(CandidateSessionState, WhatCountsAsAManualEdit) {
    struct Case {
        const char* what;
        void (*change)(CandidateSessionState&);
        bool edited;
    };
    const Case cases[] = {
        {"hidden layer", [](CandidateSessionState& s) { s.hiddenLayers.insert("l1"); }, true},
        {"colour override", [](CandidateSessionState& s) { s.colorOverrides["#000"] = "#fff"; }, true},
        {"text override", [](CandidateSessionState& s) { s.textOverrides[0] = "x"; }, true},
        {"font override", [](CandidateSessionState& s) { s.fontOverrides[0] = "Serif"; }, true},
        {"weight override", [](CandidateSessionState& s) { s.fontWeightOverrides[0] = "700"; }, true},
        {"strip false against absent", [](CandidateSessionState& s) { s.stripBackground = false; }, true},
        {"empty target palette", [](CandidateSessionState& s) { s.targetPalette = std::vector<std::string>{}; }, true},
        {"max colours", [](CandidateSessionState& s) { s.maxColors = 4; }, true},
        {"monochrome", [](CandidateSessionState& s) { s.monochromeCurrentColor = true; }, true},
        {"css vars", [](CandidateSessionState& s) { s.useCSSVars = true; }, true},
        {"tolerance 0.01", [](CandidateSessionState& s) { s.simplifyTolerance = 0.01; }, false},
        {"tolerance 0.0101", [](CandidateSessionState& s) { s.simplifyTolerance = 0.0101; }, true},
        {"open paths kept", [](CandidateSessionState& s) { s.closeOpenPaths = false; }, true},
        {"expand", [](CandidateSessionState& s) { s.expandStrokes = true; }, true},
        {"weld", [](CandidateSessionState& s) { s.weldSameColor = true; }, true},
        {"knockout", [](CandidateSessionState& s) { s.knockoutOverlaps = true; }, true},
        {"outline text", [](CandidateSessionState& s) { s.outlineTextOnCut = true; }, true},
        {"empty baked base", [](CandidateSessionState& s) { s.cutBaseSvgText = ""; }, true},
        {"export settings",
         [](CandidateSessionState& s) {
             s.dxfUnits = "in";
             s.epsCMYK = true;
             s.physicalWidthText = "100";
             s.presetVariant = "patent";
             s.presetMaxColors = 2;
         },
         false},
        {"palette id and colours",
         [](CandidateSessionState& s) {
             s.selectedPaletteID = QUuid::createUuid();
             s.baseColors = {};
         },
         false},
    };
    for (const auto& c : cases) {
        auto state = CandidateSessionState::freshFor(candidate("a"));
        c.change(state);
        EXPECT_EQ(state.hasManualEdits(), c.edited) << c.what;
    }
}

TEST(CandidateSessionState, EffectiveBaseIsTheBakedBaseEvenWhenEmpty) {
    auto state = CandidateSessionState::freshFor(candidate("a"));
    EXPECT_EQ(state.effectiveBaseSvgText(), state.baseSvgText);
    // Presence decides, so an empty baked base still replaces baseSvgText.
    state.cutBaseSvgText = "";
    EXPECT_EQ(state.effectiveBaseSvgText(), "");
}

TEST(CandidateSessionState, SnapshotRoundTripAndRestoreRules) {
    auto state = CandidateSessionState::freshFor(candidate("a"));
    state.hiddenLayers = {"l1"};
    const auto before = state;
    // Restoring a snapshot of the current state gives back an equal state.
    state.restore(state.makeEditSnapshot());
    EXPECT_EQ(state, before);

    // A baked outcome pushes a snapshot, then rewrites the base and its colours.
    state.undoStack.push_back(state.makeEditSnapshot());
    state.cutBaseSvgText = "<svg id='baked'/>";
    state.baseColors = {{"#ffffff", 1}};
    state.colorOverrides["#112233"] = "#000000";
    state.stripBackground = false;
    // The snapshot was taken before any bake, so restoring it clears cutBaseSvgText and puts back
    // the earlier colours and settings.
    state.restore(state.undoStack.back());
    EXPECT_EQ(state.cutBaseSvgText, std::nullopt);
    EXPECT_EQ(state.baseColors, before.baseColors);
    EXPECT_TRUE(state.colorOverrides.empty());
    EXPECT_EQ(state.stripBackground, std::nullopt);

    auto partial = state.makeEditSnapshot();
    // An empty baseSvgText or baseColors in a snapshot leaves the state's current values
    // unchanged.
    partial.baseSvgText.reset();
    partial.baseColors.reset();
    state.baseSvgText = "<svg id='kept'/>";
    state.baseColors = {};
    state.restore(partial);
    EXPECT_EQ(state.baseSvgText, "<svg id='kept'/>");
    EXPECT_TRUE(state.baseColors.empty());
}

TEST(CandidateSessionState, RestoreLeavesDerivedFieldsAlone) {
    auto state = CandidateSessionState::freshFor(candidate("a"));
    const auto snapshot = state.makeEditSnapshot();
    // editedSvgText and fabricationAudit are not part of a snapshot, so restore leaves them alone.
    state.editedSvgText = "<svg id='edited'/>";
    state.fabricationAudit = FabricationAuditDTO{};
    state.restore(snapshot);
    EXPECT_EQ(state.editedSvgText, "<svg id='edited'/>");
    EXPECT_TRUE(state.fabricationAudit.has_value());
}

TEST(CandidateSessionState, RedoStackTakesPartInEquality) {
    const auto a = CandidateSessionState::freshFor(candidate("a"));
    auto b = a;
    // The redo stack takes part in equality as well.
    b.redoStack.push_back(a.makeEditSnapshot());
    EXPECT_NE(a, b);
}

// Builds a result with a 40 by 30 original size, the given candidates and the named winner.
CompleteResultDTO resultWith(std::vector<CandidateDTO> candidates, const std::string& winner) {
    CompleteResultDTO result;
    result.winnerName = winner;
    result.origWidth = 40;
    result.origHeight = 30;
    result.candidates = std::move(candidates);
    return result;
}

TEST(SessionItem, ApplyingAResultSelectsTheWinnerAndDropsEarlierEdits) {
    SessionItem session;
    session.errorMessage = "earlier failure";
    EXPECT_FALSE(session.hasAnyManualEdits());
    EXPECT_EQ(session.activeCandidateState(), nullptr);

    // The winner is the second candidate, so index 1 is selected; passing true sets needsQAReview,
    // and the earlier error is cleared.
    session.applyResult(resultWith({candidate("greedy"), candidate("balanced")}, "balanced"), TraceMode::accurate, true);
    EXPECT_EQ(session.selectedCandidateIndex, 1);
    EXPECT_EQ(session.errorMessage, std::nullopt);
    EXPECT_TRUE(session.needsQAReview);
    EXPECT_EQ(session.origWidth, 40);
    ASSERT_NE(session.activeCandidateState(), nullptr);
    EXPECT_EQ(session.activeCandidateState()->baseSvgText, "<svg id='balanced'/>");

    session.candidateStates["greedy"].hiddenLayers.insert("l1");
    // The pushed snapshot is empty; the hidden layer is what makes hasAnyManualEdits true.
    session.candidateStates["greedy"].undoStack.push_back({});
    EXPECT_TRUE(session.hasAnyManualEdits());

    // A winner name that matches no candidate selects index 0. The mode comes from producedBy, not
    // from the result.
    session.applyResult(resultWith({candidate("greedy")}, "nobody"), TraceMode::facetor, false);
    EXPECT_EQ(session.selectedCandidateIndex, 0);
    EXPECT_EQ(session.mode, TraceMode::facetor);
    EXPECT_FALSE(session.hasAnyManualEdits());
    // Candidates that are kept start fresh with no undo history, and candidates missing from the
    // new result are removed.
    EXPECT_TRUE(session.candidateStates.at("greedy").undoStack.empty());
    EXPECT_EQ(session.candidateStates.count("balanced"), 0u);
}

}  // namespace
}  // namespace qv::app
