/*
 * Builds the empty stage as one centred column between two stretches: the model card, a dashed
 * drop card (brand mark, title, description, import buttons, background switch) and a grid of
 * sample tiles. The constructor only assembles widgets and wires clicks to the view model;
 * refresh() re-reads the view model and the stored width to set padding, card visibility, button
 * looks, the switch, the import-button direction and the tiles. Every width-dependent choice uses
 * availableWidth_, set through setAvailableWidth, never the widget's own geometry. Tiles are
 * recreated only when the sample filenames change, while the grid is re-laid out on every refresh.
 */
#include "app/views/stage/onboarding_stage.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/viewmodels/studio_view_model.h"
#include "app/views/brand_mark.h"
#include "app/views/stage/elided_label.h"
#include "app/views/stage/first_run_model_card.h"
#include "app/views/stage/sample_fixture_thumbnail_view.h"
#include "app/views/stage/stage_style.h"
#include "app/views/studio_icons.h"

namespace qv::app {
namespace {

// Widest the drop card's description may grow before it wraps.
constexpr int kDescriptionWidth = 380;
constexpr int kSampleGridMaxWidth = 580;
// Each sample tile is fixed to a width between these two bounds by layOutSampleGrid.
constexpr int kSampleColumnMin = 152;
constexpr int kSampleColumnMax = 210;
constexpr int kSampleGap = 8;
// A line limit for the description high enough that it wraps instead of eliding.
constexpr int kOnboardingUnlimitedLines = 1000;

// Margins of the whole column: 16 when narrow, 32 otherwise, on every side.
int outerPadding(bool narrow) { return narrow ? 16 : 32; }
// Drop card padding on top of the painted inset that refresh adds to it.
QMargins dropCardPadding(bool narrow) { return narrow ? QMargins(20, 20, 20, 20) : QMargins(44, 30, 44, 30); }

// The card the whole window's drop target invites to: a dashed outline on the control colour.
class DropCard : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The card is inset 12 at the sides, 8 at the top and 16 at the bottom to leave room for
        // the shadow rings; refresh adds the same 12, 8, 12, 16 to the drop column's margins so
        // the content sits inside the drawn card.
        const QRectF card = QRectF(rect()).adjusted(12, 8, -12, -16);
        // A faint shadow four points down.
        for (int i = 12; i >= 1; i -= 2) {
            QPainterPath spread;
            // Six rings for i = 12, 10, ..., 2, drawn largest first, each grown by i and with a
            // radius grown to match.
            spread.addRoundedRect(card.translated(0, 4).adjusted(-i, -i, i, i), 14 + i, 14 + i);
            // Alpha is 255 * 0.05 * (1 - i/13) / 3, truncated: i = 2 gives 3 and i = 12 gives 0,
            // so the overlapping rings darken towards the card.
            painter.fillPath(spread, QColor(0, 0, 0, static_cast<int>(255 * 0.05 * (1.0 - i / 13.0) / 3)));
        }
        QPainterPath shape;
        shape.addRoundedRect(card, 14, 14);
        painter.fillPath(shape, controlBackgroundColor());
        QPen dash(quaternaryTextColor(), 1.5, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Qt counts dash lengths in pen widths, so dividing by the 1.5 width gives a 7-point dash
        // and a 5-point gap.
        dash.setDashPattern({7 / 1.5, 5 / 1.5});
        dash.setMiterLimit(10);
        painter.setPen(dash);
        QPainterPath inner;
        // Inset by half the pen width so the 1.5 stroke lies wholly inside the fill; 14 - 0.75
        // keeps the corners concentric.
        inner.addRoundedRect(card.adjusted(0.75, 0.75, -0.75, -0.75), 13.25, 13.25);
        painter.drawPath(inner);
    }
};

// One sample: its thumbnail and label on a small rounded tile.
class SampleTile : public QPushButton {
  public:
    // The tile keeps references to `vm` and its thumbnail store, so the view model must outlive
    // every tile.
    SampleTile(StudioViewModel& vm, const SampleFixture& sample, QWidget* parent) : QPushButton(parent) {
        const QString name = QString::fromStdString(sample.label);
        setAccessibleName(QStringLiteral("Load sample ") + name);
        setAccessibleDescription(QStringLiteral("Traces the built-in %1 sample").arg(name));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(9, 5, 9, 5);
        row->setSpacing(7);
        auto* thumbnail = new SampleFixtureThumbnailView(vm.thumbnails(), this);
        thumbnail->setOutlined(true);
        thumbnail->setURL(vm.sampleFixtureURL(sample.filename));
        auto* label = new ElidedLabel(1, Qt::ElideRight, this);
        label->setFont(stageFont(TextStyle::caption, QFont::Medium));
        label->setText(name);
        // Both children ignore the mouse so hover, press and click all reach the button
        // underneath.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        thumbnail->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(thumbnail);
        row->addWidget(label, 1);
        // Colours go in as HexArgb so their alpha survives; hover darkens the fill by 4% and focus
        // draws a 2-point border in the accent at 55% opacity.
        setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 8px; }"
                                     "QPushButton:hover { background: %3; }"
                                     "QPushButton:focus { border: 2px solid %4; }")
                          .arg(controlBackgroundColor().name(QColor::HexArgb), quaternaryTextColor().name(QColor::HexArgb),
                               controlBackgroundColor().darker(104).name(QColor::HexArgb),
                               withAlpha(accentColor(), 0.55).name(QColor::HexArgb)));
        // The filename is copied into the lambda, so the click still names the right file after
        // `sample` is gone.
        connect(this, &QPushButton::clicked, this, [&vm, file = sample.filename] { vm.loadSampleFixture(file); });
    }
    // Only a starting size: layOutSampleGrid fixes each tile's width to the computed column width.
    QSize sizeHint() const override { return {kSampleColumnMin, 32}; }
};

// Sets no icon: the symbol name is kept in the "symbol" property, which refresh reads to tint the
// icon in the current look.
QPushButton* importButton(const QString& title, const char* symbol, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setAccessibleName(title);
    button->setProperty("symbol", QString::fromLatin1(symbol));
    return button;
}

}  // namespace

// Builds the widgets in order; the closing refresh() gives them their first look, measures and
// tiles from the default width.
EmptyOnboardingStage::EmptyOnboardingStage(StudioViewModel& vm, QWidget* parent) : QWidget(parent), vm_(vm) {
    setObjectName(QStringLiteral("onboardingStage"));
    column_ = new QVBoxLayout(this);
    column_->setSpacing(16);
    // This stretch and the one at the end keep the sections vertically centred.
    column_->addStretch(1);

    modelCard_ = new FirstRunModelCard(vm_, this);
    column_->addWidget(modelCard_, 0, Qt::AlignHCenter);

    dropCard_ = new DropCard(this);
    dropCard_->setObjectName(QStringLiteral("dropCard"));
    dropColumn_ = new QVBoxLayout(dropCard_);
    dropColumn_->setSpacing(12);
    auto* mark = new QuorvelBrandMarkView(true, dropCard_);
    mark->setStrokeColor(QColor::fromRgbF(0.043f, 0.043f, 0.043f));
    mark->setFillColor(QColor::fromRgbF(0.031f, 0.208f, 0.565f));
    mark->setFixedSize(38, 48);
    auto* title = makeStageLabel(QStringLiteral("Drop PNG, JPG, or WebP to trace"), TextStyle::title3, QFont::DemiBold,
                                 primaryTextColor(), dropCard_);
    auto* description = new ElidedLabel(kOnboardingUnlimitedLines, Qt::ElideRight, dropCard_);
    description->setFont(stageFont(TextStyle::subheadline));
    setLabelColour(description, secondaryTextColor());
    description->setAlignment(Qt::AlignHCenter);
    description->setMaximumWidth(kDescriptionWidth);
    description->setText(QStringLiteral(
        "Drop an image or folder to generate clean, layered SVGs locally on this computer's CPU."));

    importButtons_ = new QWidget(dropCard_);
    // A QBoxLayout, not a fixed row, so arrangeImportButtons can switch it between a row and a
    // column.
    importLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, importButtons_);
    importLayout_->setContentsMargins(0, 4, 0, 0);
    openFile_ = importButton(QStringLiteral("Open File"), "folder", importButtons_);
    paste_ = importButton(QStringLiteral("Paste"), "clipboard", importButtons_);
    capture_ = importButton(QStringLiteral("Capture Screen\u2026"), "viewfinder", importButtons_);
    for (QPushButton* b : {openFile_, paste_, capture_})
        importLayout_->addWidget(b, 0, Qt::AlignCenter);
    connect(openFile_, &QPushButton::clicked, this, [this] { vm_.openFilesDialog(); });
    connect(paste_, &QPushButton::clicked, this, [this] { vm_.pasteFromClipboard(); });
    connect(capture_, &QPushButton::clicked, this, [this] { vm_.captureScreenRegion(); });

    removeBackground_ = new QCheckBox(QStringLiteral("Remove photo background (on-device)"), dropCard_);
    removeBackground_->setAccessibleName(removeBackground_->text());
    removeBackground_->setFont(stageFont(TextStyle::caption));
    // Only user toggles reach the view model; refresh sets the check state with this signal
    // blocked.
    connect(removeBackground_, &QCheckBox::toggled, this, [this](bool on) { vm_.setAutoVisionBGRemoval(on); });

    dropColumn_->addWidget(mark, 0, Qt::AlignHCenter);
    dropColumn_->addWidget(title, 0, Qt::AlignHCenter);
    dropColumn_->addWidget(description, 0, Qt::AlignHCenter);
    dropColumn_->addWidget(importButtons_, 0, Qt::AlignHCenter);
    dropColumn_->addWidget(removeBackground_, 0, Qt::AlignHCenter);
    column_->addWidget(dropCard_, 0, Qt::AlignHCenter);

    // Hidden by rebuildSamples whenever the view model offers no samples.
    samples_ = new QWidget(this);
    samples_->setObjectName(QStringLiteral("samplesSection"));
    auto* samplesColumn = new QVBoxLayout(samples_);
    samplesColumn->setContentsMargins(0, 0, 0, 0);
    samplesColumn->setSpacing(10);
    samplesColumn->addWidget(makeStageLabel(QStringLiteral("Or try a studio sample"), TextStyle::caption, QFont::Normal,
                                            secondaryTextColor(), samples_),
                             0, Qt::AlignHCenter);
    sampleGrid_ = new QWidget(samples_);
    sampleLayout_ = new QGridLayout(sampleGrid_);
    sampleLayout_->setContentsMargins(0, 0, 0, 0);
    sampleLayout_->setSpacing(kSampleGap);
    samplesColumn->addWidget(sampleGrid_, 0, Qt::AlignHCenter);
    column_->addWidget(samples_, 0, Qt::AlignHCenter);
    column_->addStretch(1);
    refresh();
}

// An unchanged width skips refresh entirely, so view-model changes must call refresh() themselves.
void EmptyOnboardingStage::setAvailableWidth(double width) {
    if (width == availableWidth_)
        return;
    availableWidth_ = width;
    refresh();
}

void EmptyOnboardingStage::refresh() {
    const bool narrow = isNarrow();
    const int outer = outerPadding(narrow);
    column_->setContentsMargins(outer, outer, outer, outer);
    // Same 12, 8, 12, 16 inset that DropCard's paint uses, so content stays off the shadow area.
    dropColumn_->setContentsMargins(dropCardPadding(narrow) + QMargins(12, 8, 12, 16));

    const bool cardShown = isFirstRunCardShown(vm_);
    modelCard_->setVisible(cardShown);
    if (cardShown) {
        // The card gets the width inside the outer margins, clamped to 1..580: 760 wide gives 696,
        // held to 580; 300 wide (narrow) gives 268.
        modelCard_->refresh(narrow, std::clamp(static_cast<int>(availableWidth_) - 2 * outer, 1, 580));
    }
    // Open File is prominent unless the model card shows and no download is running; then it is
    // bordered.
    const bool prominentOpen = cardShown ? vm_.isDownloadingModel() : true;
    styleButton(openFile_, prominentOpen ? ButtonLook::prominent : ButtonLook::bordered, ControlSize::large);
    // White on the prominent fill, primary text colour on the bordered look.
    openFile_->setIcon(tintedStudioIcon(QStringLiteral("folder"), prominentOpen ? QColor(Qt::white) : primaryTextColor()));
    for (QPushButton* b : {paste_, capture_}) {
        styleButton(b, ButtonLook::bordered, ControlSize::large);
        b->setIcon(tintedStudioIcon(b->property("symbol").toString(), primaryTextColor()));
    }
    {
        // Blocks toggled() so copying the view model's value back does not call
        // setAutoVisionBGRemoval.
        const QSignalBlocker quiet(removeBackground_);
        removeBackground_->setChecked(vm_.autoVisionBGRemoval());
    }
    QPalette switchPalette = removeBackground_->palette();
    switchPalette.setColor(QPalette::WindowText, secondaryTextColor());
    removeBackground_->setPalette(switchPalette);
    // Runs after the buttons are styled and given icons, because it measures their size hints.
    arrangeImportButtons();
    rebuildSamples();
}

void EmptyOnboardingStage::arrangeImportButtons() {
    const bool narrow = isNarrow();
    const QMargins card = dropCardPadding(narrow);
    // Room inside the drop card: 760 wide gives 760 - 64 - 88 - 24 = 584; the 24 is the card's
    // 12-point painted inset on each side.
    const double offered = availableWidth_ - 2 * outerPadding(narrow) - card.left() - card.right() - 24;
    constexpr int kRowGap = 10;
    // Two 10-point gaps between the three buttons plus their hinted widths; if that exceeds the
    // room they stack in a column with 8 points between.
    int rowWidth = 2 * kRowGap;
    for (QPushButton* b : {openFile_, paste_, capture_})
        rowWidth += b->sizeHint().width();
    buttonsInARow_ = rowWidth <= offered;
    importLayout_->setDirection(buttonsInARow_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    importLayout_->setSpacing(buttonsInARow_ ? kRowGap : 8);
}

void EmptyOnboardingStage::rebuildSamples() {
    std::vector<std::string> files;
    const std::vector<SampleFixture> samples = vm_.availableSampleFixtures();
    for (const SampleFixture& sample : samples)
        files.push_back(sample.filename);
    samples_->setVisible(!samples.empty());
    // Compared in order, so a reordering rebuilds the tiles, but a new label with the same
    // filenames does not.
    if (files != shownSampleFiles_) {
        for (QPushButton* tile : sampleTiles_)
            delete tile;
        sampleTiles_.clear();
        for (const SampleFixture& sample : samples) {
            sampleTiles_.push_back(new SampleTile(vm_, sample, sampleGrid_));
            // Children added to an already shown parent stay hidden until shown.
            sampleTiles_.back()->show();
        }
        shownSampleFiles_ = files;
    }
    layOutSampleGrid();
}

void EmptyOnboardingStage::layOutSampleGrid() {
    // Grid room is the width inside the outer margins, at most 580.
    const int gridRoom = std::min<int>(kSampleGridMaxWidth, static_cast<int>(availableWidth_) - 2 * outerPadding(isNarrow()));
    // Columns that fit at 152 points with 8-point gaps: 580 room gives (580 + 8) / 160 = 3; 268
    // room gives 1; never fewer than 1.
    const int columns = std::max(1, (gridRoom + kSampleGap) / (kSampleColumnMin + kSampleGap));
    // 580 room and 3 columns gives (580 - 16) / 3 = 188; one column in 268 room is held to 210,
    // and a very small room still gets 152.
    const int columnWidth = std::clamp((gridRoom - kSampleGap * (columns - 1)) / columns, kSampleColumnMin, kSampleColumnMax);
    for (std::size_t i = 0; i < sampleTiles_.size(); ++i) {
        // Removing first lets each tile be placed again at its row-major slot for the new column
        // count.
        sampleLayout_->removeWidget(sampleTiles_[i]);
        sampleTiles_[i]->setFixedWidth(columnWidth);
        sampleLayout_->addWidget(sampleTiles_[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns,
                                 Qt::AlignCenter);
    }
}

}  // namespace qv::app
