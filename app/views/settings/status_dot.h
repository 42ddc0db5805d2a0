#pragma once
// A filled 7-point circle of one colour: the runtime's state, the watched folder's liveness.

#include <QColor>
#include <QWidget>

namespace qv::app::settings {

class StatusDot : public QWidget {
    Q_OBJECT

  public:
    explicit StatusDot(QWidget* parent = nullptr);

    void setColour(const QColor& colour);
    const QColor& colour() const { return colour_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor colour_;
};

}  // namespace qv::app::settings
