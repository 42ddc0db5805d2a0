#pragma once
// The inspector's option row: a label, flexible space and a control whose own label is hidden;
// the help text belongs to the whole row, so pointing anywhere on it shows the tip.

#include <QString>
#include <QWidget>

#include "app/views/inspector/inspector_style.h"

class QLabel;
class QHBoxLayout;

namespace qv::app::inspector {

class OptionRow : public QWidget {
    Q_OBJECT

  public:
    OptionRow(const QString& label, QWidget* control, const QString& help = {},
              TextStyle labelStyle = TextStyle::subheadline, int spacing = -1, QWidget* parent = nullptr);

    QLabel* label() const { return label_; }
    QHBoxLayout* row() const { return row_; }

  private:
    QLabel* label_;
    QHBoxLayout* row_;
};

}  // namespace qv::app::inspector
