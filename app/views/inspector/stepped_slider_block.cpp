/*
 * Shows a stepped value as a titled slider with a reading. The slider runs over integer positions
 * 0 to lastPosition, which stepValue and stepPosition convert to and from the value using step_.
 * The owner pushes values in with showValue, which sets the reading and the slider with signals
 * blocked. As a result, moved is emitted only when the user moves the slider.
 */
#include "app/views/inspector/stepped_slider_block.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include "app/views/inspector/cut_tab_rules.h"

namespace qv::app::inspector {

SteppedSliderBlock::SteppedSliderBlock(const QString& title, TextStyle titleStyle, TextStyle readingStyle,
                                       double step, int lastPosition, const QString& help, int spacing,
                                       QWidget* parent)
    : QWidget(parent),
      step_(step),
      lastPosition_(lastPosition),
      reading_(makeLabel({}, readingStyle, Tone::secondary, QFont::Normal, true)),
      slider_(new QSlider(Qt::Horizontal)) {
    setToolTip(help);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    auto* header = new QHBoxLayout;
    header->addWidget(makeLabel(title, titleStyle));
    header->addStretch(1);
    header->addWidget(reading_);
    column->addLayout(header);
    // Single and page steps of 1 make every key press or track click move exactly one step of the
    // value.
    slider_->setRange(0, lastPosition);
    slider_->setSingleStep(1);
    slider_->setPageStep(1);
    slider_->setAccessibleName(title);
    column->addWidget(slider_);
    connect(slider_, &QSlider::valueChanged, this, [this](int position) { emit moved(stepValue(position, step_)); });
}

void SteppedSliderBlock::showValue(double value, const QString& reading, const QString& accessibleValue) {
    reading_->setText(reading);
    slider_->setAccessibleDescription(accessibleValue);
    // The blocker keeps the position set here from emitting moved, so redrawing the state does not
    // write it back.
    const QSignalBlocker quiet(slider_);
    slider_->setValue(stepPosition(value, step_, lastPosition_));
}

}  // namespace qv::app::inspector
