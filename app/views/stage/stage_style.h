#pragma once
// The stage's look in one place: the text styles (caption to title), the hierarchical text
// colours, the accent, and the four button looks at their control sizes, so that every card, bar
// and banner of the stage draws with the same vocabulary.

#include <QColor>
#include <QFont>
#include <QString>

class QAbstractButton;
class QFrame;
class QLabel;
class QPainter;
class QRectF;
class QToolButton;
class QWidget;

namespace qv::app {

enum class TextStyle { caption2, caption, subheadline, headline, title3 };

// The desktop's interface font at the style's size; `monospaced` takes the fixed-pitch family
// for figures that must not jitter as they change.
QFont stageFont(TextStyle style, QFont::Weight weight = QFont::Normal, bool monospaced = false);

// Colours of the current appearance, read from the application palette each time.
QColor accentColor();
QColor primaryTextColor();
QColor secondaryTextColor();
QColor tertiaryTextColor();
QColor quaternaryTextColor();
QColor controlBackgroundColor();
QColor textBackgroundColor();
// The translucent bar and card material, painted as a semi-transparent window fill.
QColor materialFillColor();
QColor withAlpha(QColor colour, double alpha);
// The colour as a style sheet writes it: "rgba(r, g, b, a)".
QString styleSheetColour(const QColor& colour);

enum class ButtonLook { prominent, bordered, borderless, plain };
enum class ControlSize { mini, small, regular, large };

// Gives a push or tool button its look; the look is kept in the button's "stageLook" property.
void styleButton(QAbstractButton* button, ButtonLook look, ControlSize size);

// A borderless button showing only a symbol, centred in a 24-point square that takes the click;
// `name` is its tooltip and accessible name (empty `tooltip`: none).
QToolButton* makeSymbolButton(const QString& symbol, const QString& name, const QColor& colour, int symbolSize,
                              QWidget* parent, bool tooltip = true);

// A filled capsule, with the focus ring when the control has the keyboard focus.
void paintCapsule(QPainter& painter, const QRectF& area, const QColor& fill, bool focused);

// A label in a text style and colour; `text` is shown verbatim (never as markup).
QLabel* makeStageLabel(const QString& text, TextStyle style, QFont::Weight weight, const QColor& colour,
                       QWidget* parent);
void setLabelColour(QLabel* label, const QColor& colour);

// A hairline separator `length` points long.
QFrame* makeSeparator(Qt::Orientation orientation, int length, QWidget* parent);

}  // namespace qv::app
