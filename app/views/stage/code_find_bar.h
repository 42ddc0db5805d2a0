#pragma once
// The code view's incremental find bar: every keystroke selects the next match from where the
// search stands, Return and Shift+Return step forwards and backwards (wrapping at the ends), and
// Escape closes the bar and hands the focus back to the text.

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace qv::app {

class CodeFindBar : public QWidget {
    Q_OBJECT

  public:
    CodeFindBar(QPlainTextEdit& text, QWidget* parent = nullptr);

    // Shows the bar with its field focused and its text selected.
    void open();
    void close();
    QLineEdit* field() const { return field_; }
    // "3 of 12", "No matches" or "" while the field is empty.
    QString matchSummary() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void search(bool backward, bool fromSelectionStart);

    QPlainTextEdit& text_;
    QLineEdit* field_;
    QLabel* count_;
    QToolButton* previous_;
    QToolButton* next_;
    QToolButton* done_;
};

}  // namespace qv::app
