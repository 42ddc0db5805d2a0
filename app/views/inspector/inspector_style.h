#pragma once
// How the inspector draws text and controls: its three text styles, the tones of its text and
// symbols (read from the application's palette and the status colours each time, so a change of
// appearance re-reads them), dividers, section titles, the sizes and styles of its buttons, and
// symbols tinted to a tone.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

class QAbstractButton;
class QFrame;
class QLabel;
class QLayout;
class QPushButton;
class QToolButton;
class QWidget;

namespace qv::app::inspector {

enum class TextStyle { subheadline, caption, caption2 };
enum class Tone { primary, secondary, tertiary, quaternary, accent, onAccent, warning, success, error };
enum class ControlSize { mini, small, regular };
// bordered: the platform's push button; prominent: filled with the accent colour; plain: text
// only, no frame; borderless: a frameless tool button around a symbol.
enum class ButtonStyle { bordered, prominent, plain };

QFont textFont(TextStyle style, QFont::Weight weight = QFont::Normal, bool monospaced = false);

// The tone's colour now; secondary, tertiary and quaternary are the text colour faded into the
// window colour by steps.
QColor toneColor(Tone tone);
QColor controlBackgroundColor();

// Draws the widget's text (labels, buttons, switches) in the tone and remembers it, so that
// reapplyTones() can draw it again after the palette changed.
void setTone(QWidget* widget, Tone tone);
void reapplyTones(QWidget* root);

QLabel* makeLabel(const QString& text, TextStyle style, Tone tone = Tone::primary,
                  QFont::Weight weight = QFont::Normal, bool monospaced = false);
// Caption text at semibold weight in the secondary tone: the title of every section.
QLabel* makeSectionTitle(const QString& text);
QFrame* makeDivider();

// A title as a button shows it: an ampersand is a letter, not the mark of a shortcut.
QString buttonTitle(const QString& title);

// A push button with a title and an optional symbol; its accessible name is the title.
QPushButton* makeButton(const QString& title, const QString& symbol, ControlSize size,
                        ButtonStyle style = ButtonStyle::bordered);
void setButtonStyle(QPushButton* button, ButtonStyle style);
void setControlSize(QWidget* control, ControlSize size);
// A frameless square button around a symbol, the whole square clickable.
QToolButton* makeSymbolButton(const QString& symbol, int side, Tone tone, TextStyle iconSize);

// Removes a widget that may be sending the signal being handled: it goes once the handler is over.
void retireWidget(QWidget* widget);
// Takes every item out of the layout; their widgets are retired.
void clearLayout(QLayout* layout);

// Fills the widget's whole rectangle with a rounded rectangle (corner radius 6) of the colour:
// the background of cards, forms, notices and boxes.
void paintRoundedFill(QWidget* widget, const QColor& color);

// The symbol drawn in one colour at the given pixel size.
QIcon tintedIcon(const QString& symbol, const QColor& color, int size);
int symbolPixelSize(TextStyle style);

}  // namespace qv::app::inspector
