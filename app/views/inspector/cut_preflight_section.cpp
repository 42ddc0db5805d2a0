/*
 * Shows a fabrication audit as a verdict line with its symbol, a two-column grid of six MetricCard
 * values and a warning box with one bullet line per listed issue. While the candidate has no
 * audit, only the running label and the refresh button are visible. present reads everything from
 * the shown state each time and rebuilds the issue lines only when the list has changed. The
 * refresh button asks the view model for a new preflight through act.
 */
#include "app/views/inspector/cut_preflight_section.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/views/inspector/cut_tab_rules.h"
#include "app/views/inspector/eliding_label.h"
#include "app/views/inspector/rounded_box.h"

namespace qv::app::inspector {
namespace {

constexpr int kCardMinimumHeight = 52;
// A card's label may shrink this far before it is cut.
constexpr double kLabelMinimumScale = 0.85;
constexpr int kRefreshSide = 24;

// Clean values (below 1) in the success colour, others as warnings; `cleanTone` for the clean case.
std::optional<Tone> countHighlight(std::int64_t value, Tone cleanTone) {
    // A count below 1 is clean: 0 open paths gives cleanTone, while 3 gives warning.
    return value < 1 ? cleanTone : Tone::warning;
}

}  // namespace

// label_ keeps the full label for the accessible name set in setValue.
MetricCard::MetricCard(const QString& label, QWidget* parent)
    : QFrame(parent),
      label_(label),
      labelText_(new ElidingLabel(label, kLabelMinimumScale)),
      value_(makeLabel({}, TextStyle::subheadline, Tone::primary, QFont::DemiBold, true)) {
    labelText_->setFont(textFont(TextStyle::caption2));
    setTone(labelText_, Tone::secondary);
    setMinimumHeight(kCardMinimumHeight);
    // Expanding width lets a card fill its grid cell.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(2);
    column->addWidget(labelText_);
    column->addWidget(value_);
    column->addStretch(1);
}

// highlight_ keeps the tone asked for, so highlight() can tell an empty highlight from an explicit
// primary one; the accessible name reads like "Nodes: 240".
void MetricCard::setValue(std::int64_t value, std::optional<Tone> highlight) {
    const QString text = QString::number(value);
    value_->setText(text);
    highlight_ = highlight;
    setTone(value_, highlight.value_or(Tone::primary));
    setAccessibleName(label_ + QStringLiteral(": ") + text);
}

QString MetricCard::valueText() const { return value_->text(); }

void MetricCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(toneColor(Tone::quaternary), 1));
    painter.setBrush(controlBackgroundColor());
    // Inset by half a pixel so the one-pixel border falls on whole pixels and is not clipped at
    // the widget's edge; the corner radius is 6.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

CutPreflightSection::CutPreflightSection(StudioViewModel& vm, QWidget* parent)
    : InspectorSection(vm, parent),
      verdictSymbol_(new QLabel),
      verdict_(new ElidingLabel),
      running_(makeLabel(QStringLiteral("Running Preflight\u2026"), TextStyle::subheadline, Tone::secondary)),
      refresh_(makeSymbolButton(QStringLiteral("arrow.clockwise"), kRefreshSide, Tone::primary, TextStyle::caption)),
      grid_(new QWidget),
      issuesBox_(new RoundedBox(RoundedBox::Fill::warning)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    auto* verdictGroup = new QHBoxLayout;
    verdictGroup->setSpacing(6);
    verdictGroup->addWidget(verdictSymbol_);
    verdict_->setFont(textFont(TextStyle::subheadline, QFont::DemiBold));
    verdictGroup->addWidget(verdict_, 1);
    // The verdict group and the running label share the header's stretch; present shows only one
    // of them at a time.
    header->addLayout(verdictGroup, 1);
    header->addWidget(running_, 1);
    refresh_->setToolTip(QStringLiteral("Refresh Cut Preflight"));
    refresh_->setAccessibleName(QStringLiteral("Refresh Cut Preflight"));
    header->addWidget(refresh_);
    column->addLayout(header);

    auto* cells = new QGridLayout(grid_);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setHorizontalSpacing(8);
    cells->setVerticalSpacing(8);
    const std::array<const char*, 6> labels{"Paths", "Nodes", "Open Paths", "Colors", "Unexpanded Strokes",
                                            "Same-Color Overlaps"};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        cards_[i] = new MetricCard(QString::fromLatin1(labels[i]));
        // Cards fill rows of two, so index 5 goes to row 2, column 1.
        cells->addWidget(cards_[i], int(i / 2), int(i % 2));
    }
    // Equal stretch gives both columns half the width.
    cells->setColumnStretch(0, 1);
    cells->setColumnStretch(1, 1);
    column->addWidget(grid_);
    column->addWidget(issuesBox_);
    connect(refresh_, &QToolButton::clicked, this, [this] { act([&] { vm_.refreshFabricationPreflight(); }); });
}

void CutPreflightSection::present(const InspectorShown& shown) {
    const std::optional<FabricationAuditDTO>& audit = shown.state.fabricationAudit;
    // Without an audit only the running label and the refresh button remain; the issues box also
    // hides when the audit lists no issue.
    verdictSymbol_->setVisible(audit.has_value());
    verdict_->setVisible(audit.has_value());
    running_->setVisible(!audit);
    grid_->setVisible(audit.has_value());
    issuesBox_->setVisible(audit && !audit->issues.empty());
    // Returning early leaves the hidden cards holding the previous audit's values.
    if (!audit)
        return;
    const bool warnings = audit->hasAnyWarnings();
    const int side = symbolPixelSize(TextStyle::subheadline);
    verdictSymbol_->setPixmap(
        tintedIcon(warnings ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("checkmark.seal.fill"),
                   toneColor(warnings ? Tone::warning : Tone::success), side)
            .pixmap(side, side));
    // The symbol's name is recorded as a property, since the drawn pixmap does not carry it.
    verdictSymbol_->setProperty("qvSymbol", warnings ? "exclamationmark.triangle.fill" : "checkmark.seal.fill");
    verdict_->setText(QString::fromStdString(preflightVerdict(*audit)));
    // Open paths and unexpanded strokes show success at 0, same-colour overlaps at 0 stay
    // secondary, and paths, nodes and colours keep the primary tone.
    cards_[0]->setValue(audit->totalPaths, std::nullopt);
    cards_[1]->setValue(audit->totalNodes, std::nullopt);
    cards_[2]->setValue(audit->openPaths, countHighlight(audit->openPaths, Tone::success));
    cards_[3]->setValue(audit->colorCount, std::nullopt);
    cards_[4]->setValue(audit->unexpandedStrokes, countHighlight(audit->unexpandedStrokes, Tone::success));
    cards_[5]->setValue(audit->overlappingSameColorPairs,
                        countHighlight(audit->overlappingSameColorPairs, Tone::secondary));
    // Lines are rebuilt only when the issue list differs from the last one shown or the box's row
    // count doesn't match its length; otherwise the existing labels stay.
    if (audit->issues != shownIssues_ || issuesBox_->column()->count() != int(audit->issues.size())) {
        shownIssues_ = audit->issues;
        clearLayout(issuesBox_->column());
        for (const std::string& issue : audit->issues) {
            QLabel* line = makeLabel(QStringLiteral("\u2022 ") + QString::fromStdString(issue), TextStyle::caption2,
                                     Tone::warning);
            line->setWordWrap(true);
            issuesBox_->column()->addWidget(line);
        }
    }
}

}  // namespace qv::app::inspector
