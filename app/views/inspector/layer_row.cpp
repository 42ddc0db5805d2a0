/*
 * Draws one layer's row and reports its clicks and pointer movements to the view model. The row
 * keeps only the layer id; present is called with fresh layer data on each refresh and rewrites
 * the eye icon, the accessible texts, the colour chip, the name's tone and the count. The eye
 * button toggles the layer in the view model and then emits acted, which the owning section
 * forwards so that the tab redraws. Pointer enter and leave set and clear the view model's hovered
 * layer, which the Layers tab compares with each row's id to pass as highlighted.
 */
#include "app/views/inspector/layer_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "app/views/inspector/eliding_label.h"
#include "app/views/inspector/inspector_colors.h"
#include "app/views/inspector/inspector_style.h"
#include "app/views/inspector/swatch_dot.h"

namespace qv::app::inspector {
namespace {

constexpr int kVisibilityButtonSide = 24;
constexpr int kSwatchSide = 10;
// The highlight is the accent colour, faint enough to read the row through it.
constexpr double kHighlightOpacity = 0.14;

}  // namespace

// The eye icon made here is only a first face; the first present replaces it with the tint for the
// layer's state.
LayerRow::LayerRow(StudioViewModel& vm, const std::string& layerID, QWidget* parent)
    : QWidget(parent),
      vm_(vm),
      layerID_(layerID),
      visibility_(makeSymbolButton(QStringLiteral("eye"), kVisibilityButtonSide, Tone::primary,
                                   TextStyle::subheadline)),
      swatch_(new SwatchDot(kSwatchSide)),
      name_(new ElidingLabel(QString::fromStdString(layerID))),
      count_(makeLabel({}, TextStyle::caption2, Tone::secondary, QFont::Normal, true)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(8);
    row->addWidget(visibility_);
    row->addWidget(swatch_);
    name_->setFont(textFont(TextStyle::subheadline));
    row->addWidget(name_, 1);
    row->addWidget(count_);
    setAttribute(Qt::WA_Hover);
    // The toggle runs before acted is emitted, so the redraw that acted starts reads the new
    // visibility.
    connect(visibility_, &QToolButton::clicked, this, [this] {
        vm_.toggleLayerVisibility(layerID_);
        emit acted();
    });
}

void LayerRow::present(const LayerInfo& layer, bool highlighted) {
    const QString id = QString::fromStdString(layer.id);
    // The row shows the count as a bare number; the word "shapes" goes only into the accessible
    // names.
    const QString shapes = QString::number(layer.elementCount) + QStringLiteral(" shapes");
    // A hidden layer draws its eye icon and its name in the secondary tone.
    const Tone tone = layer.visible ? Tone::primary : Tone::secondary;
    visibility_->setIcon(tintedIcon(layer.visible ? QStringLiteral("eye") : QStringLiteral("eye.slash"),
                                    toneColor(tone), visibility_->iconSize().width()));
    visibility_->setAccessibleName((layer.visible ? QStringLiteral("Hide") : QStringLiteral("Show")) +
                                   QStringLiteral(" layer ") + id);
    visibility_->setAccessibleDescription((layer.visible ? QStringLiteral("Visible") : QStringLiteral("Hidden")) +
                                          QStringLiteral(". Toggles layer visibility on canvas"));
    swatch_->setColor(layer.sampleColor ? colorFromHexText(*layer.sampleColor) : std::nullopt);
    setTone(name_, tone);
    count_->setText(QString::number(layer.elementCount));
    count_->setAccessibleName(shapes);
    setAccessibleName(QStringLiteral("Layer ") + id + QStringLiteral(", ") + shapes);
    // present runs on every refresh, so the row repaints only when the highlight actually flips.
    if (highlighted != highlighted_) {
        highlighted_ = highlighted;
        update();
    }
}

void LayerRow::paintEvent(QPaintEvent*) {
    // Without a highlight nothing is painted, and the parent's background shows through.
    if (!highlighted_)
        return;
    QColor fill = toneColor(Tone::accent);
    fill.setAlphaF(float(kHighlightOpacity));
    paintRoundedFill(this, fill);
}

void LayerRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // Entering always claims the hovered layer, so the row entered last wins.
    vm_.setHoveredLayerID(layerID_);
}

void LayerRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // The pointer may already be on the next row, whose enter came first: leave its name alone.
    if (vm_.hoveredLayerID() == layerID_)
        vm_.setHoveredLayerID(std::nullopt);
}

}  // namespace qv::app::inspector
