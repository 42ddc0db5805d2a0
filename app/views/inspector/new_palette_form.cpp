/*
 * Builds the new-palette form. Every edit of the colours field reparses the text with
 * BrandPalettes::parseHexListDetailed and rebuilds the feedback under it: one dot per valid
 * colour, a colour count, the ignored entries and how many colours were over the limit. Save is
 * enabled only while at least one valid colour parses. Save and Escape only emit signals; the
 * owner does the saving or closing and empties the fields through clear(). The constructor calls
 * showParsed once, so the feedback matches the field before any typing.
 */
#include "app/views/inspector/new_palette_form.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/views/inspector/inspector_colors.h"
#include "app/views/inspector/inspector_style.h"
#include "app/views/inspector/inspector_texts.h"
#include "app/views/inspector/swatch_dot.h"

namespace qv::app::inspector {
namespace {

constexpr int kPreviewDotSide = 12;
// The ignored entries are listed up to here; a pasted page of text is not echoed back whole.
constexpr std::size_t kListedInvalidEntries = 24;

// With 30 invalid entries, the first 24 are joined with ", " and ", …" is appended. With 24 or
// fewer, all are listed and no ellipsis is added.
QString ignoredText(const std::vector<std::string>& invalid) {
    QStringList listed;
    for (std::size_t i = 0; i < invalid.size() && i < kListedInvalidEntries; ++i)
        listed.append(QString::fromStdString(invalid[i]));
    QString text = QStringLiteral("Ignored invalid hex: ") + listed.join(QStringLiteral(", "));
    if (invalid.size() > kListedInvalidEntries)
        text += QStringLiteral(", \u2026");
    return text;
}

}  // namespace

NewPaletteForm::NewPaletteForm(QWidget* parent)
    : QFrame(parent),
      name_(new QLineEdit),
      colors_(new QLineEdit),
      preview_(new QWidget),
      previewDots_(new QHBoxLayout),
      previewCount_(makeLabel({}, TextStyle::caption2, Tone::secondary)),
      hint_(makeLabel(QStringLiteral("Enter comma-separated #RRGGBB hexes"), TextStyle::caption2, Tone::secondary)),
      invalid_(makeLabel({}, TextStyle::caption2, Tone::warning)),
      beyondLimit_(makeLabel({}, TextStyle::caption2, Tone::warning)),
      save_(makeButton(QStringLiteral("Save & Apply Palette"), {}, ControlSize::small, ButtonStyle::prominent)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    name_->setPlaceholderText(QStringLiteral("Palette name"));
    name_->setAccessibleName(QStringLiteral("New palette name"));
    name_->setFont(textFont(TextStyle::caption));
    colors_->setPlaceholderText(QStringLiteral("#0a84ff, #ff3b30, #ffffff"));
    colors_->setAccessibleName(QStringLiteral("Palette comma-separated hex colors"));
    colors_->setFont(textFont(TextStyle::caption, QFont::Normal, true));
    column->addWidget(name_);
    column->addWidget(colors_);
    auto* previewRow = new QHBoxLayout(preview_);
    previewRow->setContentsMargins(0, 0, 0, 0);
    previewRow->setSpacing(5);
    previewDots_->setSpacing(5);
    previewRow->addLayout(previewDots_);
    previewRow->addWidget(previewCount_);
    previewRow->addStretch(1);
    column->addWidget(preview_);
    column->addWidget(hint_);
    invalid_->setWordWrap(true);
    beyondLimit_->setWordWrap(true);
    column->addWidget(invalid_);
    column->addWidget(beyondLimit_);
    column->addWidget(save_, 0, Qt::AlignLeft);
    // textChanged fires on programmatic changes too, so clear() also refreshes the preview.
    connect(colors_, &QLineEdit::textChanged, this, &NewPaletteForm::showParsed);
    connect(save_, &QPushButton::clicked, this, &NewPaletteForm::saveRequested);
    showParsed();
}

BrandPalettes::ParsedHexList NewPaletteForm::parsed() const {
    return BrandPalettes::parseHexListDetailed(colors_->text().toStdString());
}

void NewPaletteForm::clear() {
    name_->clear();
    colors_->clear();
}

void NewPaletteForm::showParsed() {
    const BrandPalettes::ParsedHexList list = parsed();
    // The old dots are removed first; otherwise each keystroke would add a full new set after
    // them.
    clearLayout(previewDots_);
    // At most a palette's worth of dots: the list keeps no more colours than that.
    for (const std::string& hex : list.valid) {
        auto* dot = new SwatchDot(kPreviewDotSide);
        dot->setEdge(0.75, Tone::quaternary, Tone::quaternary);
        dot->setColor(colorFromHexText(hex));
        previewDots_->addWidget(dot);
        // A widget added to an already visible parent stays hidden until shown, so each new dot is
        // shown explicitly.
        dot->show();
    }
    const auto count = static_cast<std::int64_t>(list.valid.size());
    previewCount_->setText(QString::fromStdString(countText(count, "color", "colors")));
    preview_->setVisible(!list.valid.empty());
    hint_->setVisible(list.valid.empty());
    invalid_->setText(ignoredText(list.invalid));
    invalid_->setVisible(!list.invalid.empty());
    // The text is rewritten on every parse. The label is shown only when list.beyondLimit is above
    // zero, and it reads, for example, "... 3 more" for three extra colours.
    beyondLimit_->setText(QStringLiteral("Ignored beyond %1 colors: %2 more")
                              .arg(BrandPalettes::kMaxColors)
                              .arg(list.beyondLimit));
    beyondLimit_->setVisible(list.beyondLimit > 0);
    save_->setEnabled(!list.valid.empty());
}

// Escape emits cancelRequested and is not passed on to QFrame; every other key goes to the base
// handler.
void NewPaletteForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        emit cancelRequested();
        return;
    }
    QFrame::keyPressEvent(event);
}

// Paints a rounded fill in the control background colour in place of the frame's default painting.
void NewPaletteForm::paintEvent(QPaintEvent*) { paintRoundedFill(this, controlBackgroundColor()); }

}  // namespace qv::app::inspector
