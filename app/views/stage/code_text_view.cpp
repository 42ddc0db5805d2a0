/*
 * Shows generated code in a read-only QPlainTextEdit under a find bar. update stores the inputs
 * and compares them with what it applied last to decide four things: whether to set wrapping,
 * whether to colour the text again, whether to keep or reset the scroll position, and whether to
 * open the find bar. changeEvent replays the stored inputs when the palette changes.
 * showHighlighted rebuilds the whole document from the colour runs.
 */
#include "app/views/stage/code_text_view.h"

#include <QEvent>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include "app/views/accessibility_theme.h"
#include "app/views/stage/code_find_bar.h"
#include "app/views/stage/code_highlighting.h"

namespace qv::app {
namespace {

// Extra pixels between lines, used with LineDistanceHeight.
constexpr int kCodeLineSpacing = 3;
constexpr int kCodeHorizontalInset = 16;
constexpr int kCodeVerticalInset = 14;
// Room under the last line for the floating telemetry bar.
constexpr int kCodeBottomInset = 84;

// The insets around the text are the viewport's margins, which only the view itself may set.
class InsetPlainTextEdit : public QPlainTextEdit {
  public:
    using QPlainTextEdit::QPlainTextEdit;
    using QPlainTextEdit::setViewportMargins;
};

}  // namespace

CodeTextView::CodeTextView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("codeTextView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The subclass pointer is needed for setViewportMargins; the member keeps only the base type.
    auto* text = new InsetPlainTextEdit(this);
    text_ = text;
    text_->setReadOnly(true);
    text_->setUndoRedoEnabled(false);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setAccessibleName(QStringLiteral("Generated code"));
    // The insets stay clear of text; the area around the viewport takes the text background.
    text_->document()->setDocumentMargin(0);
    text->setViewportMargins(kCodeHorizontalInset, kCodeVerticalInset, kCodeHorizontalInset, kCodeBottomInset);
    text_->setBackgroundRole(QPalette::Base);
    text_->setAutoFillBackground(true);
    findBar_ = new CodeFindBar(*text_, this);
    column->addWidget(findBar_);
    column->addWidget(text_, 1);
    // The first update sets wrapping again anyway, as lastWrapLines_ starts empty.
    configureWrapping(false);
}

void CodeTextView::configureWrapping(bool wrapLines) {
    text_->setLineWrapMode(wrapLines ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // Breaks at word boundaries where it can, and anywhere inside a token too long for a line.
    text_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text_->setHorizontalScrollBarPolicy(wrapLines ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

bool CodeTextView::isDark() const {
    const Appearance appearance = appearanceOf(palette(), false);
    return appearance == Appearance::dark || appearance == Appearance::highContrastDark;
}

void CodeTextView::update(const CodeTextInputs& inputs) {
    inputs_ = inputs;
    // Wrapping is set up only on the first call or when it flips.
    if (!lastWrapLines_ || *lastWrapLines_ != inputs.wrapLines) {
        lastWrapLines_ = inputs.wrapLines;
        configureWrapping(inputs.wrapLines);
    }
    const bool dark = isDark();
    // Empty optionals count as changed, so the first update always colours and scrolls to the top.
    const bool textOrFormatChanged = !lastText_ || *lastText_ != inputs.text || !lastFormat_ || *lastFormat_ != inputs.format;
    if (textOrFormatChanged || inputs.fontSize != lastFontSize_ || lastAppearanceDark_ != dark) {
        lastText_ = inputs.text;
        lastFormat_ = inputs.format;
        lastFontSize_ = inputs.fontSize;
        lastAppearanceDark_ = dark;
        // Read before the rebuild, which clears the document and with it the scroll position. They
        // are restored below when only the font or the appearance changed.
        const int keptVertical = text_->verticalScrollBar()->value();
        const int keptHorizontal = text_->horizontalScrollBar()->value();
        showHighlighted(inputs.text, inputs.format, inputs.fontSize, dark);
        if (textOrFormatChanged) {
            scrollToTopLeft();
            // Once more after the new text has been laid out.
            QTimer::singleShot(0, this, [this] { scrollToTopLeft(); });
        } else {
            text_->verticalScrollBar()->setValue(keptVertical);
            text_->horizontalScrollBar()->setValue(keptHorizontal);
        }
    }
    // The counter starts at 0 on both sides, so only a press of Find opens the bar. It opens on
    // the next event loop turn.
    if (inputs.findTrigger != lastFindTrigger_) {
        lastFindTrigger_ = inputs.findTrigger;
        QTimer::singleShot(0, this, [this] {
            if (window() != nullptr)
                text_->setFocus(Qt::ShortcutFocusReason);
            findBar_->open();
        });
    }
}

void CodeTextView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A switch between light and dark colours the text anew.
    if (event->type() == QEvent::PaletteChange && lastText_)
        update(inputs_);
}

void CodeTextView::scrollToTopLeft() {
    text_->verticalScrollBar()->setValue(0);
    text_->horizontalScrollBar()->setValue(0);
}

void CodeTextView::showHighlighted(const QString& text, CodeExportFormat format, double fontSize, bool dark) {
    // The counter goes up by one for each rebuild of the document, whatever caused it.
    ++colourings_;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The point size becomes whole pixels: 12.0 gives 12.
    font.setPixelSize(static_cast<int>(fontSize));
    font.setWeight(QFont::Normal);
    text_->setFont(font);

    QTextCharFormat base;
    base.setFont(font);
    base.setForeground(palette().color(QPalette::Text));
    QTextBlockFormat block;
    block.setLineHeight(kCodeLineSpacing, QTextBlockFormat::LineDistanceHeight);

    QTextDocument* document = text_->document();
    document->clear();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.setBlockFormat(block);
    const std::vector<CodeColourRun> runs = codeColourRuns(text, format);
    // No runs means an empty text or one over the colouring limit; it goes in as a single run in
    // the text colour.
    if (runs.empty()) {
        cursor.insertText(text, base);
    } else {
        for (const CodeColourRun& run : runs) {
            QTextCharFormat coloured = base;
            // Text-role runs keep the palette's text colour from base, so codeColour's own text
            // colour is not used here.
            if (run.role != CodeColourRole::text)
                coloured.setForeground(codeColour(run.role, dark));
            cursor.insertText(text.mid(run.start, run.length), coloured);
        }
    }
    cursor.endEditBlock();
}

}  // namespace qv::app
