/*
 * Builds the code stage: a header with a format picker and tools above a stacked body that shows
 * either the code view or an error panel. Font, Wrap and Find change local state and then call
 * refresh. The picker, Copy, Retry and View Raw go to the view model instead. refresh notices a
 * format change and asks for the code again, and applyToolState then pushes the model and the
 * local state into every widget and into the code view. The picker is rebuilt only when the
 * available width crosses the segmented threshold.
 */
#include "app/views/stage/code_preview_stage.h"

#include <algorithm>

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/viewmodels/studio_view_model.h"
#include "app/views/accessibility_theme.h"
#include "app/views/stage/code_text_view.h"
#include "app/views/stage/elided_label.h"
#include "app/views/stage/stage_style.h"
#include "app/views/studio_icons.h"

namespace qv::app {
namespace {

// Bounds of the code font size, in steps of one point.
constexpr double kSmallestFont = 10;
constexpr double kLargestFont = 18;
constexpr int kErrorTextWidth = 440;

QString codeFormatLabel(CodeExportFormat format) {
    return QString::fromStdString(label(format));
}

// A small bordered button whose icon is tinted in the primary text colour. The symbol name is also
// kept as a property.
QPushButton* codeToolButton(const QString& title, const QString& symbol, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setProperty("symbol", symbol);
    button->setIcon(tintedStudioIcon(symbol, primaryTextColor()));
    styleButton(button, ButtonLook::bordered, ControlSize::small);
    return button;
}

}  // namespace

CodePreviewStage::CodePreviewStage(StudioViewModel& vm, QWidget* parent) : QWidget(parent), vm_(vm) {
    setObjectName(QStringLiteral("codePreviewStage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Kept as a member because paintEvent fills its geometry with the material colour.
    header_ = new QWidget(this);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(8);
    // Holds whichever picker buildPicker made last; buildPicker adds to this widget's layout each
    // time.
    pickerHost_ = new QWidget(header_);
    auto* pickerRow = new QHBoxLayout(pickerHost_);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    row->addWidget(pickerHost_);
    row->addStretch(1);
    row->addSpacing(8);

    auto* tools = new QWidget(header_);
    auto* toolRow = new QHBoxLayout(tools);
    toolRow->setContentsMargins(0, 0, 0, 0);
    toolRow->setSpacing(6);
    find_ = codeToolButton(QStringLiteral("Find"), QStringLiteral("magnifyingglass"), tools);
    find_->setToolTip(QStringLiteral("Find in code (Ctrl+F)"));
    find_->setAccessibleName(QStringLiteral("Find"));
    auto* fontRow = new QWidget(tools);
    auto* fontLayout = new QHBoxLayout(fontRow);
    fontLayout->setContentsMargins(4, 0, 4, 0);
    fontLayout->setSpacing(2);
    smaller_ = makeSymbolButton(QStringLiteral("textformat.size.smaller"), QStringLiteral("Decrease code font size"),
                                primaryTextColor(), 14, fontRow);
    sizeLabel_ = makeStageLabel(QString(), TextStyle::caption2, QFont::Normal, secondaryTextColor(), fontRow);
    sizeLabel_->setFont(stageFont(TextStyle::caption2, QFont::Normal, true));
    sizeLabel_->setMinimumWidth(34);
    sizeLabel_->setAlignment(Qt::AlignCenter);
    larger_ = makeSymbolButton(QStringLiteral("textformat.size.larger"), QStringLiteral("Increase code font size"),
                               primaryTextColor(), 14, fontRow);
    fontLayout->addWidget(smaller_);
    fontLayout->addWidget(sizeLabel_);
    fontLayout->addWidget(larger_);
    wrap_ = codeToolButton(QStringLiteral("Wrap"), QStringLiteral("arrow.turn.down.left"), tools);
    // Starts without a title; applyToolState sets it from the width and the format.
    copy_ = codeToolButton(QString(), QStringLiteral("doc.on.doc"), tools);
    for (QWidget* w : std::initializer_list<QWidget*>{find_, fontRow, wrap_, copy_})
        toolRow->addWidget(w);
    row->addWidget(tools);
    column->addWidget(header_);
    column->addWidget(makeSeparator(Qt::Horizontal, 0, this));

    auto* body = new QWidget(this);
    body->setAutoFillBackground(true);
    body->setBackgroundRole(QPalette::Base);
    // Two pages: the code view and the error panel. applyToolState picks the page from whether the
    // model has an error.
    content_ = new QStackedLayout(body);
    text_ = new CodeTextView(body);
    content_->addWidget(text_);

    error_ = new QWidget(body);
    error_->setObjectName(QStringLiteral("codeErrorState"));
    auto* errorColumn = new QVBoxLayout(error_);
    errorColumn->setSpacing(12);
    errorColumn->addStretch(1);
    auto* symbol = new QLabel(error_);
    symbol->setPixmap(
        tintedStudioIcon(QStringLiteral("exclamationmark.triangle"), WCAGStatusColors::warningText()).pixmap(26, 26));
    errorText_ = new ElidedLabel(1000, Qt::ElideRight, error_);
    errorText_->setFont(stageFont(TextStyle::subheadline, QFont::Medium));
    errorText_->setAlignment(Qt::AlignHCenter);
    errorText_->setMaximumWidth(kErrorTextWidth);
    auto* errorButtons = new QWidget(error_);
    auto* errorRow = new QHBoxLayout(errorButtons);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->setSpacing(10);
    auto* retry = new QPushButton(QStringLiteral("Retry"), errorButtons);
    retry->setAccessibleName(retry->text());
    styleButton(retry, ButtonLook::prominent, ControlSize::small);
    viewRaw_ = new QPushButton(QStringLiteral("View Raw SVG"), errorButtons);
    viewRaw_->setAccessibleName(viewRaw_->text());
    styleButton(viewRaw_, ButtonLook::bordered, ControlSize::small);
    errorRow->addWidget(retry);
    errorRow->addWidget(viewRaw_);
    errorColumn->addWidget(symbol, 0, Qt::AlignHCenter);
    errorColumn->addWidget(errorText_, 0, Qt::AlignHCenter);
    errorColumn->addWidget(errorButtons, 0, Qt::AlignHCenter);
    errorColumn->addStretch(1);
    // The extra space under the bottom stretch sets the icon, message and buttons above the middle
    // of the body.
    errorColumn->addSpacing(76);
    content_->addWidget(error_);
    column->addWidget(body, 1);

    // Find only bumps a counter. The counter travels to the text view in its inputs, and the view
    // opens the bar when it sees a new value.
    connect(find_, &QPushButton::clicked, this, [this] {
        ++findTrigger_;
        refresh();
    });
    // Going through the button means Ctrl+F does nothing while Find is disabled, that is during an
    // error or with no text.
    auto* findShortcut = new QShortcut(QKeySequence::Find, this);
    findShortcut->setContext(Qt::WindowShortcut);
    connect(findShortcut, &QShortcut::activated, this, [this] {
        if (find_->isEnabled())
            find_->click();
    });
    // Clamped, so pressing smaller at 10 pt leaves 10 pt.
    connect(smaller_, &QToolButton::clicked, this, [this] {
        fontSize_ = std::max(fontSize_ - 1, kSmallestFont);
        refresh();
    });
    connect(larger_, &QToolButton::clicked, this, [this] {
        fontSize_ = std::min(fontSize_ + 1, kLargestFont);
        refresh();
    });
    // From now on refresh no longer chooses wrapping by format; the user's choice stands for this
    // stage's life.
    connect(wrap_, &QPushButton::clicked, this, [this] {
        userToggledWrap_ = true;
        wrapLines_ = !wrapLines_;
        refresh();
    });
    connect(copy_, &QPushButton::clicked, this, [this] { vm_.copyCurrentCode(); });
    connect(retry, &QPushButton::clicked, this, [this] { vm_.refreshCodePreview(); });
    // Switches to plain SVG and regenerates, so the raw markup can be read when another format
    // fails.
    connect(viewRaw_, &QPushButton::clicked, this, [this] {
        vm_.setCodeFormat(CodeExportFormat::svg);
        vm_.refreshCodePreview();
    });
    // The picker must exist before the first refresh, because applyToolState selects the current
    // format in it.
    buildPicker();
    refresh();
}

bool CodePreviewStage::showsSegmentedPicker() const {
    return segments_ != nullptr;
}

// Only a width on the other side of the threshold rebuilds: going from 900 to 800 swaps the
// segments for a menu, while going from 800 to 700 keeps the menu.
void CodePreviewStage::setAvailableWidth(double width) {
    if (width == availableWidth_)
        return;
    availableWidth_ = width;
    if (showsSegmentedPicker() != (availableWidth_ >= kSegmentedFormatsFrom))
        buildPicker();
    refresh();
}

void CodePreviewStage::buildPicker() {
    // Deleting a null pointer does nothing. The button group is a child of segments_ and goes with
    // it, so its pointer is only reset.
    delete menu_;
    delete segments_;
    menu_ = nullptr;
    segments_ = nullptr;
    segmentGroup_ = nullptr;
    // Button ids and menu indices are positions in this list. The lambdas capture the list by
    // value to map a click back to its format.
    const std::vector<CodeExportFormat> formats = allCases<CodeExportFormat>();
    if (availableWidth_ >= kSegmentedFormatsFrom) {
        segments_ = new QWidget(pickerHost_);
        segments_->setAccessibleName(QStringLiteral("Format"));
        auto* row = new QHBoxLayout(segments_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        segmentGroup_ = new QButtonGroup(segments_);
        segmentGroup_->setExclusive(true);
        for (std::size_t i = 0; i < formats.size(); ++i) {
            auto* segment = new QToolButton(segments_);
            segment->setText(codeFormatLabel(formats[i]));
            segment->setAccessibleName(segment->text());
            segment->setCheckable(true);
            segment->setFocusPolicy(Qt::StrongFocus);
            segment->setStyleSheet(
                QStringLiteral("QToolButton { padding: 3px 10px; border: 1px solid %1; background: %2; font-size: 11px; }"
                               "QToolButton:checked { background: %3; color: white; }"
                               "QToolButton:focus { border: 2px solid %4; }")
                    .arg(quaternaryTextColor().name(QColor::HexArgb), controlBackgroundColor().name(QColor::HexArgb),
                         accentColor().name(QColor::HexArgb), withAlpha(accentColor(), 0.55).name(QColor::HexArgb)));
            segmentGroup_->addButton(segment, static_cast<int>(i));
            row->addWidget(segment);
        }
        connect(segmentGroup_, &QButtonGroup::idClicked, this,
                [this, formats](int id) { vm_.setCodeFormat(formats[static_cast<std::size_t>(id)]); });
        pickerHost_->layout()->addWidget(segments_);
    } else {
        menu_ = new QComboBox(pickerHost_);
        menu_->setAccessibleName(QStringLiteral("Format"));
        menu_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        for (CodeExportFormat format : formats)
            menu_->addItem(codeFormatLabel(format));
        // activated fires only for the user's choices, not for setCurrentIndex in applyToolState.
        connect(menu_, &QComboBox::activated, this,
                [this, formats](int index) { vm_.setCodeFormat(formats[static_cast<std::size_t>(index)]); });
        pickerHost_->layout()->addWidget(menu_);
    }
}

// Prefers the generated code. Without it, the displayed SVG is shown, and with neither the text is
// empty.
QString CodePreviewStage::shownText() const {
    if (!vm_.codePreviewText().empty())
        return QString::fromStdString(vm_.codePreviewText());
    if (const auto svg = vm_.displayedSVGText())
        return QString::fromStdString(*svg);
    return {};
}

// On the first call lastFormat_ is empty, so nothing is regenerated. Later, a differing format
// asks for new code and, unless the user pressed Wrap, wraps only the minified SVG: svg to
// svgMinified turns wrapping on, and back to svg turns it off.
void CodePreviewStage::refresh() {
    const CodeExportFormat format = vm_.codeFormat();
    if (lastFormat_ && *lastFormat_ != format) {
        lastFormat_ = format;
        vm_.refreshCodePreview();
        if (!userToggledWrap_)
            wrapLines_ = format == CodeExportFormat::svgMinified;
    }
    lastFormat_ = format;
    applyToolState();
}

void CodePreviewStage::applyToolState() {
    const CodeExportFormat format = vm_.codeFormat();
    const std::vector<CodeExportFormat> formats = allCases<CodeExportFormat>();
    // The format's position in allCases, matching the ids and indices given out in buildPicker.
    const int index = static_cast<int>(std::find(formats.begin(), formats.end(), format) - formats.begin());
    if (menu_ != nullptr) {
        // Blocks the menu's signals while it follows the model.
        const QSignalBlocker quiet(menu_);
        menu_->setCurrentIndex(index);
    }
    // Checking one button of the exclusive group unchecks the others.
    if (segmentGroup_ != nullptr && segmentGroup_->button(index) != nullptr)
        segmentGroup_->button(index)->setChecked(true);

    const bool hasError = vm_.codePreviewError().has_value();
    const QString text = shownText();
    // Find and Copy need real text and no error.
    const bool canUseText = !hasError && !text.isEmpty();
    find_->setEnabled(canUseText);
    copy_->setEnabled(canUseText);
    sizeLabel_->setText(QStringLiteral("%1 pt").arg(static_cast<int>(fontSize_)));
    sizeLabel_->setAccessibleName(sizeLabel_->text());
    smaller_->setEnabled(fontSize_ > kSmallestFont);
    larger_->setEnabled(fontSize_ < kLargestFont);

    const QColor wrapInk = wrapLines_ ? accentColor() : primaryTextColor();
    // The property remembers the style last applied. The first call finds it unset and styles the
    // button; after that the button is restyled only when wrapping flips, and the accent colour is
    // appended only while wrapping.
    if (wrap_->property("wrapping") != QVariant(wrapLines_)) {
        wrap_->setProperty("wrapping", wrapLines_);
        wrap_->setIcon(tintedStudioIcon(QStringLiteral("arrow.turn.down.left"), wrapInk));
        styleButton(wrap_, ButtonLook::bordered, ControlSize::small);
        if (wrapLines_)
            wrap_->setStyleSheet(wrap_->styleSheet() +
                                 QStringLiteral("QAbstractButton { color: %1; }").arg(wrapInk.name(QColor::HexArgb)));
    }
    wrap_->setAccessibleName(wrapLines_ ? QStringLiteral("Disable line wrapping") : QStringLiteral("Wrap long lines"));

    const QString formatName = codeFormatLabel(format);
    // The format is named from 620 wide: "Copy SVG" at 700, but only "Copy" at 600.
    copy_->setText(availableWidth_ >= kCopyNamesFormatFrom ? QStringLiteral("Copy ") + formatName : QStringLiteral("Copy"));
    copy_->setAccessibleName(copy_->text());
    copy_->setToolTip(QStringLiteral("Copy %1 code").arg(formatName));

    // View Raw is hidden when the format is already plain SVG, since it would only ask for the
    // same format again.
    if (hasError) {
        errorText_->setText(QString::fromStdString(*vm_.codePreviewError()));
        viewRaw_->setVisible(format != CodeExportFormat::svg);
        content_->setCurrentWidget(error_);
    } else {
        // The view gets every input each time and works out for itself what changed.
        content_->setCurrentWidget(text_);
        text_->update({text, format, wrapLines_, fontSize_, findTrigger_});
    }
}

void CodePreviewStage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Over the stage's backdrop, as the hidden canvas under it draws nothing.
    painter.fillRect(rect(), WCAGStatusColors::stageBackdrop());
    painter.fillRect(header_->geometry(), materialFillColor());
}

}  // namespace qv::app
