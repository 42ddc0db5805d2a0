/*
 * Makes an inspector push button size itself to its title, symbol and control size.
 */
#include "app/views/inspector/inspector_button.h"

namespace qv::app::inspector {
namespace {

// Padding per control size; 18 also covers a value outside the enum.
int horizontalPadding(ControlSize size) {
    switch (size) {
        case ControlSize::mini: return 12;
        case ControlSize::small: return 18;
        case ControlSize::regular: return 24;
    }
    return 18;
}

}  // namespace

InspectorButton::InspectorButton(ControlSize size, QWidget* parent) : QPushButton(parent), size_(size) {
    setControlSize(this, size);
    setAutoDefault(false);
}

QSize InspectorButton::sizeHint() const {
    // The title as drawn: a doubled ampersand shows one.
    const QString shown = QString(text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
    // Example: a 40-pixel title at small size gives 58, plus the icon width and 4 when a title
    // shares the row with an icon.
    int width = fontMetrics().horizontalAdvance(shown) + horizontalPadding(size_);
    if (!icon().isNull())
        width += iconSize().width() + (shown.isEmpty() ? 0 : 4);
    // Keeps the current height; only the width is computed.
    return {width, height()};
}

}  // namespace qv::app::inspector
