/*
 * Builds the Batch settings pane from two cards: pre-trace processing with the quality gate, and
 * the watch-folder pipeline with its export recipe. Every control writes straight to the view
 * model or its folder watcher. refresh(), run on each changed signal and after some clicks, reads
 * everything back into the controls. The gate slider works in whole percent, and gatePercent
 * converts the stored fraction for both its range and its value. Signals are blocked while
 * refresh() sets the slider, so showing a value never writes it back.
 */
#include "app/views/settings/batch_settings_pane.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/viewmodels/studio_view_model.h"
#include "app/views/accessibility_theme.h"
#include "app/views/inspector/inspector_style.h"
#include "app/views/inspector/switch_toggle.h"
#include "app/views/settings/settings_card.h"
#include "app/views/settings/settings_rows.h"
#include "app/views/settings/status_banner.h"
#include "app/views/settings/status_dot.h"
#include "app/views/settings/watch_recipe_editor.h"
#include "app/views/stage/elided_label.h"

namespace qv::app::settings {
namespace {

using inspector::ButtonStyle;
using inspector::ControlSize;
using inspector::SwitchToggle;
using inspector::TextStyle;
using inspector::Tone;

// Fixed width for the percent readout, so the slider keeps its length as the number's digit count
// changes.
constexpr int kGateValueWidth = 44;

QString gateText(int percent) {
    return QString::number(percent) + QLatin1Char('%');
}

}  // namespace

// A value that is not finite falls to the minimum. Finite values are clamped to the gate range,
// then scaled and rounded: 0.876 gives 88.
int gatePercent(double gate) {
    const double bounded = std::isfinite(gate) ? std::clamp(gate, kMinimumGate, kMaximumGate) : kMinimumGate;
    return static_cast<int>(std::lround(bounded * 100));
}

BatchSettingsPane::BatchSettingsPane(StudioViewModel& viewModel, QWidget* parent) : QWidget(parent), vm_(viewModel) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(buildQualityCard());
    column->addWidget(buildWatchCard());
    column->addStretch(1);
    connect(&vm_, &StudioViewModel::changed, this, &BatchSettingsPane::refresh);
    refresh();
}

QWidget* BatchSettingsPane::buildQualityCard() {
    auto* card = new SettingsCard;
    QVBoxLayout* column = card->column();
    column->addWidget(inspector::makeLabel(QStringLiteral("Pre-Trace Processing & Auto-QA Gate"),
                                           TextStyle::subheadline, Tone::primary, QFont::DemiBold));
    const QString isolationText = QStringLiteral("Automatically isolate foreground (on-device subject isolation)");
    isolation_ = new SwitchToggle(isolationText);
    column->addWidget(makeSwitchRow(isolationText, TextStyle::subheadline, isolation_));
    // clicked fires only for user input, not for setChecked in refresh(). The immediate refresh
    // puts back whatever value the view model kept.
    connect(isolation_, &QCheckBox::clicked, this, [this](bool on) {
        vm_.setAutoVisionBGRemoval(on);
        refresh();
    });
    const QString fallbackText = QStringLiteral("Auto-fallback to Vurur Arizu when match falls below threshold");
    fallback_ = new SwitchToggle(fallbackText);
    column->addWidget(makeSwitchRow(fallbackText, TextStyle::subheadline, fallback_));
    connect(fallback_, &QCheckBox::clicked, this, [this](bool on) {
        vm_.setAutoFallbackFacetor(on);
        refresh();
    });

    auto* gateRow = new QHBoxLayout;
    gateRow->setSpacing(10);
    gate_ = new QSlider(Qt::Horizontal);
    // The range is in whole percent, from the rounded minimum gate to the rounded maximum gate.
    gate_->setRange(gatePercent(kMinimumGate), gatePercent(kMaximumGate));
    gate_->setSingleStep(1);
    // A page step of 1 makes Page Up and Page Down move by one percent, as the arrow keys do.
    gate_->setPageStep(1);
    gate_->setAccessibleName(QStringLiteral("Minimum Visual Match threshold"));
    gateValue_ = new QLabel;
    QFont valueFont = inspector::textFont(TextStyle::subheadline, QFont::Normal, true);
    gateValue_->setFont(valueFont);
    gateValue_->setFixedWidth(kGateValueWidth);
    gateValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gateRow->addWidget(inspector::makeLabel(QStringLiteral("Minimum Visual Match:"), TextStyle::subheadline));
    gateRow->addWidget(gate_, 1);
    gateRow->addWidget(gateValue_);
    column->addLayout(gateRow);
    // Each slider position is written back as a fraction: 88 becomes 0.88.
    connect(gate_, &QSlider::valueChanged, this, [this](int percent) { vm_.setQaMinSSIM(percent / 100.0); });
    return card;
}

QWidget* BatchSettingsPane::buildWatchCard() {
    auto* card = new SettingsCard;
    QVBoxLayout* column = card->column();

    auto* header = new QHBoxLayout;
    header->addWidget(makeTitledCaption(
        QStringLiteral("Watch Folder Pipeline"),
        QStringLiteral("Monitors a local directory and traces new PNG/JPG/WebP assets automatically.")), 1);
    chooseFolder_ = inspector::makeButton(QStringLiteral("Choose Watch Folder\u2026"), {}, ControlSize::small,
                                          ButtonStyle::prominent);
    stopWatching_ = inspector::makeButton(QStringLiteral("Stop Watching"), {}, ControlSize::small);
    header->addWidget(chooseFolder_);
    header->addWidget(stopWatching_);
    column->addLayout(header);
    connect(chooseFolder_, &QPushButton::clicked, this, [this] { vm_.startWatchingFolder(); });
    connect(stopWatching_, &QPushButton::clicked, this, [this] { vm_.stopWatchingFolder(); });

    watchError_ = new StatusBanner(StatusBanner::Look::watchError);
    watchError_->dismissButton()->setAccessibleName(QStringLiteral("Dismiss watch error"));
    column->addWidget(watchError_);
    // Dismissing the banner clears the error in the view model; the next refresh() then hides it.
    connect(watchError_->dismissButton(), &QToolButton::clicked, this,
            [this] { vm_.setWatchConfigError(std::nullopt); });

    watchedRow_ = new QWidget;
    auto* watched = new QHBoxLayout(watchedRow_);
    watched->setContentsMargins(0, 0, 0, 0);
    watched->setSpacing(8);
    watchedPath_ = new ElidedLabel(1, Qt::ElideMiddle);
    watchedPath_->setFont(inspector::textFont(TextStyle::caption, QFont::Normal, true));
    auto* reveal = inspector::makeButton(QStringLiteral("Reveal"), {}, ControlSize::mini);
    reveal->setAccessibleName(QStringLiteral("Reveal the watched folder in the file manager"));
    auto* live = new StatusDot;
    live->setColour(WCAGStatusColors::successText());
    watched->addWidget(live);
    watched->addWidget(watchedPath_, 1);
    watched->addWidget(reveal);
    column->addWidget(watchedRow_);
    // Reveal does nothing when no folder is being watched.
    connect(reveal, &QPushButton::clicked, this, [this] {
        if (const auto folder = vm_.folderWatcher().watchedURL())
            vm_.desktop().revealInFileManager(*folder);
    });

    autoExport_ = new SwitchToggle(QStringLiteral("Auto-write finished SVG into watch recipe folder"));
    column->addWidget(makeSwitchRow(QStringLiteral("Auto-export outputs according to recipe below"),
                                    TextStyle::subheadline, autoExport_));
    connect(autoExport_, &QCheckBox::clicked, this, [this](bool on) {
        vm_.folderWatcher().setAutoExportToSubfolder(on);
        refresh();
    });

    column->addWidget(inspector::makeDivider());
    recipe_ = new WatchRecipeEditor(vm_);
    column->addWidget(recipe_);
    return card;
}

void BatchSettingsPane::refresh() {
    isolation_->setChecked(vm_.autoVisionBGRemoval());
    fallback_->setChecked(vm_.autoFallbackFacetor());
    const int percent = gatePercent(vm_.qaMinSSIM());
    {
        // The blocker keeps setValue from emitting valueChanged. Otherwise showing 0.876 as 88
        // would store 0.88 back into the view model.
        const QSignalBlocker quiet(gate_);
        gate_->setValue(percent);
    }
    gateValue_->setText(gateText(percent));
    gate_->setAccessibleDescription(QString::number(percent) + QStringLiteral(" percent"));

    const FolderWatcher& watcher = vm_.folderWatcher();
    // The folder and its path row can be shown while watching is stopped. Stop Watching appears
    // only when both a folder is set and the watcher is running.
    const bool watching = watcher.watchedURL().has_value() && watcher.isWatching();
    chooseFolder_->setVisible(!watching);
    stopWatching_->setVisible(watching);
    const std::optional<std::string>& error = vm_.watchConfigError();
    watchError_->setVisible(error.has_value());
    // The text is set even when hidden, and an absent error leaves it empty.
    watchError_->text()->setText(QString::fromStdString(error.value_or("")));
    watchedRow_->setVisible(watcher.watchedURL().has_value());
    watchedPath_->setText(QString::fromStdString(watcher.watchedURL().value_or("").string()));
    autoExport_->setChecked(watcher.autoExportToSubfolder());
    // The recipe editor refreshes as part of this pane, with no connection of its own made here.
    recipe_->refresh();
}

}  // namespace qv::app::settings
