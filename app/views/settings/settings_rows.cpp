/*
 * Builds the two kinds of row the settings panes share. Each function returns a new widget without
 * a parent, whose layout has no margins, so the caller's layout alone decides the spacing around
 * it.
 */
#include "app/views/settings/settings_rows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/views/inspector/switch_toggle.h"

namespace qv::app::settings {

using inspector::TextStyle;
using inspector::Tone;

QWidget* makeSwitchRow(const QString& text, TextStyle style, inspector::SwitchToggle* toggle) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* label = inspector::makeLabel(text, style);
    label->setWordWrap(true);
    // Stretch 1 gives the wrapping label all spare width and pushes the toggle to the trailing
    // edge; long text wraps instead of squeezing the switch.
    layout->addWidget(label, 1);
    layout->addWidget(toggle);
    return row;
}

QWidget* makeTitledCaption(const QString& title, const QString& caption, QLabel** captionLabel,
                           QFont::Weight titleWeight) {
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(inspector::makeLabel(title, TextStyle::subheadline, Tone::primary, titleWeight));
    QLabel* line = inspector::makeLabel(caption, TextStyle::caption, Tone::secondary);
    line->setWordWrap(true);
    column->addWidget(line);
    // Callers that keep no handle pass null, and nothing is written.
    if (captionLabel)
        *captionLabel = line;
    return block;
}

}  // namespace qv::app::settings
