/*
 * Builds the inspector's look from the application palette and font at call time: fonts scaled per
 * text style, tone colours blended from the text and window colours, and labels, dividers, push
 * buttons and symbol buttons made to match. setTone stores each widget's tone in a dynamic
 * property, so reapplyTones can walk a widget tree after a palette change and recolour only the
 * widgets that were toned. tintedIcon keeps one process-wide cache keyed on symbol, colour, size
 * and device pixel ratio, so repeated redraws reuse drawn pixmaps. retireWidget and clearLayout
 * detach widgets at once but delete them later, so a widget emitting the signal being handled
 * survives until control returns to the event loop.
 */
#include "app/views/inspector/inspector_style.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QToolButton>

#include "app/views/accessibility_theme.h"
#include "app/views/inspector/inspector_button.h"
#include "app/views/studio_icons.h"

namespace qv::app::inspector {
namespace {

// The dynamic property under which setTone stores the tone as an int; its presence on a widget is
// what reapplyTones looks for.
constexpr const char* kToneProperty = "qvInspectorTone";

// Linear mix per channel with the alpha dropped: amount 1 gives over and 0 gives under. For
// example, white text over a black window at 0.62 gives grey with 0.62 on each channel.
QColor blended(const QColor& over, const QColor& under, double amount) {
    return QColor::fromRgbF(float(over.redF() * amount + under.redF() * (1 - amount)),
                            float(over.greenF() * amount + under.greenF() * (1 - amount)),
                            float(over.blueF() * amount + under.blueF() * (1 - amount)));
}

// How much smaller than the application's text each style is: the inspector is a dense column.
double styleScale(TextStyle style) {
    switch (style) {
        case TextStyle::subheadline: return 1.0;
        case TextStyle::caption: return 0.92;
        case TextStyle::caption2: return 0.85;
    }
    // Reached only for a value outside the enum, such as one cast from an int.
    return 1.0;
}

// These are fixed pixel heights that do not scale with the font; setControlSize pins a control to
// one of them.
int controlHeight(ControlSize size) {
    switch (size) {
        case ControlSize::mini: return 20;
        case ControlSize::small: return 24;
        case ControlSize::regular: return 28;
    }
    return 28;
}

}  // namespace

QFont textFont(TextStyle style, QFont::Weight weight, bool monospaced) {
    // The monospaced font takes only its family from the system fixed font; its size is set from
    // the application font below.
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QApplication::font();
    const QFont base = QApplication::font();
    // A pixel-sized font reports no point size, so 10 points is assumed then. The result is never
    // below 7 points: a 13-point application font gives caption 11.96 and caption2 11.05.
    const double points = base.pointSizeF() > 0 ? base.pointSizeF() : 10.0;
    font.setPointSizeF(std::max(7.0, points * styleScale(style)));
    font.setWeight(weight);
    return font;
}

// The palette is read anew on each call, so callers always get the current appearance; the
// fallback after the switch returns the text colour.
QColor toneColor(Tone tone) {
    const QPalette palette = QApplication::palette();
    const QColor text = palette.color(QPalette::WindowText);
    const QColor window = palette.color(QPalette::Window);
    switch (tone) {
        case Tone::primary: return text;
        case Tone::secondary: return blended(text, window, 0.62);
        case Tone::tertiary: return blended(text, window, 0.40);
        case Tone::quaternary: return blended(text, window, 0.22);
        case Tone::accent: return palette.color(QPalette::Highlight);
        case Tone::onAccent: return palette.color(QPalette::HighlightedText);
        case Tone::warning: return WCAGStatusColors::warningText();
        case Tone::success: return WCAGStatusColors::successText();
        case Tone::error: return WCAGStatusColors::errorText();
    }
    return text;
}

QColor controlBackgroundColor() { return QApplication::palette().color(QPalette::Base); }

void setTone(QWidget* widget, Tone tone) {
    const QVariant remembered = widget->property(kToneProperty);
    const QColor colour = toneColor(tone);
    // This skips work when the same tone is remembered and the widget already shows its current
    // colour. After a palette change the colour differs, so reapplyTones gets past the check.
    if (remembered.isValid() && remembered.toInt() == int(tone) &&
        widget->palette().color(QPalette::WindowText) == colour)
        return;
    widget->setProperty(kToneProperty, int(tone));
    QPalette palette = widget->palette();
    // All three text roles get the colour, so labels, buttons and text-entry widgets alike draw in
    // it.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(role, colour);
    widget->setPalette(palette);
}

void reapplyTones(QWidget* root) {
    // findChildren searches recursively, so nested descendants are included; the root is prepended
    // so that a toned root is redrawn too.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        const QVariant remembered = widget->property(kToneProperty);
        if (remembered.isValid())
            setTone(widget, Tone(remembered.toInt()));
    }
}

QLabel* makeLabel(const QString& text, TextStyle style, Tone tone, QFont::Weight weight, bool monospaced) {
    auto* label = new QLabel(text);
    label->setFont(textFont(style, weight, monospaced));
    // Plain text makes strings that look like markup, such as layer ids, show literally.
    label->setTextFormat(Qt::PlainText);
    setTone(label, tone);
    return label;
}

QLabel* makeSectionTitle(const QString& text) {
    return makeLabel(text, TextStyle::caption, Tone::secondary, QFont::DemiBold);
}

QFrame* makeDivider() {
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    divider->setForegroundRole(QPalette::Mid);
    return divider;
}

void setControlSize(QWidget* control, ControlSize size) {
    // Height and font are set together: regular uses subheadline text, while mini and small use
    // caption text.
    control->setFixedHeight(controlHeight(size));
    control->setFont(textFont(size == ControlSize::regular ? TextStyle::subheadline : TextStyle::caption));
}

void setButtonStyle(QPushButton* button, ButtonStyle style) {
    button->setFlat(style == ButtonStyle::plain);
    const bool prominent = style == ButtonStyle::prominent;
    const QPalette application = QApplication::palette();
    const QColor face = prominent ? toneColor(Tone::accent) : application.color(QPalette::Button);
    const QColor text = prominent ? toneColor(Tone::onAccent) : application.color(QPalette::ButtonText);
    QPalette palette = button->palette();
    // When the face and text colours are unchanged it returns early, so a refresh that runs on
    // every change sets no palette.
    if (palette.color(QPalette::Active, QPalette::Button) == face &&
        palette.color(QPalette::Active, QPalette::ButtonText) == text)
        return;
    // The accent marks a button that can be pressed: a disabled one keeps the desktop's dimmed
    // look, or it would read as the one to press.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Button, face);
        palette.setColor(group, QPalette::ButtonText, text);
    }
    palette.setColor(QPalette::Disabled, QPalette::Button, application.color(QPalette::Disabled, QPalette::Button));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText,
                     application.color(QPalette::Disabled, QPalette::ButtonText));
    button->setPalette(palette);
}

QString buttonTitle(const QString& title) {
    QString shown = title;
    // For example, "Fill & Stroke" becomes "Fill && Stroke", which the button displays with a
    // single ampersand and no shortcut.
    return shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QPushButton* makeButton(const QString& title, const QString& symbol, ControlSize size, ButtonStyle style) {
    auto* button = new InspectorButton(size);
    button->setText(buttonTitle(title));
    // The accessible name takes the raw title, so assistive tools get the title without the
    // doubled ampersand.
    button->setAccessibleName(title);
    setButtonStyle(button, style);
    if (!symbol.isEmpty()) {
        // The icon side is 16 pixels for regular buttons and 13 for mini and small ones.
        const int side = size == ControlSize::regular ? 16 : 13;
        button->setIcon(studioIcon(symbol));
        button->setIconSize(QSize(side, side));
    }
    return button;
}

QToolButton* makeSymbolButton(const QString& symbol, int side, Tone tone, TextStyle iconSize) {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setFixedSize(side, side);
    // The icon's pixel size follows the text style's line height, independent of the button's
    // side.
    const int pixels = symbolPixelSize(iconSize);
    button->setIconSize(QSize(pixels, pixels));
    // The tint is fixed at creation; a caller that changes tone sets a new tintedIcon itself, as
    // LayerRow::present does.
    button->setIcon(tintedIcon(symbol, toneColor(tone), pixels));
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

void retireWidget(QWidget* widget) {
    if (widget == nullptr)
        return;
    // Hiding and unparenting take the widget off screen and out of its layout now; deleteLater
    // defers destruction to the event loop.
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

void clearLayout(QLayout* layout) {
    // takeAt(0) until null empties the layout from the front. Items without a widget, such as
    // spacers, are only deleted here, since retireWidget ignores null.
    while (QLayoutItem* item = layout->takeAt(0)) {
        retireWidget(item->widget());
        delete item;
    }
}

void paintRoundedFill(QWidget* widget, const QColor& color) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(widget->rect()), 6, 6);
}

int symbolPixelSize(TextStyle style) {
    // This is two pixels less than the font's line height, but never under 10.
    return std::max(10, QFontMetrics(textFont(style)).height() - 2);
}

QIcon tintedIcon(const QString& symbol, const QColor& color, int size) {
    // Views tint their symbols each time they show the state: draw each tint once.
    static QHash<QString, QIcon> drawnTints;
    // Without a QApplication the ratio is taken as 1. Putting the ratio in the key keeps pixmaps
    // drawn for different screen densities apart.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // Example key: "eye|#ff000000|14|2", which is the symbol, the colour as #AARRGGBB, the pixel
    // size and the ratio.
    const QString key = symbol + QLatin1Char('|') + color.name(QColor::HexArgb) + QLatin1Char('|') +
                        QString::number(size) + QLatin1Char('|') + QString::number(ratio);
    if (const auto found = drawnTints.constFind(key); found != drawnTints.constEnd())
        return *found;
    QPixmap drawn = studioIcon(symbol).pixmap(QSize(size, size), ratio);
    // A symbol that yields no pixmap returns an empty icon and is not cached, so the next call
    // tries to draw it again.
    if (drawn.isNull())
        return {};
    QPainter painter(&drawn);
    // SourceIn keeps each pixel's alpha and replaces its colour with the fill, so the symbol's
    // shape stays and only its colour changes.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(drawn.rect(), color);
    painter.end();
    const QIcon icon(drawn);
    drawnTints.insert(key, icon);
    return icon;
}

}  // namespace qv::app::inspector
