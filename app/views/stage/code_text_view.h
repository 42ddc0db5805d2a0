#pragma once
// Generated code, read-only, in a scrolling monospaced text view with its colouring, optional
// line wrapping, a font size and an incremental find bar. It remembers what it last applied: the
// text is coloured again only when the text, the format, the font size or the appearance
// changed, and it scrolls to the top only for a new text or format, so the reader keeps their
// place when only the font or the appearance changes.

#include <optional>

#include <QString>
#include <QWidget>

#include "app/model/interface_enums.h"

class QPlainTextEdit;

namespace qv::app {

class CodeFindBar;

struct CodeTextInputs {
    QString text;
    CodeExportFormat format = CodeExportFormat::svg;
    bool wrapLines = false;
    double fontSize = 12;
    int findTrigger = 0;
};

class CodeTextView : public QWidget {
    Q_OBJECT

  public:
    explicit CodeTextView(QWidget* parent = nullptr);

    void update(const CodeTextInputs& inputs);

    QPlainTextEdit* textView() const { return text_; }
    CodeFindBar* findBar() const { return findBar_; }
    // How often the text was coloured anew (a test reads it).
    int colouringCount() const { return colourings_; }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void configureWrapping(bool wrapLines);
    void showHighlighted(const QString& text, CodeExportFormat format, double fontSize, bool dark);
    void scrollToTopLeft();
    bool isDark() const;

    QPlainTextEdit* text_;
    CodeFindBar* findBar_;
    // What was last applied.
    std::optional<QString> lastText_;
    std::optional<CodeExportFormat> lastFormat_;
    double lastFontSize_ = 0;
    std::optional<bool> lastAppearanceDark_;
    std::optional<bool> lastWrapLines_;
    int lastFindTrigger_ = 0;
    CodeTextInputs inputs_;
    int colourings_ = 0;
};

}  // namespace qv::app
