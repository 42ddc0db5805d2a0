/*
 * Lists the candidate's palette colours in one of two modes. When brand rules are active, the rows
 * are read-only: each shows a chip, a copyable hex and a count. Otherwise each row is an editable
 * ColorSwapRow. present picks the colours through displayedColors and trims them to eight unless
 * the list is expanded. It then hands them to rebuildRows, which rebuilds only when the hexes, the
 * mode, or a read-only row's count changed, and finally refreshes the editable rows in place. The
 * show-all toggle only flips a flag and emits acted; the list changes at the next present.
 */
#include "app/views/inspector/swatches_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/views/inspector/color_swap_row.h"
#include "app/views/inspector/inspector_colors.h"
#include "app/views/inspector/inspector_style.h"
#include "app/views/inspector/palette_tokens_section.h"
#include "app/views/inspector/swatch_dot.h"
#include "base/strings/strings.h"

namespace qv::app::inspector {
namespace {

// The list shows this many colours until it is expanded.
constexpr std::size_t kCollapsedSwatches = 8;
// Pixel side of the chip in read-only rows.
constexpr int kReadOnlyDotSide = 14;

// A label on a rounded fill of the control background: the notice that swatch edits are paused.
class NoticeLabel : public QLabel {
  public:
    using QLabel::QLabel;

  protected:
    // The rounded fill is painted first, so the label's text lands on top of it.
    void paintEvent(QPaintEvent* event) override {
        paintRoundedFill(this, controlBackgroundColor());
        QLabel::paintEvent(event);
    }
};

// A colour while brand rules transform the list: its chip, its hex (a click copies it) and its
// count; nothing to edit.
QWidget* makeReadOnlyRow(StudioViewModel& vm, const ColorEntry& entry) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(10);
    auto* dot = new SwatchDot(kReadOnlyDotSide);
    dot->setColor(colorFromHexText(entry.hex));
    layout->addWidget(dot);
    const std::string upper = strings::toUpper(entry.hex);
    QPushButton* copy = makeButton(QString::fromStdString(upper), {}, ControlSize::small, ButtonStyle::plain);
    copy->setFont(textFont(TextStyle::caption, QFont::Normal, true));
    copy->setToolTip(QStringLiteral("Click to copy hex"));
    QObject::connect(copy, &QPushButton::clicked, row, [&vm, upper] { copyHexToClipboard(vm, upper); });
    layout->addWidget(copy);
    layout->addStretch(1);
    layout->addWidget(makeLabel(QStringLiteral("\u00d7") + QString::number(entry.count), TextStyle::caption2,
                                Tone::secondary, QFont::Normal, true));
    return row;
}

}  // namespace

// Brand rules, or a missing base palette, fall back to the inspection's colours. Otherwise the
// base colours are shown.
const std::vector<ColorEntry>& displayedColors(const CandidateSessionState& state) {
    if (hasBrandRules(state) || state.baseColors.empty())
        return state.inspection.colors;
    return state.baseColors;
}

// The notice, the empty label and the show-all button all exist from the start; present only
// toggles their visibility.
SwatchesSection::SwatchesSection(StudioViewModel& vm, QWidget* parent)
    : InspectorSection(vm, parent),
      header_(makeSectionTitle({})),
      resetSwatches_(makeButton(QStringLiteral("Reset Swatches"), {}, ControlSize::mini)),
      pausedNotice_(new NoticeLabel(QStringLiteral("Individual swatch edits are paused while Brand Palette, Spot "
                                                   "Limit, Monochrome, or CSS Variables is active."))),
      empty_(makeLabel(QStringLiteral("No solid hex colors detected."), TextStyle::caption, Tone::secondary)),
      rowsColumn_(new QVBoxLayout),
      showAll_(makeButton({}, {}, ControlSize::mini, ButtonStyle::plain)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* headerRow = new QHBoxLayout;
    headerRow->addWidget(header_);
    headerRow->addStretch(1);
    headerRow->addWidget(resetSwatches_);
    column->addLayout(headerRow);
    pausedNotice_->setFont(textFont(TextStyle::caption2));
    pausedNotice_->setTextFormat(Qt::PlainText);
    pausedNotice_->setWordWrap(true);
    pausedNotice_->setMargin(8);
    setTone(pausedNotice_, Tone::secondary);
    column->addWidget(pausedNotice_);
    rowsColumn_->setContentsMargins(0, 0, 0, 0);
    rowsColumn_->setSpacing(0);
    column->addLayout(rowsColumn_);
    column->addWidget(empty_);
    setTone(showAll_, Tone::accent);
    column->addWidget(showAll_, 0, Qt::AlignLeft);
    connect(resetSwatches_, &QPushButton::clicked, this, [this] { act([&] { vm_.resetSwatchOverridesOnly(); }); });
    // The flag persists across presents, so an expanded list stays expanded until the user
    // collapses it again.
    connect(showAll_, &QPushButton::clicked, this, [this] {
        showAllSwatches_ = !showAllSwatches_;
        emit acted();
    });
}

void SwatchesSection::present(const InspectorShown& shown) {
    const CandidateSessionState& state = shown.state;
    const bool rules = hasBrandRules(state);
    const std::vector<ColorEntry>& colors = displayedColors(state);
    header_->setText(QStringLiteral("Palette (") + QString::number(colors.size()) + QStringLiteral(")"));
    // Reset is offered only when overrides exist and no brand rules are active. Under rules, the
    // paused notice also takes the place of the empty message.
    resetSwatches_->setVisible(!state.colorOverrides.empty() && !rules);
    pausedNotice_->setVisible(rules);
    empty_->setVisible(!rules && colors.empty());

    // Example: with 12 colours the collapsed list shows 8 and the button reads "Show all 12
    // colors". Expanded, it shows all 12 and "Show fewer". With 8 or fewer colours the button is
    // hidden.
    const std::size_t shownCount = showAllSwatches_ ? colors.size() : std::min(colors.size(), kCollapsedSwatches);
    const std::vector<ColorEntry> visible(colors.begin(), colors.begin() + static_cast<std::ptrdiff_t>(shownCount));
    rebuildRows(visible, rules);
    // swapRows_ is empty in read-only mode, so this loop does nothing there. In editable mode it
    // holds one row per visible entry, in order, so index i matches visible[i].
    for (std::size_t i = 0; i < swapRows_.size(); ++i) swapRows_[i]->present(visible[i], state);

    showAll_->setVisible(colors.size() > kCollapsedSwatches);
    const QString toggle = showAllSwatches_ ? QStringLiteral("Show fewer")
                                            : QStringLiteral("Show all %1 colors").arg(colors.size());
    showAll_->setText(toggle);
    showAll_->setAccessibleName(toggle);
}

// Editable rows refresh themselves through present, so equal hexes and an equal mode are enough to
// keep them. Read-only rows show the count they were built with, so their stored qvCount is
// compared too. Equal hexes guarantee that rows_ and visible have the same length for that loop.
void SwatchesSection::rebuildRows(const std::vector<ColorEntry>& visible, bool readOnly) {
    std::vector<std::string> hexes;
    for (const ColorEntry& entry : visible) hexes.push_back(entry.hex);
    // Read-only rows show their counts as made; the list is made again when a count changes.
    bool same = hexes == rowHexes_ && readOnly == rowsReadOnly_;
    if (same && readOnly) {
        std::size_t i = 0;
        for (const QWidget* row : rows_) same = same && row->property("qvCount").toLongLong() == visible[i++].count;
    }
    if (same)
        return;
    for (QWidget* row : rows_) {
        retireWidget(row);
    }
    rows_.clear();
    swapRows_.clear();
    rowHexes_ = hexes;
    rowsReadOnly_ = readOnly;
    for (const ColorEntry& entry : visible) {
        QWidget* row = nullptr;
        if (readOnly) {
            row = makeReadOnlyRow(vm_, entry);
            // The count is stored on the row itself, so later calls can spot a changed count
            // without rebuilding first.
            row->setProperty("qvCount", QVariant::fromValue<qlonglong>(entry.count));
        } else {
            auto* swap = new ColorSwapRow(vm_, entry.hex);
            // Each swap row's acted signal is forwarded as the section's own.
            connect(swap, &ColorSwapRow::acted, this, &InspectorSection::acted);
            swapRows_.push_back(swap);
            row = swap;
        }
        rowsColumn_->addWidget(row);
        rows_.push_back(row);
    }
}

}  // namespace qv::app::inspector
