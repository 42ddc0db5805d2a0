/*
 * Fills the inspector when there is no editable result, showing a centred symbol or spinner, a
 * title and a detail line for each of the four forms. The symbol and title are fixed in the
 * constructor from the form. The detail text is stored whole in detailText_, and showDetail
 * derives the shown text from it on every setDetail and resize. For the failed form, that derived
 * text is cut to three lines that fit the current width, so it must be recomputed whenever the
 * width changes.
 */
#include "app/views/inspector/status_placeholder.h"

#include <QLabel>
#include <QTextLayout>
#include <QVBoxLayout>

#include "app/views/inspector/busy_button.h"
#include "app/views/inspector/inspector_style.h"

namespace qv::app::inspector {
namespace {

// Pixel side of the tinted icon. The spinner uses its own size of 20.
constexpr int kSymbolSize = 22;
// The failure message is cut after this many lines.
constexpr int kFailureLines = 3;

// Each form has a fixed title. The empty return after the switch covers a Form value outside the
// four cases.
QString titleOf(StatusPlaceholder::Form form) {
    switch (form) {
        case StatusPlaceholder::Form::running: return QStringLiteral("Tracing in Progress");
        case StatusPlaceholder::Form::failed: return QStringLiteral("Trace Failed");
        case StatusPlaceholder::Form::queued: return QStringLiteral("Queued for Tracing");
        case StatusPlaceholder::Form::idle: return QStringLiteral("Inspector Idle");
    }
    return {};
}

// The running form gets a spinner. The others get a tinted icon: red-toned for failed, secondary
// tone for queued and idle.
QWidget* symbolOf(StatusPlaceholder::Form form) {
    if (form == StatusPlaceholder::Form::running)
        return new BusySpinner(20);
    auto* symbol = new QLabel;
    const char* name = form == StatusPlaceholder::Form::failed ? "xmark.octagon"
                       : form == StatusPlaceholder::Form::queued ? "clock"
                                                                 : "slider.horizontal.3";
    const Tone tone = form == StatusPlaceholder::Form::failed ? Tone::error : Tone::secondary;
    symbol->setPixmap(tintedIcon(QString::fromLatin1(name), toneColor(tone), kSymbolSize).pixmap(kSymbolSize));
    symbol->setObjectName(QStringLiteral("placeholderSymbol"));
    return symbol;
}

// The text wrapped to the width, cut after `lines` lines with an ellipsis on the last one kept.
QString limitedToLines(const QString& text, const QFont& font, int width, int lines) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList kept;
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        kept.append(text.mid(line.textStart(), line.textLength()).trimmed());
        if (i == lines - 1 && line.textStart() + line.textLength() < text.size())
            kept.last() = QFontMetrics(font).elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
    }
    layout.endLayout();
    return kept.join(QLatin1Char('\n'));
}

}  // namespace

StatusPlaceholder::StatusPlaceholder(Form form, QWidget* parent)
    : QWidget(parent),
      form_(form),
      title_(makeLabel(titleOf(form), TextStyle::subheadline, Tone::primary, QFont::Medium)),
      detail_(makeLabel({}, TextStyle::caption, Tone::secondary)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    column->addStretch(1);
    column->addWidget(symbolOf(form), 0, Qt::AlignHCenter);
    column->addWidget(title_, 0, Qt::AlignHCenter);
    detail_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    detail_->setWordWrap(true);
    column->addWidget(detail_);
    column->addStretch(1);
    // Only the idle form gets a built-in detail. The other forms wait for setDetail.
    if (form == Form::idle)
        setDetail(QStringLiteral(
            "Drop or open an image to inspect semantic layers, palette colors, text, and exports."));
}

void StatusPlaceholder::setDetail(const QString& detail) {
    // An unchanged detail skips the reflow.
    if (detailText_ == detail)
        return;
    detailText_ = detail;
    showDetail();
}

// The failed form's cut depends on the width, so every resize recomputes the shown text.
void StatusPlaceholder::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    showDetail();
}

void StatusPlaceholder::showDetail() {
    // 48 subtracts the 24-pixel margins on both sides. The floor of 40 keeps the wrap width
    // positive while the widget is still tiny.
    const int width = std::max(40, this->width() - 48);
    const QString shown = form_ == Form::failed
                              ? limitedToLines(detailText_, detail_->font(), width, kFailureLines)
                              : detailText_;
    // The text is set only when it differs, which avoids a needless relayout on resizes that do
    // not change the cut.
    if (detail_->text() != shown)
        detail_->setText(shown);
}

QString StatusPlaceholder::title() const { return title_->text(); }

}  // namespace qv::app::inspector
