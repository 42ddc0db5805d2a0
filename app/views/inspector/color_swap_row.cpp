/*
 * A row for one traced colour: a painted well, a copy button showing the hex, a reset button and a
 * use count. The row is keyed by its base hex. present() looks that hex up in the session's colour
 * overrides to find the colour in effect, and shows it in the well, the copy text and the
 * accessible names. The well opens a non-modal colour dialog, created on demand. Each colour that
 * dialog reports, and each reset, goes to the view model as an override of the base hex and then
 * emits acted.
 */
#include "app/views/inspector/color_swap_row.h"

#include <QClipboard>
#include <QColorDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include "app/views/inspector/inspector_colors.h"
#include "app/views/inspector/inspector_style.h"
#include "base/strings/strings.h"

namespace qv::app::inspector {
namespace {

constexpr int kWellWidth = 44;
constexpr int kResetSide = 24;

}  // namespace

void copyHexToClipboard(StudioViewModel& vm, const std::string& upperHex) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(upperHex));
    // The hex goes to the clipboard as plain text, and a success toast repeats it.
    vm.showToast("Copied " + upperHex, ToastStyle::success);
}

ColorWell::ColorWell(QWidget* parent) : QPushButton(parent) {
    setFixedSize(kWellWidth, 22);
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
}

void ColorWell::setShownColor(const QColor& color) {
    // An unchanged colour causes no repaint.
    if (color == color_)
        return;
    color_ = color;
    update();
}

void ColorWell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A focused well gets a 1.5-wide accent frame; otherwise the frame is a 1-wide quaternary
    // line.
    painter.setPen(QPen(hasFocus() ? toneColor(Tone::accent) : toneColor(Tone::quaternary), hasFocus() ? 1.5 : 1));
    painter.setBrush(controlBackgroundColor());
    painter.drawRoundedRect(frame, 5, 5);
    painter.setPen(QPen(toneColor(Tone::quaternary), 0.75));
    painter.setBrush(color_);
    // Example: the 44×22 well gives a 43×21 frame, and the swatch inset 3.5 on each side is 36×14.
    painter.drawRoundedRect(frame.adjusted(3.5, 3.5, -3.5, -3.5), 3, 3);
}

ColorSwapRow::ColorSwapRow(StudioViewModel& vm, const std::string& baseHex, QWidget* parent)
    : QWidget(parent),
      vm_(vm),
      baseHex_(baseHex),
      well_(new ColorWell),
      copy_(makeButton({}, {}, ControlSize::small, ButtonStyle::plain)),
      reset_(makeSymbolButton(QStringLiteral("arrow.uturn.backward"), kResetSide, Tone::secondary,
                              TextStyle::caption2)),
      count_(makeLabel({}, TextStyle::caption2, Tone::secondary, QFont::Normal, true)) {
    const QString upperBase = QString::fromStdString(strings::toUpper(baseHex_));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);
    well_->setAccessibleName(QStringLiteral("Pick replacement color for ") + upperBase);
    row->addWidget(well_);
    copy_->setFont(textFont(TextStyle::caption, QFont::Normal, true));
    copy_->setToolTip(QStringLiteral("Click to copy hex"));
    row->addWidget(copy_);
    row->addStretch(1);
    reset_->setToolTip(QStringLiteral("Reset swatch to ") + upperBase);
    reset_->setAccessibleName(QStringLiteral("Reset swatch to ") + upperBase);
    row->addWidget(reset_);
    row->addWidget(count_);

    connect(well_, &QPushButton::clicked, this, &ColorSwapRow::openPanel);
    connect(copy_, &QPushButton::clicked, this, [this] { copyHexToClipboard(vm_, effectiveHex_); });
    connect(reset_, &QToolButton::clicked, this, [this] {
        // Reset asks the view model to map the base colour to itself.
        vm_.setColorOverride(baseHex_, baseHex_);
        emit acted();
    });
}

ColorSwapRow::~ColorSwapRow() {
    // The dialog is parented to the window, not to this row, so it is deleted here; the QPointer
    // is already null if the dialog has closed and deleted itself.
    if (panel_)
        panel_->deleteLater();
}

void ColorSwapRow::present(const ColorEntry& baseEntry, const CandidateSessionState& state) {
    const auto replaced = state.colorOverrides.find(baseHex_);
    const bool isReplaced = replaced != state.colorOverrides.end();
    // Example: an override of "#ff0000" shows "#FF0000"; with no override the base hex itself is
    // shown in upper case.
    effectiveHex_ = strings::toUpper(isReplaced ? replaced->second : baseHex_);
    const QString effective = QString::fromStdString(effectiveHex_);
    // A hex text that cannot be parsed shows the accent colour in the well.
    well_->setShownColor(colorFromHexText(effectiveHex_).value_or(toneColor(Tone::accent)));
    well_->setAccessibleDescription(effective);
    copy_->setText(effective);
    copy_->setAccessibleName(QStringLiteral("Copy hex color ") + effective);
    reset_->setVisible(isReplaced);
    const QString count = QString::number(baseEntry.count);
    // The count is shown after a multiplication sign, for example ×12.
    count_->setText(QStringLiteral("\u00d7") + count);
    setAccessibleName(QStringLiteral("Color ") + effective + QStringLiteral(", used ") + count +
                      QStringLiteral(" times"));
}

void ColorSwapRow::openPanel() {
    // The dialog is created once and reused. Closing it deletes it, the QPointer becomes null, and
    // the next click creates a new one starting from the colour currently shown.
    if (!panel_) {
        // A panel of its own window, left open while the user tries colours: every colour it
        // reports is applied, as a system colour panel does; it has no alpha and no OK button.
        panel_ = new QColorDialog(window());
        panel_->setAttribute(Qt::WA_DeleteOnClose);
        panel_->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
        panel_->setWindowTitle(well_->accessibleName());
        panel_->setModal(false);
        // The starting colour is set before the signal is connected, so opening the dialog does
        // not write an override.
        panel_->setCurrentColor(well_->shownColor());
        connect(panel_, &QColorDialog::currentColorChanged, this, &ColorSwapRow::colorPicked);
    }
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
}

void ColorSwapRow::colorPicked(const QColor& color) {
    const std::optional<std::string> hex = hexTextOf(color);
    // A colour that hexTextOf cannot express is ignored, and no override is written.
    if (!hex)
        return;
    vm_.setColorOverride(baseHex_, *hex);
    emit acted();
}

}  // namespace qv::app::inspector
