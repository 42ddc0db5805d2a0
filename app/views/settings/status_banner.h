#pragma once
// A warning row of the settings panes: the warning symbol, the message wrapped onto as many lines
// as it needs, room for a button of the caller's, and a dismiss button (a 24-point square around
// "xmark") on the warning fill. The Models pane's banner has a faint warning border; the watch
// folder's error row has none and sits tighter.

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace qv::app::settings {

class StatusBanner : public QWidget {
    Q_OBJECT

  public:
    enum class Look { modelError, watchError };

    explicit StatusBanner(Look look, QWidget* parent = nullptr);

    QLabel* text() const { return text_; }
    // The row: symbol, text, stretch, then the dismiss button last.
    QHBoxLayout* row() const { return row_; }
    QToolButton* dismissButton() const { return dismiss_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Look look_;
    QHBoxLayout* row_;
    QLabel* text_;
    QToolButton* dismiss_;
};

}  // namespace qv::app::settings
