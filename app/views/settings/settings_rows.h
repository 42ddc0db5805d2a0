#pragma once
// The rows the settings panes are made of: a text at the leading end and a switch at the
// trailing end after a flexible space; and a title over a caption.

#include <QString>

#include "app/views/inspector/inspector_style.h"

class QLabel;
class QWidget;

namespace qv::app::inspector {
class SwitchToggle;
}

namespace qv::app::settings {

// The row holds `toggle`; its text is `text` in `style`.
QWidget* makeSwitchRow(const QString& text, inspector::TextStyle style, inspector::SwitchToggle* toggle);

// A title (subheadline, semibold) over a caption line (caption, secondary), spacing 2; the
// caption label is given back for texts that change.
QWidget* makeTitledCaption(const QString& title, const QString& caption, QLabel** captionLabel = nullptr,
                           QFont::Weight titleWeight = QFont::DemiBold);

}  // namespace qv::app::settings
