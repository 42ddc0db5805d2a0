/*
 * A find row for a plain text editor, whose own selection marks the current match. Typing searches
 * from the start of the current match, so the match grows in place. Return, Shift+Return and the
 * arrow buttons step forward or backward, wrapping at the document's ends, and Escape or Done
 * hides the bar and returns focus to the editor. After each search, matchSummary counts every
 * case-insensitive occurrence and reports which one the selection sits on. The bar starts hidden;
 * open shows it and selects the field's text.
 */
#include "app/views/stage/code_find_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

#include "app/views/stage/stage_style.h"
#include "app/views/studio_icons.h"

namespace qv::app {
namespace {

QToolButton* findBarButton(const QString& title, const QString& accessibleName, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(title);
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

}  // namespace

CodeFindBar::CodeFindBar(QPlainTextEdit& text, QWidget* parent) : QWidget(parent), text_(text) {
    setObjectName(QStringLiteral("codeFindBar"));
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(6);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(tintedStudioIcon(QStringLiteral("magnifyingglass"), secondaryTextColor()).pixmap(14, 14));
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(QStringLiteral("Find in code"));
    field_->setAccessibleName(QStringLiteral("Find in code"));
    field_->setClearButtonEnabled(true);
    // The filter catches Escape and Return before the line edit handles them.
    field_->installEventFilter(this);
    count_ = makeStageLabel(QString(), TextStyle::caption, QFont::Normal, secondaryTextColor(), this);
    previous_ = findBarButton(QStringLiteral("\u2039"), QStringLiteral("Previous match"), this);
    next_ = findBarButton(QStringLiteral("\u203a"), QStringLiteral("Next match"), this);
    done_ = findBarButton(QStringLiteral("Done"), QStringLiteral("Close find bar"), this);
    row->addWidget(symbol);
    row->addWidget(field_, 1);
    row->addWidget(count_);
    row->addWidget(previous_);
    row->addWidget(next_);
    row->addWidget(done_);

    // Typing searches forward from the current match's start; the buttons search from the cursor,
    // past the match.
    connect(field_, &QLineEdit::textChanged, this, [this] { search(false, true); });
    connect(previous_, &QToolButton::clicked, this, [this] { search(true, false); });
    connect(next_, &QToolButton::clicked, this, [this] { search(false, false); });
    connect(done_, &QToolButton::clicked, this, [this] { close(); });
    hide();
}

void CodeFindBar::open() {
    show();
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
}

void CodeFindBar::close() {
    hide();
    text_.setFocus(Qt::OtherFocusReason);
}

bool CodeFindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Shift+Return searches backward.
            search(key->modifiers() & Qt::ShiftModifier, false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CodeFindBar::search(bool backward, bool fromSelectionStart) {
    const QString needle = field_->text();
    // An empty field clears the selection and the count but leaves the cursor where it was.
    if (needle.isEmpty()) {
        QTextCursor cursor = text_.textCursor();
        cursor.clearSelection();
        text_.setTextCursor(cursor);
        count_->clear();
        return;
    }
    QTextDocument* document = text_.document();
    // FindCaseSensitively is not set, so matching ignores case, as matchSummary's count does.
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextCursor from = text_.textCursor();
    // Typing refines the match in place: the search starts where the current match starts.
    if (fromSelectionStart)
        from.setPosition(from.selectionStart());
    QTextCursor found = document->find(needle, from, flags);
    if (found.isNull()) {
        QTextCursor wrapped(document);
        // On a miss the search runs once more from the document's end when going backward, or its
        // start when going forward.
        wrapped.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        found = document->find(needle, wrapped, flags);
    }
    // With no match anywhere, the cursor and selection stay as they were.
    if (!found.isNull()) {
        text_.setTextCursor(found);
        text_.ensureCursorVisible();
    }
    count_->setText(matchSummary());
}

QString CodeFindBar::matchSummary() const {
    const QString needle = field_->text();
    if (needle.isEmpty())
        return {};
    const QString all = text_.document()->toPlainText();
    const Qt::CaseSensitivity caseless = Qt::CaseInsensitive;
    int total = 0;
    int current = 0;
    // current becomes the number of the occurrence starting at the selection's start, and only
    // while there is a selection.
    const int selected = text_.textCursor().selectionStart();
    // Occurrences do not overlap: each search resumes after the previous match, so "aa" in "aaaa"
    // counts 2.
    for (int at = all.indexOf(needle, 0, caseless); at >= 0; at = all.indexOf(needle, at + needle.size(), caseless)) {
        ++total;
        if (at == selected && text_.textCursor().hasSelection())
            current = total;
    }
    if (total == 0)
        return QStringLiteral("No matches");
    // "2 of 5" when the selection sits on an occurrence, otherwise "5 matches".
    return current > 0 ? QStringLiteral("%1 of %2").arg(current).arg(total) : QStringLiteral("%1 matches").arg(total);
}

}  // namespace qv::app
