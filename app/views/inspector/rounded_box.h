#pragma once
// A box on a rounded fill (corner radius 6): the control background behind cards and forms, a
// faint wash behind matched swatches, the warning fill behind warnings and issues. Its layout is
// padded 8 on all sides.

#include <QWidget>

class QVBoxLayout;

namespace qv::app::inspector {

class RoundedBox : public QWidget {
    Q_OBJECT

  public:
    enum class Fill { control, wash, warning };

    explicit RoundedBox(Fill fill, int spacing = 4, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return column_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Fill fill_;
    QVBoxLayout* column_;
};

}  // namespace qv::app::inspector
