/*
 * Lays out five cut switches and a simplify tolerance slider inside a collapsible options group,
 * followed by a pending-changes hint and one action button. User edits go through stage, which
 * reads the active candidate's state and sends a full updateCutPreferences call carrying its
 * current auto-close flag and tolerance; with no active candidate nothing is sent. present runs
 * the other way: it copies the candidate's state back into the switches, slider and hint, and
 * picks the button's busy, run or nothing-to-do form from the Cut tab rules.
 */
#include "app/views/inspector/cut_optimization_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include "app/views/inspector/busy_button.h"
#include "app/views/inspector/cut_tab_rules.h"
#include "app/views/inspector/disclosure_group.h"
#include "app/views/inspector/inspector_style.h"
#include "app/views/inspector/inspector_texts.h"
#include "app/views/inspector/option_row.h"
#include "app/views/inspector/stepped_slider_block.h"
#include "app/views/inspector/switch_toggle.h"
#include "app/views/inspector/whole_document_busy.h"

namespace qv::app::inspector {
namespace {

// The tolerance moves in fifths of a pixel up to three pixels: 16 positions.
constexpr double kToleranceStep = 0.2;
// Fifteen steps of 0.2 reach the 3.0 px top.
constexpr int kTolerancePositions = 15;

// Label and help text of one switch; the array's order fixes the index each switch has in
// switches_ and in present.
struct CutSwitch {
    const char* label;
    const char* help;
};
constexpr std::array<CutSwitch, 5> kCutSwitches{{
    {"Auto-Close Open Paths", "Closes unsealed contour ends so vinyl cutters and lasers complete each cut loop"},
    {"Expand Strokes", "Converts stroke outlines into closed filled shapes before cutting"},
    {"Weld Overlapping Same-Color", "Unions touching same-color shapes to prevent duplicate cut passes"},
    {"Knockout Layers (Cricut/Print)", "Subtracts upper layers from lower shapes so layered vinyl and film don't stack"},
    {"Outline Text for Cutters", "Converts live text into closed vector paths before cutting"},
}};

}  // namespace

CutOptimizationSection::CutOptimizationSection(StudioViewModel& vm, QWidget* parent)
    : InspectorSection(vm, parent),
      options_(new DisclosureGroup(QStringLiteral("Cut Optimization Options"))),
      tolerance_(new SteppedSliderBlock(QStringLiteral("Simplify Tolerance"), TextStyle::subheadline,
                                        TextStyle::caption, kToleranceStep, kTolerancePositions,
                                        QStringLiteral("Simplifies excess curve nodes in pixels; higher values "
                                                       "reduce node count"),
                                        3)),
      hint_(makeLabel(QStringLiteral("Pending changes \u2014 click Apply below"), TextStyle::caption2, Tone::secondary)),
      action_(new BusyButton({}, {}, ControlSize::regular, ButtonStyle::prominent)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (std::size_t i = 0; i < kCutSwitches.size(); ++i) {
        const QString label = QString::fromLatin1(kCutSwitches[i].label);
        switches_[i] = new SwitchToggle(label);
        options_->contentLayout()->addWidget(
            new OptionRow(label, switches_[i], QString::fromLatin1(kCutSwitches[i].help)));
    }
    options_->contentLayout()->addWidget(tolerance_);
    column->addWidget(options_);
    column->addWidget(hint_);
    column->addWidget(action_);

    // Each switch hands on its new value with the two values every update carries, as shown.
    connect(switches_[0], &QCheckBox::clicked, this, [this](bool on) {
        stage([&](const CandidateSessionState& s) {
            vm_.updateCutPreferences(on, s.simplifyTolerance, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        });
    });
    // The expand value goes into the first optional slot and the others stay empty; the last three
    // switches fill the next slots in turn.
    connect(switches_[1], &QCheckBox::clicked, this, [this](bool on) {
        stage([&](const CandidateSessionState& s) {
            vm_.updateCutPreferences(s.closeOpenPaths, s.simplifyTolerance, on, std::nullopt, std::nullopt, std::nullopt);
        });
    });
    connect(switches_[2], &QCheckBox::clicked, this, [this](bool on) {
        stage([&](const CandidateSessionState& s) {
            vm_.updateCutPreferences(s.closeOpenPaths, s.simplifyTolerance, std::nullopt, on, std::nullopt, std::nullopt);
        });
    });
    connect(switches_[3], &QCheckBox::clicked, this, [this](bool on) {
        stage([&](const CandidateSessionState& s) {
            vm_.updateCutPreferences(s.closeOpenPaths, s.simplifyTolerance, std::nullopt, std::nullopt, on, std::nullopt);
        });
    });
    connect(switches_[4], &QCheckBox::clicked, this, [this](bool on) {
        stage([&](const CandidateSessionState& s) {
            vm_.updateCutPreferences(s.closeOpenPaths, s.simplifyTolerance, std::nullopt, std::nullopt, std::nullopt, on);
        });
    });
    // The slider replaces the carried tolerance and keeps the stored auto-close flag, with no
    // optional slot filled.
    connect(tolerance_, &SteppedSliderBlock::moved, this, [this](double tolerance) {
        stage([&](const CandidateSessionState& s) {
            vm_.updateCutPreferences(s.closeOpenPaths, tolerance, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        });
    });
    // Unlike the switches and slider, which go through stage, this calls the optimisation directly
    // inside act.
    connect(action_, &QPushButton::clicked, this, [this] { act([&] { vm_.applyCutReadyOptimization(); }); });
    // Opening or closing the options group is reported through the section's acted signal like any
    // other action.
    connect(options_, &DisclosureGroup::toggled, this, &InspectorSection::acted);
}

QSlider* CutOptimizationSection::toleranceSlider() const { return tolerance_->slider(); }

// Everything runs inside act; the update is called only when the view model has an active
// candidate state, and it gets that state so the unchanged values can be carried along.
void CutOptimizationSection::stage(const std::function<void(const CandidateSessionState&)>& update) {
    act([&] {
        if (const CandidateSessionState* state = vm_.activeCandidateState())
            update(*state);
    });
}

void CutOptimizationSection::present(const InspectorShown& shown) {
    const CandidateSessionState& state = shown.state;
    const std::array<bool, 5> values{state.closeOpenPaths, state.expandStrokes, state.weldSameColor,
                                     state.knockoutOverlaps, state.outlineTextOnCut};
    // setChecked does not emit clicked, so refreshing the switches here does not call stage again.
    for (std::size_t i = 0; i < values.size(); ++i) switches_[i]->setChecked(values[i]);
    const std::string tolerance = fixed1(state.simplifyTolerance);
    // The same formatted tolerance goes out twice, with "px" in the short text and "pixels" in the
    // long one.
    tolerance_->showValue(state.simplifyTolerance, QString::fromStdString(tolerance + " px"),
                          QString::fromStdString(tolerance + " pixels"));
    // The hint shows while options are staged, for example a tolerance of 0.4 or any of the last
    // four switches on.
    hint_->setVisible(hasStagedCutOptions(state));

    // Busy takes precedence over everything; otherwise warnings in the audit or staged options
    // give the run form, and nothing-to-do is what remains.
    switch (cutButtonForm(vm_.isApplyingCutReady(), state.fabricationAudit, state)) {
        case CutButtonForm::busy:
            setButtonStyle(action_, ButtonStyle::prominent);
            action_->setBusy(true, QStringLiteral("Optimizing for Cut\u2026"));
            action_->setEnabled(false);
            // Every form sets the tooltip, so the nothing-to-do text never stays on after the form
            // changes.
            action_->setToolTip({});
            break;
        case CutButtonForm::run:
            action_->setBusy(false);
            setButtonStyle(action_, ButtonStyle::prominent);
            action_->setFace(QString::fromStdString(cutRunTitle(state.fabricationAudit, state)), QStringLiteral("scissors"));
            // Even with work to do, the button is disabled while whole-document controls are
            // blocked.
            action_->setEnabled(!wholeDocumentControlsBlocked(vm_));
            action_->setToolTip({});
            break;
        case CutButtonForm::nothingToDo:
            action_->setBusy(false);
            setButtonStyle(action_, ButtonStyle::bordered);
            action_->setFace(QStringLiteral("No Cut Issues Found"), QStringLiteral("checkmark.circle"));
            action_->setEnabled(false);
            action_->setToolTip(QStringLiteral("No preflight issues found. Open Cut Optimization Options above to "
                                               "simplify or weld paths."));
            break;
    }
}

}  // namespace qv::app::inspector
