/*
 * Holds the shared look of the stage: text sizes, palette-derived colours, button style sheets and
 * a few widget factories. Every colour is read from the application palette at the moment of the
 * call, so anything built or styled later follows the current appearance. Anything built earlier
 * keeps the colours it was given. styleButton combines a per-size metrics table with a per-look
 * style sheet and records the look in a property. The label, separator and capsule helpers use the
 * same colours and fonts so that cards, bars and banners match.
 */
#include "app/views/stage/stage_style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QToolButton>

#include "app/views/studio_icons.h"

namespace qv::app {
namespace {

// Pixel sizes of the text styles: the desktop studio's caption is 11, its body 13.
int pixelSize(TextStyle style) {
    // Values outside the enum fall back to 12, the subheadline size.
    switch (style) {
        case TextStyle::caption2: return 10;
        case TextStyle::caption: return 11;
        case TextStyle::subheadline: return 12;
        case TextStyle::headline: return 13;
        case TextStyle::title3: return 16;
    }
    return 12;
}

QPalette palette() {
    return QApplication::palette();
}

// One control size in pixels: font size, vertical and horizontal padding, total minimum height,
// and corner radius.
struct SizeMetrics {
    int fontPixels;
    int verticalPadding;
    int horizontalPadding;
    int minimumHeight;
    int radius;
};

// An unlisted size gets the regular metrics.
SizeMetrics metricsOf(ControlSize size) {
    switch (size) {
        case ControlSize::mini: return {10, 1, 6, 16, 4};
        case ControlSize::small: return {11, 2, 8, 20, 5};
        case ControlSize::regular: return {12, 3, 12, 24, 6};
        case ControlSize::large: return {13, 5, 16, 30, 7};
    }
    return {12, 3, 12, 24, 6};
}

QString styleSheetFor(ButtonLook look, const SizeMetrics& m) {
    const QColor accent = accentColor();
    const QColor focusRing = withAlpha(accent, 0.55);
    // The style sheet's minimum height removes both paddings and the two 1-pixel borders, so the
    // parts add back up to minimumHeight. Regular: 24 − 2×3 − 2 = 16, and 16 + 6 + 2 = 24.
    const QString shape = QStringLiteral("border-radius: %1px; padding: %2px %3px; min-height: %4px; font-size: %5px;")
                              .arg(m.radius)
                              .arg(m.verticalPadding)
                              .arg(m.horizontalPadding)
                              .arg(m.minimumHeight - 2 * m.verticalPadding - 2)
                              .arg(m.fontPixels);
    switch (look) {
        // Accent fill with white text and a border 18% darker. Pressed uses that border colour as
        // its fill, and disabled uses the accent at 40% for both fill and border.
        case ButtonLook::prominent:
            return QStringLiteral(
                       "QAbstractButton { %1 background: %2; color: white; border: 1px solid %3; }"
                       "QAbstractButton:hover { background: %4; }"
                       "QAbstractButton:pressed { background: %3; }"
                       "QAbstractButton:disabled { background: %5; border-color: %5; }"
                       "QAbstractButton:focus { border: 2px solid %6; }")
                .arg(shape, styleSheetColour(accent), styleSheetColour(accent.darker(118)),
                     styleSheetColour(accent.lighter(108)), styleSheetColour(withAlpha(accent, 0.4)),
                     styleSheetColour(focusRing));
        // Control background fill, a faint 20% text-colour border, and hover and press shades 4%
        // and 12% darker.
        case ButtonLook::bordered:
            return QStringLiteral(
                       "QAbstractButton { %1 background: %2; color: %3; border: 1px solid %4; }"
                       "QAbstractButton:hover { background: %5; }"
                       "QAbstractButton:pressed { background: %6; }"
                       "QAbstractButton:disabled { color: %7; }"
                       "QAbstractButton:focus { border: 2px solid %8; }")
                .arg(shape, styleSheetColour(controlBackgroundColor()), styleSheetColour(primaryTextColor()),
                     styleSheetColour(quaternaryTextColor()), styleSheetColour(controlBackgroundColor().darker(104)),
                     styleSheetColour(controlBackgroundColor().darker(112)), styleSheetColour(tertiaryTextColor()),
                     styleSheetColour(focusRing));
        // The transparent 1-pixel border gives this look the same box size as the bordered look.
        case ButtonLook::borderless:
            return QStringLiteral(
                       "QAbstractButton { %1 background: transparent; color: %2; border: 1px solid transparent; }"
                       "QAbstractButton:hover { background: %3; }"
                       "QAbstractButton:disabled { color: %4; }"
                       "QAbstractButton:focus { border: 2px solid %5; }")
                .arg(shape, styleSheetColour(primaryTextColor()), styleSheetColour(withAlpha(primaryTextColor(), 0.06)),
                     styleSheetColour(tertiaryTextColor()), styleSheetColour(focusRing));
        // The plain look ignores the size metrics: no padding and no shape, only a focus ring with
        // a 6-pixel radius.
        case ButtonLook::plain:
            return QStringLiteral(
                       "QAbstractButton { background: transparent; border: 1px solid transparent; padding: 0px; }"
                       "QAbstractButton:focus { border: 2px solid %1; border-radius: 6px; }")
                .arg(styleSheetColour(focusRing));
    }
    // Reached only for a value outside the enum; the button then gets an empty style sheet.
    return {};
}

}  // namespace

// The alpha is written as a fraction with three decimals; opaque red becomes "rgba(255, 0, 0,
// 1.000)".
QString styleSheetColour(const QColor& colour) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(QString::number(colour.alphaF(), 'f', 3));
}

QFont stageFont(TextStyle style, QFont::Weight weight, bool monospaced) {
    // Only the family and other base attributes come from the base font; the pixel size and weight
    // set next replace its own.
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QApplication::font();
    font.setPixelSize(pixelSize(style));
    font.setWeight(weight);
    return font;
}

QColor accentColor() {
    return palette().color(QPalette::Highlight);
}

QColor primaryTextColor() {
    return palette().color(QPalette::WindowText);
}

// The secondary, tertiary and quaternary colours are the primary text colour at 62%, 38% and 20%
// opacity, so they blend with whatever lies behind them.
QColor secondaryTextColor() {
    return withAlpha(primaryTextColor(), 0.62);
}

QColor tertiaryTextColor() {
    return withAlpha(primaryTextColor(), 0.38);
}

QColor quaternaryTextColor() {
    return withAlpha(primaryTextColor(), 0.2);
}

QColor controlBackgroundColor() {
    return palette().color(QPalette::Button);
}

QColor textBackgroundColor() {
    return palette().color(QPalette::Base);
}

// The material is the window colour at 90% opacity.
QColor materialFillColor() {
    return withAlpha(palette().color(QPalette::Window), 0.9);
}

// The colour is taken by value, so the caller's colour is left unchanged.
QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

void styleButton(QAbstractButton* button, ButtonLook look, ControlSize size) {
    const SizeMetrics metrics = metricsOf(size);
    button->setProperty("stageLook", static_cast<int>(look));
    button->setStyleSheet(styleSheetFor(look, metrics));
    // The icon is 3 pixels larger than the look's font: 14 at small, 15 at regular.
    const int icon = metrics.fontPixels + 3;
    button->setIconSize(QSize(icon, icon));
    // StrongFocus lets the button take focus both by Tab and by click, so the focus ring in the
    // style sheet can show.
    button->setFocusPolicy(Qt::StrongFocus);
}

QToolButton* makeSymbolButton(const QString& symbol, const QString& name, const QColor& colour, int symbolSize,
                              QWidget* parent, bool tooltip) {
    // The click target is always 24×24 whatever symbolSize is, so small symbols still keep a
    // full-size target.
    constexpr int kClickTarget = 24;
    auto* button = new QToolButton(parent);
    button->setIcon(tintedStudioIcon(symbol, colour));
    button->setIconSize(QSize(symbolSize, symbolSize));
    button->setFixedSize(kClickTarget, kClickTarget);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    if (tooltip)
        button->setToolTip(name);
    button->setAccessibleName(name);
    return button;
}

void paintCapsule(QPainter& painter, const QRectF& area, const QColor& fill, bool focused) {
    QPainterPath capsule;
    // The shape is inset by half a point on each side, and a radius of half its height gives round
    // ends.
    const QRectF shape = area.adjusted(0.5, 0.5, -0.5, -0.5);
    capsule.addRoundedRect(shape, shape.height() / 2, shape.height() / 2);
    painter.fillPath(capsule, fill);
    // The 2-point ring is drawn centred on the capsule's outline in the accent at 70%, on top of
    // the fill.
    if (focused) {
        painter.setPen(QPen(withAlpha(accentColor(), 0.7), 2));
        painter.drawPath(capsule);
    }
}

QLabel* makeStageLabel(const QString& text, TextStyle style, QFont::Weight weight, const QColor& colour,
                       QWidget* parent) {
    auto* label = new QLabel(parent);
    // Plain text is set before the text itself, so the text is never read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(stageFont(style, weight));
    setLabelColour(label, colour);
    return label;
}

// Only the label's WindowText role changes; its other palette roles stay as they were.
void setLabelColour(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

QFrame* makeSeparator(Qt::Orientation orientation, int length, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::NoFrame);
    // Auto-fill paints the frame with its palette's Window role, which is set to the quaternary
    // text colour, so the line is a filled 1-point strip rather than a frame.
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, quaternaryTextColor());
    line->setPalette(p);
    // A horizontal line ignores `length`: only its height is fixed, and the layout decides its
    // width.
    if (orientation == Qt::Vertical)
        line->setFixedSize(1, length);
    else
        line->setFixedHeight(1);
    return line;
}

}  // namespace qv::app
