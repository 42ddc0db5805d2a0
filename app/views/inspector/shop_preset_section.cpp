/*
 * Builds and refreshes the shop and press preset panel: a preset picker with its summary, a width
 * field with units, per-preset option rows, preview and bundle buttons, and boxes for matched
 * swatches and warnings. The constructor lays the widgets out once and connects their input
 * signals to view-model updates, each wrapped in act. present runs on every refresh and pushes the
 * candidate state back into the widgets through the show helpers. Those helpers keep cached copies
 * of what they last showed, so lists are rebuilt and text is reset only when the state really
 * changed. Widget updates made in code are kept from echoing back as edits in two ways: by
 * listening only to user-driven signals (activated, textEdited, clicked), or by blocking signals
 * while values are set.
 */
#include "app/views/inspector/shop_preset_section.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/views/inspector/busy_button.h"
#include "app/views/inspector/cut_tab_rules.h"
#include "app/views/inspector/eliding_label.h"
#include "app/views/inspector/inspector_colors.h"
#include "app/views/inspector/inspector_style.h"
#include "app/views/inspector/inspector_texts.h"
#include "app/views/inspector/option_row.h"
#include "app/views/inspector/rounded_box.h"
#include "app/views/inspector/segmented_control.h"
#include "app/views/inspector/stepped_slider_block.h"
#include "app/views/inspector/swatch_dot.h"
#include "app/views/inspector/switch_toggle.h"
#include "app/views/inspector/whole_document_busy.h"

namespace qv::app::inspector {
namespace {

// The choke moves in tenths of a point up to a point and a half: 16 positions.
constexpr double kChokeStep = 0.1;
// This is passed as the slider's last position, not as a count, so positions 0 through 15 stand
// for 0.0 through 1.5 pt.
constexpr int kChokePositions = 15;
// At most this many swatch rows are built; showSwatches sums up any others in a single "+N more
// swatches" line.
constexpr std::size_t kListedSwatches = 8;
// Fixed pixel widths for the two segmented controls, so their labels do not make the rows reflow.
constexpr int kUnitsWidth = 78;
constexpr int kVariantWidth = 170;

// One matched swatch: a chip, the hex text, the PMS code in bold, then the PMS name pushed right.
// The name gets stretch factor 1 and is an eliding label, so a long name is cut short instead of
// widening the inspector.
QWidget* swatchRow(const PresetColorSpec& spec) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* chip = new SwatchDot(12, SwatchDot::Shape::roundedSquare);
    chip->setEdge(0.5, Tone::primary, Tone::primary);
    chip->setColor(colorFromHexText(spec.hex));
    layout->addWidget(chip);
    layout->addWidget(makeLabel(QString::fromStdString(spec.hex), TextStyle::caption2, Tone::primary, QFont::Normal,
                                true));
    layout->addWidget(makeLabel(QString::fromStdString(spec.pantonePms.code), TextStyle::caption2, Tone::primary,
                                QFont::DemiBold));
    layout->addStretch(1);
    auto* name = new ElidingLabel(QString::fromStdString(spec.pantonePms.name));
    name->setFont(textFont(TextStyle::caption2));
    setTone(name, Tone::secondary);
    name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(name, 1);
    return row;
}

// One warning: a tinted triangle and word-wrapped text. The symbol is aligned to the top, so it
// stays beside the first line when the text wraps onto several lines.
QWidget* warningRow(const std::string& warning) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* symbol = new QLabel;
    const int side = symbolPixelSize(TextStyle::caption2);
    symbol->setPixmap(tintedIcon(QStringLiteral("exclamationmark.triangle.fill"), toneColor(Tone::warning), side)
                          .pixmap(side, side));
    layout->addWidget(symbol, 0, Qt::AlignTop);
    QLabel* text = makeLabel(QString::fromStdString(warning), TextStyle::caption2, Tone::warning);
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    return row;
}

}  // namespace

// The option rows and the swatch and warning boxes start as null and are built in the body, after
// the controls they wrap already exist. The SteppedSliderBlock gets step 0.1 with last position
// 15, plus a spacing of 2 between its header and its slider.
ShopPresetSection::ShopPresetSection(StudioViewModel& vm, QWidget* parent)
    : InspectorSection(vm, parent),
      picker_(new QComboBox),
      summary_(makeLabel({}, TextStyle::caption2, Tone::secondary)),
      width_(new QLineEdit),
      units_(new SegmentedControl(QStringLiteral("Physical output units"), {{"mm", "mm"}, {"in", "in"}})),
      widthLine_(makeLabel({}, TextStyle::caption2)),
      colorRow_(new QWidget),
      colorLabel_(makeLabel({}, TextStyle::caption)),
      colors_(new QSpinBox),
      underbaseRow_(nullptr),
      underbase_(new SwitchToggle(QStringLiteral("White Underbase Plate"), ControlSize::small)),
      choke_(new SteppedSliderBlock(QStringLiteral("Underbase Choke"), TextStyle::caption, TextStyle::caption2,
                                    kChokeStep, kChokePositions,
                                    QStringLiteral("Pulls the white underbase inward in points so white ink doesn't "
                                                   "peek out at edges"),
                                    2)),
      variantRow_(nullptr),
      variant_(new SegmentedControl(QStringLiteral("Variant"), {{"Journal", "journal"}, {"USPTO B&W", "patent"}})),
      preview_(new BusyButton(QStringLiteral("Preview Preset"), QStringLiteral("wand.and.stars"), ControlSize::small)),
      bundle_(makeButton(QStringLiteral("Export Preset Bundle (.zip)"), QStringLiteral("archivebox"),
                         ControlSize::small)),
      swatchBox_(nullptr),
      swatchRows_(nullptr),
      warningBox_(nullptr),
      warningRows_(nullptr) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(makeSectionTitle(QStringLiteral("Shop & Press Preset")));
    header->addStretch(1);
    column->addLayout(header);

    // The picker's accessible name is the same as the section title, because the picker has no
    // label of its own.
    picker_->setAccessibleName(QStringLiteral("Shop & Press Preset"));
    picker_->setFont(textFont(TextStyle::caption));
    // The picker asks for room for only about ten characters and expands to fill the row. A long
    // preset name therefore does not set a minimum width on the whole inspector.
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    picker_->setMinimumContentsLength(10);
    picker_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(picker_);
    summary_->setWordWrap(true);
    column->addWidget(summary_);

    auto* sizeBlock = new QVBoxLayout;
    sizeBlock->setSpacing(4);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->setSpacing(6);
    QLabel* sizeLabel = makeLabel(QStringLiteral("Physical Size"), TextStyle::caption);
    sizeLabel->setToolTip(QStringLiteral("Target physical output width for DXF CAD and print presets"));
    sizeRow->addWidget(sizeLabel);
    width_->setAccessibleName(QStringLiteral("Physical output width"));
    width_->setFont(textFont(TextStyle::caption, QFont::Normal, true));
    sizeRow->addWidget(width_, 1);
    units_->setFixedWidth(kUnitsWidth);
    sizeRow->addWidget(units_);
    sizeBlock->addLayout(sizeRow);
    sizeBlock->addWidget(widthLine_);
    column->addLayout(sizeBlock);

    auto* colorLayout = new QHBoxLayout(colorRow_);
    colorLayout->setContentsMargins(0, 0, 0, 0);
    colorLayout->addWidget(colorLabel_);
    colorLayout->addStretch(1);
    colors_->setFont(textFont(TextStyle::caption, QFont::Normal, true));
    colorLayout->addWidget(colors_);
    column->addWidget(colorRow_);

    // The underbase toggle lives inside an OptionRow that carries the help text. The choke block
    // is added right below it; showOptions shows the choke only when the underbase is both offered
    // and on.
    underbaseRow_ = new OptionRow(QStringLiteral("White Underbase Plate"), underbase_,
                                  QStringLiteral("Generates a white underbase separation plate beneath colored inks "
                                                 "for dark garments"),
                                  TextStyle::caption);
    column->addWidget(underbaseRow_);
    column->addWidget(choke_);

    variant_->setFixedWidth(kVariantWidth);
    variantRow_ = new OptionRow(QStringLiteral("Variant"), variant_, {}, TextStyle::caption);
    column->addWidget(variantRow_);

    auto* actions = new QVBoxLayout;
    actions->setSpacing(6);
    actions->addWidget(preview_);
    bundle_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    actions->addWidget(bundle_);
    column->addLayout(actions);

    auto* swatches = new RoundedBox(RoundedBox::Fill::wash);
    swatches->column()->addWidget(makeLabel(QStringLiteral("Matched Swatches \u2014 Closest PMS Coated reference "
                                                           "(approximate)"),
                                            TextStyle::caption2, Tone::secondary, QFont::Medium));
    // The title label is taken back as item 0 of the box's column to turn on word wrap. This
    // depends on the title being the first thing added to that column.
    static_cast<QLabel*>(swatches->column()->itemAt(0)->widget())->setWordWrap(true);
    swatchRows_ = new QVBoxLayout;
    swatchRows_->setSpacing(4);
    swatches->column()->addLayout(swatchRows_);
    swatchBox_ = swatches;
    column->addWidget(swatchBox_);
    auto* warnings = new RoundedBox(RoundedBox::Fill::warning);
    // Warning rows go straight into the box's own column, so clearLayout in showWarnings empties
    // the whole box.
    warningRows_ = warnings->column();
    warningBox_ = warnings;
    column->addWidget(warningBox_);

    // activated fires only on a user choice, never on setCurrentIndex. The selection that
    // showPresets makes therefore does not loop back into the view model. The index is checked
    // against listedPresets_, which mirrors the picker's items one for one.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= int(listedPresets_.size()))
            return;
        const std::string id = listedPresets_[std::size_t(index)].id;
        act([&] { vm_.updatePresetOptions(id, std::nullopt, std::nullopt, std::nullopt, std::nullopt); });
    });
    // textEdited, unlike textChanged, does not fire for the setText calls in showWidth. Only
    // typing reaches updateExportOptions.
    connect(width_, &QLineEdit::textEdited, this, [this](const QString& text) {
        act([&] { vm_.updateExportOptions(text.toStdString(), std::nullopt, std::nullopt, std::nullopt); });
    });
    connect(units_, &SegmentedControl::chosen, this, [this](const QString& units) {
        act([&] { vm_.updateExportOptions(std::nullopt, units.toStdString(), std::nullopt, std::nullopt); });
    });
    // valueChanged also fires on changes made in code. This is why showOptions blocks the spin
    // box's signals while it sets the range and value.
    connect(colors_, &QSpinBox::valueChanged, this, [this](int count) {
        act([&] { vm_.updatePresetOptions(std::nullopt, count, std::nullopt, std::nullopt, std::nullopt); });
    });
    // clicked fires on user toggles only, not on the setChecked call in showOptions.
    connect(underbase_, &QCheckBox::clicked, this, [this](bool on) {
        act([&] { vm_.updatePresetOptions(std::nullopt, std::nullopt, on, std::nullopt, std::nullopt); });
    });
    // moved is emitted only for user moves, because showValue blocks the slider's signals.
    connect(choke_, &SteppedSliderBlock::moved, this, [this](double choke) {
        act([&] { vm_.updatePresetOptions(std::nullopt, std::nullopt, std::nullopt, choke, std::nullopt); });
    });
    connect(variant_, &SegmentedControl::chosen, this, [this](const QString& variant) {
        act([&] { vm_.updatePresetOptions(std::nullopt, std::nullopt, std::nullopt, std::nullopt, variant.toStdString()); });
    });
    connect(preview_, &QPushButton::clicked, this, [this] { act([&] { vm_.applySelectedPresetPreview(); }); });
    connect(bundle_, &QPushButton::clicked, this, [this] { act([&] { vm_.exportSelectedPresetBundle(); }); });
}

// The slider is exposed from inside the block, because SteppedSliderBlock owns it.
QSlider* ShopPresetSection::chokeSlider() const { return choke_->slider(); }

// The order follows the layout from top to bottom. showPresets runs first, so listedPresets_
// matches the view model before the summary is looked up. When the selected ID matches no preset,
// the summary is hidden and the picker shows no selection.
void ShopPresetSection::present(const InspectorShown& shown) {
    const CandidateSessionState& state = shown.state;
    showPresets(state.selectedPresetID);
    const PresetInfo* active = nullptr;
    for (const PresetInfo& preset : vm_.availablePresets())
        if (preset.id == state.selectedPresetID) {
            active = &preset;
            break;
        }
    summary_->setVisible(active != nullptr);
    if (active)
        summary_->setText(QString::fromStdString(active->summary));
    showWidth(shown);
    showOptions(state);

    // The preview button shows its busy label while a preset is applied. It is disabled whenever
    // whole-document controls are blocked, and the bundle button is disabled during any file
    // export.
    preview_->setBusy(vm_.isApplyingPreset(), QStringLiteral("Applying Preset\u2026"));
    preview_->setEnabled(!wholeDocumentControlsBlocked(vm_));
    bundle_->setEnabled(!vm_.isExportingFile());
    showSwatches(state.presetColorSpecs);
    showWarnings(state.presetWarnings);
}

void ShopPresetSection::showPresets(const std::string& selected) {
    // The picker is refilled only when the preset list changed or its item count drifted from the
    // cached list. This keeps an unchanged list, and any open popup, from being rebuilt on every
    // refresh. clear() drops the current index, which the next step sets again.
    if (vm_.availablePresets() != listedPresets_ || picker_->count() != int(listedPresets_.size())) {
        listedPresets_ = vm_.availablePresets();
        picker_->clear();
        for (const PresetInfo& preset : listedPresets_) picker_->addItem(QString::fromStdString(preset.name));
    }
    // The index stays at -1 when no preset has the selected ID, and setCurrentIndex(-1) shows an
    // empty picker. The loop does not break, so with duplicate IDs the last match wins.
    int current = -1;
    for (std::size_t i = 0; i < listedPresets_.size(); ++i)
        if (listedPresets_[i].id == selected)
            current = int(i);
    if (picker_->currentIndex() != current)
        picker_->setCurrentIndex(current);
}

void ShopPresetSection::showWidth(const InspectorShown& shown) {
    const CandidateSessionState& state = shown.state;
    // The field keeps what is typed in it; it follows the state when that changes otherwise.
    if (!widthShown_ || state.physicalWidthText != shownWidthText_) {
        widthShown_ = true;
        shownWidthText_ = state.physicalWidthText;
        // setText is skipped when the text already matches. Replacing the text would move the
        // cursor to the end and reset the field's undo history while the user is typing.
        if (width_->text().toStdString() != state.physicalWidthText)
            width_->setText(QString::fromStdString(state.physicalWidthText));
    }
    // Any unit other than "mm" gets the inch example.
    width_->setPlaceholderText(state.dxfUnits == "mm" ? QStringLiteral("e.g. 85") : QStringLiteral("e.g. 3.5"));
    units_->setCurrentValue(QString::fromStdString(state.dxfUnits));
    // Three outcomes share one label. Text flagged invalid gets a warning line; text that parses
    // gets the resulting output size in secondary tone; anything else hides the line. Each branch
    // sets its own font and tone because the label switches between these looks.
    if (physicalWidthInvalid(state.physicalWidthText)) {
        widthLine_->setText(QStringLiteral("Enter a positive number"));
        widthLine_->setFont(textFont(TextStyle::caption2));
        setTone(widthLine_, Tone::warning);
        widthLine_->show();
    } else if (const std::optional<double> width = parsePhysicalWidth(state.physicalWidthText)) {
        widthLine_->setText(QString::fromStdString(
            outputSizeLine(*width, shown.result.origWidth, shown.result.origHeight, state.dxfUnits)));
        widthLine_->setFont(textFont(TextStyle::caption2, QFont::Normal, true));
        setTone(widthLine_, Tone::secondary);
        widthLine_->show();
    } else {
        widthLine_->hide();
    }
}

// presetOptionRows decides which option rows the selected preset offers. The stepper is labelled
// "Max Threads" only for the "embroidery_prep" ID and "Max Inks" for every other preset.
void ShopPresetSection::showOptions(const CandidateSessionState& state) {
    const PresetOptionRows rows = presetOptionRows(state.selectedPresetID);
    colorRow_->setVisible(rows.colorStepper);
    const QString stepperName =
        state.selectedPresetID == "embroidery_prep" ? QStringLiteral("Max Threads") : QStringLiteral("Max Inks");
    colorLabel_->setText(stepperName);
    colors_->setAccessibleName(stepperName);
    {
        // setRange can clamp the current value, and setValue changes it. Both would emit
        // valueChanged and write a colour count back to the view model, so signals are blocked for
        // this scope.
        const QSignalBlocker quiet(colors_);
        colors_->setRange(1, int(presetColorLimit(state.selectedPresetID)));
        colors_->setValue(int(shownPresetColorCount(state.presetMaxColors, state.selectedPresetID)));
    }
    underbaseRow_->setVisible(rows.underbase);
    underbase_->setChecked(state.presetIncludeUnderbase);
    // The choke is shown only when the underbase row is offered and the underbase is switched on.
    // It is still given its value below either way.
    choke_->setVisible(rows.underbase && state.presetIncludeUnderbase);
    // The visible reading uses "pt", and the accessible value spells the unit out as "points".
    choke_->showValue(state.presetChokePt, QString::fromStdString(fixed1(state.presetChokePt) + " pt"),
                      QString::fromStdString(fixed1(state.presetChokePt) + " points"));
    variantRow_->setVisible(rows.variant);
    variant_->setCurrentValue(QString::fromStdString(state.presetVariant));
}

void ShopPresetSection::showSwatches(const std::vector<PresetColorSpec>& specs) {
    // Box visibility is set on every call, even when the rows themselves are left alone.
    // boxesShown_ forces the first call to build, even when specs are empty.
    swatchBox_->setVisible(!specs.empty());
    if (boxesShown_ && specs == shownSpecs_)
        return;
    shownSpecs_ = specs;
    clearLayout(swatchRows_);
    // Example: 11 specs give 8 swatch rows followed by a "+3 more swatches" label.
    for (std::size_t i = 0; i < specs.size() && i < kListedSwatches; ++i) swatchRows_->addWidget(swatchRow(specs[i]));
    if (specs.size() > kListedSwatches)
        swatchRows_->addWidget(makeLabel(QStringLiteral("+%1 more swatches").arg(specs.size() - kListedSwatches),
                                         TextStyle::caption2, Tone::secondary));
    boxesShown_ = true;
}

void ShopPresetSection::showWarnings(const std::vector<std::string>& warnings) {
    warningBox_->setVisible(!warnings.empty());
    // The rows are rebuilt when the list differs from the cached one, or when the row count no
    // longer equals the number of warnings.
    if (warnings == shownWarnings_ && warningRows_->count() == int(warnings.size()))
        return;
    shownWarnings_ = warnings;
    clearLayout(warningRows_);
    for (const std::string& warning : warnings) warningRows_->addWidget(warningRow(warning));
}

}  // namespace qv::app::inspector
