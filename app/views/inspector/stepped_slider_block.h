#pragma once
// A stepped value with its title and reading above a slider ("Simplify Tolerance  1.4 px"): the
// slider's integer positions stand for steps of the value, and only the user's moves are reported.

#include <QWidget>

#include "app/views/inspector/inspector_style.h"

class QLabel;
class QSlider;

namespace qv::app::inspector {

class SteppedSliderBlock : public QWidget {
    Q_OBJECT

  public:
    // `lastPosition` + 1 positions of `step` each, from 0. The help text covers the whole block.
    SteppedSliderBlock(const QString& title, TextStyle titleStyle, TextStyle readingStyle, double step,
                       int lastPosition, const QString& help, int spacing, QWidget* parent = nullptr);

    // Shows the value: the reading, the slider at the nearest step, the accessible value.
    void showValue(double value, const QString& reading, const QString& accessibleValue);
    QSlider* slider() const { return slider_; }

  signals:
    // The user moved the slider to this value.
    void moved(double value);

  private:
    double step_;
    int lastPosition_;
    QLabel* reading_;
    QSlider* slider_;
};

}  // namespace qv::app::inspector
