#pragma once
// A segmented picker: exclusive segments side by side on one track, one of them (or none, for a
// value the picker does not offer) chosen. Each segment is a button of its own, so Tab reaches
// every segment and Space or Enter chooses it.

#include <optional>
#include <vector>

#include <QString>
#include <QToolButton>
#include <QWidget>

#include "app/views/inspector/inspector_style.h"

class QButtonGroup;

namespace qv::app::inspector {

class SegmentedControl : public QWidget {
    Q_OBJECT

  public:
    struct Segment {
        QString label;
        QString value;
        // A symbol of the icon table drawn before the label; none when empty.
        QString symbol = {};
    };

    SegmentedControl(const QString& accessibleName, std::vector<Segment> segments,
                     ControlSize size = ControlSize::small, QWidget* parent = nullptr);

    // None, or a value no segment has, leaves every segment unchosen.
    void setCurrentValue(const std::optional<QString>& value);
    std::optional<QString> currentValue() const;
    QAbstractButton* segmentButton(const QString& value) const;

  signals:
    // The user chose the segment (also when it was chosen already).
    void chosen(const QString& value);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<Segment> segments_;
    std::vector<QToolButton*> buttons_;
    QButtonGroup* group_;
};

}  // namespace qv::app::inspector
