/*
 * Paints a widget's background as one of three rounded fills, chosen at construction, and lays its
 * content out in a vertical column with 8-pixel margins and caller-chosen spacing.
 */
#include "app/views/inspector/rounded_box.h"

#include <QVBoxLayout>

#include "app/views/accessibility_theme.h"
#include "app/views/inspector/inspector_style.h"

namespace qv::app::inspector {
namespace {

// The swatches' wash: the quaternary tone, barely there.
constexpr float kWashOpacity = 0.35f;

}  // namespace

RoundedBox::RoundedBox(Fill fill, int spacing, QWidget* parent)
    : QWidget(parent), fill_(fill), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(8, 8, 8, 8);
    column_->setSpacing(spacing);
}

void RoundedBox::paintEvent(QPaintEvent*) {
    QColor colour;
    switch (fill_) {
        case Fill::control: colour = controlBackgroundColor(); break;
        case Fill::wash:
            colour = toneColor(Tone::quaternary);
            // The wash is the quaternary tone at alpha 0.35, so the background shows through it.
            colour.setAlphaF(kWashOpacity);
            break;
        case Fill::warning: colour = WCAGStatusColors::warningFill(); break;
    }
    paintRoundedFill(this, colour);
}

}  // namespace qv::app::inspector
