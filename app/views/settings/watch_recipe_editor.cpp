/*
 * Builds the watch recipe controls of the Batch & QA pane and keeps them in step with the view
 * model's single WatchRecipe. Every control handler goes through store(), which copies the current
 * recipe, applies one change, hands the whole recipe back to the view model and then calls
 * refresh(). refresh() sets every control from the kept recipe and from the folder watcher's
 * auto-export switch, which enables the output group or dims it. The format boxes sit in a grid
 * whose column count layOutFormats() works out again from the width on each resize.
 */
#include "app/views/settings/watch_recipe_editor.h"

#include <algorithm>
#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/viewmodels/studio_view_model.h"
#include "app/views/inspector/segmented_control.h"
#include "app/views/inspector/switch_toggle.h"
#include "app/views/settings/settings_rows.h"
#include "app/views/stage/elided_label.h"

namespace qv::app::settings {
namespace {

using inspector::ButtonStyle;
using inspector::ControlSize;
using inspector::TextStyle;
using inspector::Tone;

constexpr int kModePickerMinWidth = 280;
constexpr int kPresetPickerWidth = 220;
// Format cells are at least this wide, with this much room between them. The boxes themselves
// keep their own minimum: the columns follow the width, so the width must not follow them.
constexpr int kFormatCellMinWidth = 120;
constexpr int kFormatSpacing = 6;
// The output group while auto-export is off.
constexpr double kDimmedOpacity = 0.5;

// The row has no margins so it lines up with the column's other rows; the layout that adds it
// takes ownership.
QHBoxLayout* bareRow(int spacing) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

}  // namespace

// The order here is the combo box order, and the separator inserted at index 2 relies on the first
// two entries being the plain ones. The function-local static is built once, on the first call.
const std::vector<WatchPresetChoice>& watchPresetChoices() {
    static const std::vector<WatchPresetChoice> choices{
        {"Standard", ""},
        {"Cut-Ready SVG", "cut-ready"},
        {"Cricut / Vinyl", "cricut_vinyl"},
        {"LightBurn Laser", "lightburn_laser"},
        {"Screen Print / DTF", "screenprint_dtf"},
        {"Embroidery Prep", "embroidery_prep"},
        {"Journal / USPTO Patent", "journal_patent"},
    };
    return choices;
}

// No refresh() runs here, so the controls show the recipe only once the owner calls refresh().
WatchRecipeEditor::WatchRecipeEditor(StudioViewModel& viewModel, QWidget* parent) : QWidget(parent), vm_(viewModel) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(inspector::makeLabel(QStringLiteral("Watch Recipe"), TextStyle::caption, Tone::secondary,
                                           QFont::DemiBold));

    subfolders_ = new inspector::SwitchToggle(QStringLiteral("Watch Subfolders recursively"), ControlSize::small);
    column->addWidget(makeSwitchRow(QStringLiteral("Watch Subfolders (recursive)"), TextStyle::caption, subfolders_));
    // clicked fires only on a user click and not on setChecked, so refresh() setting the switch
    // never loops back into store().
    connect(subfolders_, &QCheckBox::clicked, this,
            [this](bool on) { store([on](WatchRecipe& recipe) { recipe.watchSubfolders = on; }); });

    std::vector<inspector::SegmentedControl::Segment> modes;
    // Each segment pairs a display label with the raw value; the raw value is what chosen delivers
    // and what refresh() hands to setCurrentValue.
    for (TraceMode mode : allCases<TraceMode>())
        modes.push_back({QString::fromStdString(label(mode)), QString::fromStdString(rawValue(mode))});
    mode_ = new inspector::SegmentedControl(QStringLiteral("Watch folder trace mode"), modes);
    mode_->setMinimumWidth(kModePickerMinWidth);
    auto* modeRow = bareRow(10);
    modeRow->addWidget(inspector::makeLabel(QStringLiteral("Mode"), TextStyle::caption));
    modeRow->addStretch(1);
    modeRow->addWidget(mode_);
    column->addLayout(modeRow);
    connect(mode_, &inspector::SegmentedControl::chosen, this, [this](const QString& value) {
        const auto mode = fromRawValue<TraceMode>(value.toStdString());
        // A raw value that fails to parse leaves the recipe untouched and stores nothing.
        if (mode)
            store([mode](WatchRecipe& recipe) { recipe.traceMode = *mode; });
    });

    column->addWidget(buildOutputGroup());

    auto* copy = inspector::makeButton(QStringLiteral("Copy Equivalent CLI Command"), QStringLiteral("terminal"),
                                       ControlSize::small);
    auto* copyRow = bareRow(6);
    copyRow->addStretch(1);
    copyRow->addWidget(copy);
    column->addLayout(copyRow);
    connect(copy, &QPushButton::clicked, this, [this] { vm_.copyEquivalentWatchCLICommand(); });
}

QWidget* WatchRecipeEditor::buildOutputGroup() {
    outputGroup_ = new QWidget;
    // The effect is parented to the group, and refresh() sets its opacity together with the
    // group's enabled state.
    outputDimming_ = new QGraphicsOpacityEffect(outputGroup_);
    outputGroup_->setGraphicsEffect(outputDimming_);
    auto* column = new QVBoxLayout(outputGroup_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    preset_ = new QComboBox;
    preset_->setAccessibleName(QStringLiteral("Watch folder export preset"));
    preset_->setFixedWidth(kPresetPickerWidth);
    inspector::setControlSize(preset_, ControlSize::small);
    for (const WatchPresetChoice& choice : watchPresetChoices())
        preset_->addItem(QString::fromUtf8(choice.label), QString::fromUtf8(choice.id));
    // The machine presets stand apart from the two plain ones.
    preset_->insertSeparator(2);
    auto* presetRow = bareRow(10);
    presetRow->addWidget(inspector::makeLabel(QStringLiteral("Preset"), TextStyle::caption));
    presetRow->addStretch(1);
    presetRow->addWidget(preset_);
    column->addLayout(presetRow);
    // activated fires only on a user choice, never on the setCurrentIndex in refresh().
    connect(preset_, &QComboBox::activated, this, [this](int index) {
        const std::string id = preset_->itemData(index).toString().toStdString();
        store([id](WatchRecipe& recipe) {
            // An empty id, as on the first entry, is stored as no preset; refresh() turns that
            // back into an empty string through value_or, so the same entry is selected again.
            recipe.presetID = id.empty() ? std::nullopt : std::optional<std::string>(id);
        });
    });

    outputDir_ = new ElidedLabel(1, Qt::ElideMiddle);
    outputDir_->setFont(inspector::textFont(TextStyle::caption2, QFont::Normal, true));
    inspector::setTone(outputDir_, Tone::secondary);
    auto* choose = inspector::makeButton(QStringLiteral("Choose\u2026"), {}, ControlSize::mini);
    choose->setAccessibleName(QStringLiteral("Choose watch output folder"));
    // refresh() shows this button only while a folder is chosen.
    resetOutputDir_ = inspector::makeButton(QStringLiteral("Default"), {}, ControlSize::mini);
    resetOutputDir_->setAccessibleName(QStringLiteral("Use the default watch output folder"));
    auto* dirRow = bareRow(8);
    dirRow->addWidget(inspector::makeLabel(QStringLiteral("Output Dir"), TextStyle::caption));
    dirRow->addWidget(outputDir_, 1);
    dirRow->addWidget(choose);
    dirRow->addWidget(resetOutputDir_);
    column->addLayout(dirRow);
    connect(choose, &QPushButton::clicked, this, [this] { vm_.chooseWatchOutputDirectory(); });
    connect(resetOutputDir_, &QPushButton::clicked, this, [this] { vm_.resetWatchOutputDirectory(); });

    auto* formatsBlock = new QVBoxLayout;
    formatsBlock->setSpacing(4);
    formatsBlock->addWidget(inspector::makeLabel(QStringLiteral("Output Formats"), TextStyle::caption));
    formatsBlock->addWidget(buildFormatGrid());
    column->addLayout(formatsBlock);

    manifest_ = new inspector::SwitchToggle(QStringLiteral("Write quorvel manifest JSON"), ControlSize::small);
    column->addWidget(makeSwitchRow(QStringLiteral("Write quorvel_manifest.json"), TextStyle::caption, manifest_));
    connect(manifest_, &QCheckBox::clicked, this,
            [this](bool on) { store([on](WatchRecipe& recipe) { recipe.writeManifestJSON = on; }); });
    return outputGroup_;
}

QWidget* WatchRecipeEditor::buildFormatGrid() {
    formatGrid_ = new QWidget;
    formatCells_ = new QGridLayout(formatGrid_);
    formatCells_->setContentsMargins(0, 0, 0, 0);
    formatCells_->setHorizontalSpacing(kFormatSpacing);
    formatCells_->setVerticalSpacing(kFormatSpacing);
    formatCells_->setAlignment(Qt::AlignTop);
    for (WatchOutputFormat format : allCases<WatchOutputFormat>()) {
        // Boxes are made in allCases order, and refresh() relies on formats_[i] matching the i-th
        // case.
        auto* box = new QCheckBox(QString::fromStdString(label(format)));
        box->setAccessibleName(box->text());
        box->setFont(inspector::textFont(TextStyle::caption));
        formats_.push_back(box);
        // The view model decides what a click means (the last format stays); the box then shows it.
        connect(box, &QCheckBox::clicked, this, [this, format] {
            vm_.toggleWatchOutputFormat(format);
            // The click has already flipped the box, so refresh() is needed to flip it back if the
            // view model refused the change.
            refresh();
        });
    }
    layOutFormats();
    return formatGrid_;
}

void WatchRecipeEditor::layOutFormats() {
    // Before the grid has a size its width is 0, so the editor's own width is used instead.
    const int available = formatGrid_->width() > 0 ? formatGrid_->width() : width();
    // Adding one spacing fits n cells into n widths plus n−1 gaps. At 500 wide, 506 / 126 gives 4
    // columns; at 100 wide the quotient is 0 and the max keeps 1.
    const int columns = std::max(1, (available + kFormatSpacing) / (kFormatCellMinWidth + kFormatSpacing));
    // Widths that give the same column count leave the grid as it is.
    if (columns == formatColumns_)
        return;
    formatColumns_ = columns;
    // The boxes are re-added row by row: with 4 columns, box 5 goes to row 1, column 1.
    for (QCheckBox* box : formats_) formatCells_->removeWidget(box);
    for (std::size_t i = 0; i < formats_.size(); ++i)
        formatCells_->addWidget(formats_[i], int(i) / columns, int(i) % columns);
    // The columns share the width evenly, each at least a cell's minimum wide.
    for (int column = 0; column < formatCells_->columnCount(); ++column)
        formatCells_->setColumnStretch(column, column < columns ? 1 : 0);
}

void WatchRecipeEditor::resizeEvent(QResizeEvent* event) {
    // The base handler runs first, so the new width is in place before the grid is laid out again.
    QWidget::resizeEvent(event);
    layOutFormats();
}

void WatchRecipeEditor::store(const std::function<void(WatchRecipe&)>& change) {
    WatchRecipe recipe = vm_.watchRecipe();
    change(recipe);
    vm_.setWatchRecipe(recipe);
    // Shows what the view model kept, also when it kept nothing.
    refresh();
}

void WatchRecipeEditor::refresh() {
    const WatchRecipe& recipe = vm_.watchRecipe();
    subfolders_->setChecked(recipe.watchSubfolders);
    mode_->setCurrentValue(QString::fromStdString(rawValue(recipe.traceMode)));

    // Auto-export belongs to the folder watcher, not to the recipe.
    const bool exporting = vm_.folderWatcher().autoExportToSubfolder();
    outputGroup_->setEnabled(exporting);
    outputDimming_->setOpacity(exporting ? 1.0 : kDimmedOpacity);

    // Guards the preset box for the rest of refresh(); if findData finds no match, index −1 leaves
    // the box empty.
    const QSignalBlocker quiet(preset_);
    preset_->setCurrentIndex(preset_->findData(QString::fromStdString(recipe.presetID.value_or(""))));
    // With no folder chosen, the label shows the default location under the watched folder and the
    // Default button is hidden.
    const bool chosenFolder = recipe.outputDirectoryPath.has_value();
    outputDir_->setText(chosenFolder ? QString::fromStdString(*recipe.outputDirectoryPath)
                                     : QStringLiteral("<watched>/quorvel_out"));
    resetOutputDir_->setVisible(chosenFolder);

    const std::vector<WatchOutputFormat> cases = allCases<WatchOutputFormat>();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // A std::set count is 0 or 1.
        const bool ticked = recipe.outputFormats.count(cases[i]) > 0;
        formats_[i]->setChecked(ticked);
        // The set never becomes empty through the pane.
        formats_[i]->setEnabled(!(ticked && recipe.outputFormats.size() == 1));
    }
    manifest_->setChecked(recipe.writeManifestJSON);
}

}  // namespace qv::app::settings
