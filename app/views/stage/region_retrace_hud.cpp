/*
 * Turns the view model's region state into one of four states, then shows only the controls of
 * that state; all controls are created once in a fixed row order and only their visibility and
 * texts change. Region sizes come from regionPixelDimensions, which scales the normalized
 * rectangle by the selected session's source size. A fixed-size layout plus adjustSize shrinks the
 * capsule to the visible controls after every refresh.
 */
#include "app/views/stage/region_retrace_hud.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/viewmodels/studio_view_model.h"
#include "app/views/stage/busy_spinner.h"
#include "app/views/stage/stage_style.h"
#include "app/views/studio_icons.h"

namespace qv::app {
namespace {

// Below this stage width the hint would squeeze the buttons.
constexpr double kHintFromWidth = 660;
// Side assumed for both axes while no session is selected.
constexpr std::int64_t kHUDUnknownSide = 1024;

std::int64_t wholePixels(std::int64_t side, double fraction) {
    // The side is held to at least 1, scaled and rounded to nearest, then held to at least 1
    // again: 1920 × 0.25 gives 480, 1024 × 0.0001 gives 1.
    return std::max<std::int64_t>(1, std::llround(static_cast<double>(std::max<std::int64_t>(1, side)) * fraction));
}

QString sizeText(const StudioViewModel& vm, const NormalizedRect& region) {
    const auto [w, h] = regionPixelDimensions(vm, region);
    // Formats as width × height followed by "px".
    return QStringLiteral("%1\u00d7%2 px").arg(w).arg(h);
}

QPushButton* hudButton(const QString& title, ButtonLook look, QWidget* parent) {
    auto* b = new QPushButton(title, parent);
    b->setAccessibleName(title);
    styleButton(b, look, ControlSize::small);
    return b;
}

}  // namespace

std::pair<std::int64_t, std::int64_t> regionPixelDimensions(const StudioViewModel& vm, const NormalizedRect& region) {
    std::int64_t width = kHUDUnknownSide;
    std::int64_t height = kHUDUnknownSide;
    if (const SessionItem* session = vm.selectedSession()) {
        // A session with a result takes the result's original size, else the session's own.
        width = session->result ? session->result->origWidth : session->origWidth;
        height = session->result ? session->result->origHeight : session->origHeight;
    }
    return {wholePixels(width, region.width), wholePixels(height, region.height)};
}

RegionRetraceHUD::State RegionRetraceHUD::stateFor(const StudioViewModel& vm) {
    // Checked in priority order: a running re-trace wins over a pending rectangle, which wins over
    // select mode.
    if (vm.isRetracingRegion())
        return State::running;
    if (vm.pendingRegionRect())
        return State::selected;
    if (vm.regionSelectMode())
        return State::selecting;
    return State::none;
}

RegionRetraceHUD::RegionRetraceHUD(StudioViewModel& vm, QWidget* parent)
    : MaterialPanel(Shape::capsule, 0, PanelShadow{0.14, 8, 2}, parent), vm_(vm) {
    setObjectName(QStringLiteral("regionHUD"));
    setPadding(12, 7);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(8);
    // The panel takes exactly its layout's size hint, so hidden controls free their room.
    row->setSizeConstraint(QLayout::SetFixedSize);
    spinner_ = new BusySpinner(12, this);
    symbol_ = new QLabel(this);
    symbol_->setFixedSize(14, 14);
    text_ = makeStageLabel(QString(), TextStyle::caption, QFont::Medium, primaryTextColor(), this);
    hint_ = makeStageLabel(QStringLiteral("Drag to refine"), TextStyle::caption2, QFont::Normal, secondaryTextColor(),
                           this);
    divider_ = makeSeparator(Qt::Vertical, 14, this);
    accurate_ = hudButton(QStringLiteral("Accurate"), ButtonLook::prominent, this);
    facetor_ = hudButton(QStringLiteral("Vurur Arizu"), ButtonLook::bordered, this);
    // Two Cancel buttons: this one drops a chosen region, the one below stops a running re-trace;
    // no state shows both.
    cancelSelection_ = hudButton(QStringLiteral("Cancel"), ButtonLook::borderless, this);
    cancelRetrace_ = hudButton(QStringLiteral("Cancel"), ButtonLook::bordered, this);
    done_ = hudButton(QStringLiteral("Done"), ButtonLook::bordered, this);
    for (QWidget* w : std::initializer_list<QWidget*>{spinner_, symbol_, text_, hint_, divider_, accurate_, facetor_,
                                                      cancelSelection_, cancelRetrace_, done_})
        row->addWidget(w);

    connect(accurate_, &QPushButton::clicked, this, [this] { vm_.executeRegionRetrace(TraceMode::accurate); });
    connect(facetor_, &QPushButton::clicked, this, [this] { vm_.executeRegionRetrace(TraceMode::facetor); });
    connect(cancelSelection_, &QPushButton::clicked, this, [this] { vm_.cancelPendingRegion(); });
    connect(cancelRetrace_, &QPushButton::clicked, this, [this] { vm_.cancelActiveRegionRetrace(); });
    connect(done_, &QPushButton::clicked, this, [this] { vm_.setRegionSelectMode(false); });
}

void RegionRetraceHUD::refresh(double stageWidth) {
    state_ = stateFor(vm_);
    const bool running = state_ == State::running;
    const bool selected = state_ == State::selected;
    const bool selecting = state_ == State::selecting;

    if (running) {
        // While running, the size is added only if a rectangle is still pending.
        const QString suffix = vm_.pendingRegionRect()
                                   ? QStringLiteral(" (%1)").arg(sizeText(vm_, *vm_.pendingRegionRect()))
                                   : QString();
        text_->setText(QStringLiteral("Re-tracing region%1\u2026").arg(suffix));
        text_->setFont(stageFont(TextStyle::caption, QFont::Medium));
    } else if (selected) {
        text_->setText(QStringLiteral("Region ") + sizeText(vm_, *vm_.pendingRegionRect()));
        text_->setFont(stageFont(TextStyle::caption, QFont::Medium, true));
    } else if (selecting) {
        text_->setText(QStringLiteral("Drag a rectangle over the artboard to re-trace (Esc to cancel)"));
        text_->setFont(stageFont(TextStyle::caption, QFont::Medium));
    }
    // In state none the text and its accessible name keep whatever the last state set.
    text_->setAccessibleName(text_->text());
    symbol_->setPixmap(tintedStudioIcon(QStringLiteral("rectangle.dashed"), accentColor()).pixmap(14, 14));
    setLabelColour(text_, primaryTextColor());

    spinner_->setVisible(running);
    cancelRetrace_->setVisible(running);
    symbol_->setVisible(selected || selecting);
    // The hint needs a chosen region and a stage at least 660 wide.
    hint_->setVisible(selected && stageWidth >= kHintFromWidth);
    divider_->setVisible(selected);
    accurate_->setVisible(selected);
    facetor_->setVisible(selected);
    cancelSelection_->setVisible(selected);
    done_->setVisible(selecting);
    // A chosen region lifts the capsule with a stronger shadow; the other states use the
    // constructor's shadow.
    setShadow(selected ? PanelShadow{0.16, 10, 3} : PanelShadow{0.14, 8, 2});
    // Shrinks or grows to the controls just shown or hidden.
    adjustSize();
}

}  // namespace qv::app
