/*
 * Builds the Export tab's three inspector sections and connects their controls to the view model.
 * Each section's constructor lays out its widgets and routes clicks through its act helper to
 * view-model calls. Each present then reads the view model and the shown InspectorShown to sync
 * the selection, enabled state and text. ExportInspectorTab adds the code, files and metrics
 * sections in that order. TimelapseButton paints itself in place of the style: a rounded fill, a
 * film symbol, its title, a note while no timelapse exists, and its own focus ring.
 */
#include "app/views/inspector/export_inspector_tab.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/views/byte_size_text.h"
#include "app/views/inspector/inspector_style.h"
#include "app/views/inspector/inspector_texts.h"

namespace qv::app::inspector {
namespace {

// Puts a zero-margin vertical layout on the section with the title as its first row. The caller
// appends its rows after it, so every section here shares one title look.
QVBoxLayout* sectionColumn(QWidget* section, int spacing, const QString& title) {
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->addWidget(makeSectionTitle(title));
    return column;
}

}  // namespace

// ---- Code Clipboard ----

CodeClipboardSection::CodeClipboardSection(StudioViewModel& vm, QWidget* parent)
    : InspectorSection(vm, parent),
      format_(new QComboBox),
      copy_(makeButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), ControlSize::small)),
      inspect_(makeButton(QStringLiteral("Inspect generated code in canvas"),
                          QStringLiteral("chevron.left.forwardslash.chevron.right"), ControlSize::small,
                          ButtonStyle::plain)) {
    QVBoxLayout* column = sectionColumn(this, 8, QStringLiteral("Code Clipboard"));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    format_->setAccessibleName(QStringLiteral("Code export format"));
    format_->setFont(textFont(TextStyle::caption));
    format_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Each item carries its label as text and the format's raw value as data. The activated
    // handler and present both look items up by that data, never by label or position.
    for (const CodeExportFormat format : allCases<CodeExportFormat>())
        format_->addItem(QString::fromStdString(label(format)), QString::fromStdString(rawValue(format)));
    row->addWidget(format_);
    row->addStretch(1);
    row->addSpacing(4);
    row->addWidget(copy_);
    column->addLayout(row);
    inspect_->setFont(textFont(TextStyle::caption));
    setTone(inspect_, Tone::secondary);
    column->addWidget(inspect_, 0, Qt::AlignLeft);

    // activated fires only on a user choice, not on setCurrentIndex, so present syncing the index
    // never echoes back into setCodeFormat.
    connect(format_, &QComboBox::activated, this, [this](int index) {
        // A raw value the enum does not know gives no format, and nothing is set.
        if (const auto format = fromRawValue<CodeExportFormat>(format_->itemData(index).toString().toStdString()))
            act([&] { vm_.setCodeFormat(*format); });
    });
    // The format is read when the button is pressed; the canvas keeps its mode.
    connect(copy_, &QPushButton::clicked, this, [this] { act([&] { vm_.copyCodeFormat(vm_.codeFormat(), false); }); });
    // Switches the canvas to code mode and then asks for a fresh preview, both inside one act
    // call.
    connect(inspect_, &QPushButton::clicked, this, [this] {
        act([&] {
            vm_.setCanvasMode(CanvasDisplayMode::code);
            vm_.refreshCodePreview();
        });
    });
}

void CodeClipboardSection::present(const InspectorShown&) {
    // findData gives -1 when no item holds the view model's format; setCurrentIndex(-1) then
    // leaves the picker blank.
    const int current = format_->findData(QString::fromStdString(rawValue(vm_.codeFormat())));
    if (format_->currentIndex() != current)
        format_->setCurrentIndex(current);
    copy_->setAccessibleName(QStringLiteral("Copy ") + QString::fromStdString(label(vm_.codeFormat())) +
                             QStringLiteral(" to clipboard"));
    // Copy needs displayed SVG text and no file export in progress.
    copy_->setEnabled(vm_.displayedSVGText().has_value() && !vm_.isExportingFile());
}

// ---- Export Files ----

TimelapseButton::TimelapseButton(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    setAutoDefault(false);
    setAccessibleName(QStringLiteral("Save Timelapse GIF"));
    setToolTip(QStringLiteral("Available for AI traces only"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Fixes the height at the size hint: the caption line height plus 10, so a 16-pixel line gives
    // 26. This pairs with the 5-pixel top and bottom inset in paintEvent.
    setFixedHeight(sizeHint().height());
}

// Only repaints on a real change. It does not touch the enabled state, which present sets
// separately.
void TimelapseButton::setAvailable(bool available) {
    if (available == available_)
        return;
    available_ = available;
    update();
}

QSize TimelapseButton::sizeHint() const {
    return {120, QFontMetrics(textFont(TextStyle::caption)).height() + 10};
}

void TimelapseButton::paintEvent(QPaintEvent*) {
    paintRoundedFill(this, controlBackgroundColor());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = toneColor(available_ ? Tone::secondary : Tone::tertiary);
    // Insets 8 pixels at the sides and 5 at the top and bottom; the 10 pixels of vertical inset
    // match the extra height in sizeHint.
    const QRect content = rect().adjusted(8, 5, -8, -5);
    const int side = symbolPixelSize(TextStyle::caption2);
    painter.drawPixmap(QPoint(content.left(), content.center().y() - side / 2),
                       tintedIcon(QStringLiteral("film"), ink, side).pixmap(side, side));
    painter.setPen(ink);
    painter.setFont(textFont(TextStyle::caption));
    // The title starts after the symbol plus a 6-pixel gap.
    const QRect title = content.adjusted(side + 6, 0, 0, 0);
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Save Timelapse GIF"));
    if (!available_) {
        painter.setFont(textFont(TextStyle::caption2));
        painter.setPen(toneColor(Tone::tertiary));
        // The note is right-aligned in the same content rect the title uses.
        painter.drawText(content, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("AI traces only"));
    }
    // Because the style's painting is replaced, the focus ring is drawn here. The 0.75 inset keeps
    // the 1.5-pixel pen inside the widget.
    if (hasFocus()) {
        painter.setPen(QPen(toneColor(Tone::accent), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
    }
}

ExportFilesSection::ExportFilesSection(StudioViewModel& vm, QWidget* parent)
    : InspectorSection(vm, parent), timelapse_(new TimelapseButton) {
    QVBoxLayout* column = sectionColumn(this, 8, QStringLiteral("Export Files"));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    // Order fixes the indices used below: 0 SVG, 1 PNG, 2 PDF, 3 DXF / Cut.
    const std::array<std::pair<const char*, const char*>, 4> buttons{{
        {"SVG", "arrow.down.doc"}, {"PNG @2x", "photo"}, {"Vector PDF", "doc.richtext"}, {"DXF / Cut", "scissors"}}};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        files_[i] = makeButton(QString::fromLatin1(buttons[i].first), QString::fromLatin1(buttons[i].second),
                               ControlSize::small);
        files_[i]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Row i/2 and column i%2 give a 2×2 grid; for example, i = 2 lands at row 1, column 0.
        grid->addWidget(files_[i], int(i / 2), int(i % 2));
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    files_[3]->setToolTip(QStringLiteral("Open Cut tab for DXF, EPS, Color Separations, and Shop Presets"));
    column->addLayout(grid);
    column->addWidget(timelapse_);

    connect(files_[0], &QPushButton::clicked, this, [this] { act([&] { vm_.saveSVGFile(); }); });
    // 2 is the scale passed for the "@2x" PNG.
    connect(files_[1], &QPushButton::clicked, this, [this] { act([&] { vm_.savePNGFile(2); }); });
    connect(files_[2], &QPushButton::clicked, this, [this] { act([&] { vm_.savePDFFile(); }); });
    // This button exports nothing; it switches the inspector to the fabrication tab.
    connect(files_[3], &QPushButton::clicked, this,
            [this] { act([&] { vm_.setInspectorTab(InspectorTab::fabrication); }); });
    connect(timelapse_, &QPushButton::clicked, this, [this] { act([&] { vm_.saveTimelapseGIF(); }); });
}

void ExportFilesSection::present(const InspectorShown& shown) {
    const bool exporting = vm_.isExportingFile();
    // Only the three file buttons are disabled during an export. DXF / Cut only switches tabs, so
    // it stays enabled.
    for (std::size_t i = 0; i < 3; ++i) files_[i]->setEnabled(!exporting);
    timelapse_->setAvailable(shown.result.hasTimelapse);
    // The note follows hasTimelapse alone. During an export an available button is therefore
    // disabled but still drawn without the note.
    timelapse_->setEnabled(shown.result.hasTimelapse && !exporting);
}

// ---- Output Metrics ----

OutputMetricsSection::OutputMetricsSection(StudioViewModel& vm, QWidget* parent) : InspectorSection(vm, parent) {
    QVBoxLayout* column = sectionColumn(this, 6, QStringLiteral("Output Metrics"));
    const std::array<const char*, 3> labels{"File size", "Vector shapes", "Visual match / Edge"};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->addWidget(makeLabel(QString::fromLatin1(labels[i]), TextStyle::caption));
        row->addStretch(1);
        values_[i] = makeLabel({}, TextStyle::caption, Tone::primary, QFont::Normal, true);
        row->addWidget(values_[i]);
        column->addLayout(row);
    }
}

void OutputMetricsSection::present(const InspectorShown& shown) {
    const AccuracyMetricsDTO& metrics = shown.state.metrics;
    values_[0]->setText(byteSizeText(metrics.byteSize));
    values_[1]->setText(QString::number(metrics.elementCount));
    // Index order matches the labels in the constructor: size, shape count, then the combined SSIM
    // and edge IoU text.
    values_[2]->setText(QString::fromStdString(matchScoresText(metrics.ssim, metrics.edgeIoU)));
}

ExportInspectorTab::ExportInspectorTab(StudioViewModel& vm, QWidget* parent)
    : InspectorTabView(vm, parent),
      code_(new CodeClipboardSection(vm)),
      files_(new ExportFilesSection(vm)),
      metrics_(new OutputMetricsSection(vm)) {
    addSection(code_);
    addSection(files_);
    addSection(metrics_);
}

}  // namespace qv::app::inspector
