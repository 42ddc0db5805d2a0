/*
 * Draws and drives the canvas controls of the results bar. RouteChip and BackdropMenuButton are
 * tool buttons that open their QMenu on the first click and paint their own face, an icon or
 * swatch followed by a chevron, so a stylesheet hides the style's menu indicator. Each widget
 * holds the view model by reference. refresh() copies the model's current state into menu checks,
 * texts, tooltips and accessible descriptions, and menu or button clicks call straight back into
 * the view model. RouteChip keeps a copy of the last route so that sizeHint and paintEvent measure
 * and draw the same label.
 */
#include "app/views/stage/telemetry_controls.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>

#include "app/viewmodels/studio_view_model.h"
#include "app/views/accessibility_theme.h"
#include "app/views/stage/stage_style.h"
#include "app/views/stage/telemetry_texts.h"
#include "app/views/studio_icons.h"

namespace qv::app {
namespace {

// Logical-pixel sizes shared by the swatch, the chevron pixmap and the x steps in sizeHint and
// paintEvent.
constexpr int kSwatchSide = 14;
constexpr int kChevronSize = 8;

// Fill of the swatch disc for a resolved backdrop. automatic and darkGrid fall through to the dark
// fallback below, as would any value the switch does not list.
QColor swatchFill(CanvasBackdrop backdrop) {
    switch (backdrop) {
        case CanvasBackdrop::lightGrid: return QColor::fromRgbF(0.94f, 0.96f, 0.98f);
        case CanvasBackdrop::solidWhite: return Qt::white;
        case CanvasBackdrop::solidDark: return QColor::fromRgbF(0.07f, 0.07f, 0.08f);
        case CanvasBackdrop::automatic:
        case CanvasBackdrop::darkGrid: break;
    }
    return QColor::fromRgbF(0.16f, 0.17f, 0.20f);
}

// The grid backdrops and automatic get a checkerboard glyph over the fill; the solid ones show a
// plain disc.
bool hasCheckerGlyph(CanvasBackdrop backdrop) {
    return backdrop == CanvasBackdrop::lightGrid || backdrop == CanvasBackdrop::darkGrid ||
           backdrop == CanvasBackdrop::automatic;
}

// Rebuilt on every paint at 8×8 in the secondary text colour, so it uses whatever colour that call
// returns at the time.
QPixmap chevron() {
    return tintedStudioIcon(QStringLiteral("chevron.down"), secondaryTextColor()).pixmap(kChevronSize, kChevronSize);
}

}  // namespace

// `shown` picks the fill and glyph, and `setting` only picks the ring, so an Auto setting shows
// the backdrop it resolved to while its ring still marks Auto. The pixmap is allocated in device
// pixels and tagged with the ratio, so painting stays in 14-point logical coordinates; at ratio 2
// the pixmap is 28×28 pixels.
QPixmap backdropSwatch(CanvasBackdrop shown, CanvasBackdrop setting, qreal devicePixelRatio) {
    QPixmap swatch(QSize(kSwatchSide, kSwatchSide) * devicePixelRatio);
    swatch.setDevicePixelRatio(devicePixelRatio);
    // Starts transparent so the corners outside the disc stay see-through.
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, kSwatchSide, kSwatchSide);
    painter.setPen(Qt::NoPen);
    painter.setBrush(swatchFill(shown));
    painter.drawEllipse(circle);
    if (hasCheckerGlyph(shown)) {
        const QColor glyph = shown == CanvasBackdrop::lightGrid ? QColor(0, 0, 0, 115) : QColor(255, 255, 255, 140);
        // The 8-point glyph sits at (3, 3), which centres it in the 14-point disc because (14 − 8)
        // / 2 = 3. Its pixmap is rendered at device size, and the source rect is given in device
        // pixels so it maps one-to-one at the target ratio.
        painter.drawPixmap(QRectF(3, 3, 8, 8), tintedStudioIcon(QStringLiteral("checkerboard.rectangle"), glyph)
                                                   .pixmap(QSize(8, 8) * devicePixelRatio),
                           QRectF(0, 0, 8 * devicePixelRatio, 8 * devicePixelRatio));
    }
    const bool onAuto = setting == CanvasBackdrop::automatic;
    const double ring = onAuto ? 1.0 : 1.5;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(onAuto ? withAlpha(secondaryTextColor(), 0.45) : accentColor(), ring));
    // Inset by half the pen width so the stroke stays inside the disc. With the 1.5 accent ring
    // the ellipse runs from 0.75 to 13.25.
    painter.drawEllipse(circle.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
    return swatch;
}

// The menu holds two disabled rows that only display the route's short label and its reason, then
// a separator, then the one actionable entry, which asks the view model to override the automatic
// route.
RouteChip::RouteChip(StudioViewModel& vm, QWidget* parent) : QToolButton(parent), vm_(vm), menu_(new QMenu(this)) {
    setObjectName(QStringLiteral("routeChip"));
    setPopupMode(QToolButton::InstantPopup);
    setAutoRaise(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Routing mode"));
    label_ = menu_->addAction(QString());
    label_->setEnabled(false);
    reason_ = menu_->addAction(QString());
    reason_->setEnabled(false);
    menu_->addSeparator();
    override_ = menu_->addAction(QString());
    connect(override_, &QAction::triggered, this, [this] { vm_.overrideAutoRoute(); });
    setMenu(menu_);
    // Hides the style's arrow, because paintEvent draws its own chevron.
    setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
}

// Stores the route for sizeHint and paintEvent, then rewrites every menu text. The override entry
// names the other engine from routeOverrideMode and is disabled while a trace is running.
// updateGeometry is needed because the chip label, and with it the chip's width, changes with the
// selected mode.
void RouteChip::refresh(const RouteDecisionDTO& route) {
    route_ = route;
    const QString shortLabel = routeShortLabel(route);
    label_->setText(shortLabel);
    reason_->setText(QString::fromStdString(route.reason));
    override_->setText(QStringLiteral("Switch to ") + QString::fromStdString(label(routeOverrideMode(route))));
    override_->setEnabled(!vm_.isRunning());
    setToolTip(shortLabel + QStringLiteral(" \u2014 ") + QString::fromStdString(route.reason));
    setAccessibleDescription(shortLabel);
    setText(routeChipLabel(route));
    updateGeometry();
    update();
}

// Mirrors the x steps of paintEvent: 7 padding, 10 icon, 4 gap, label, 4 gap, 8 chevron, 7
// padding. A label 20 pixels wide gives a width of 60; the height is the font height plus 6.
QSize RouteChip::sizeHint() const {
    const QFontMetrics metrics(stageFont(TextStyle::caption2, QFont::Medium));
    return {7 + 10 + 4 + metrics.horizontalAdvance(routeChipLabel(route_)) + 4 + kChevronSize + 7, metrics.height() + 6};
}

void RouteChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCapsule(painter, rect(), withAlpha(primaryTextColor(), 0.06), hasFocus());
    // A tracer route draws a grid symbol in the warning colour; a model route draws sparkles in
    // the accent colour.
    const bool pixel = routeIsPixelTrace(route_);
    const QColor symbolInk = pixel ? WCAGStatusColors::warningText() : accentColor();
    const QString symbol = pixel ? QStringLiteral("square.grid.3x3") : QStringLiteral("sparkles");
    int x = 7;
    painter.drawPixmap(x, (height() - 10) / 2, tintedStudioIcon(symbol, symbolInk).pixmap(10, 10));
    x += 10 + 4;
    const QFont font = stageFont(TextStyle::caption2, QFont::Medium);
    painter.setFont(font);
    painter.setPen(primaryTextColor());
    const QString text = routeChipLabel(route_);
    const int textWidth = QFontMetrics(font).horizontalAdvance(text);
    painter.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter, text);
    x += textWidth + 4;
    painter.drawPixmap(x, (height() - kChevronSize) / 2, chevron());
}

BackdropMenuButton::BackdropMenuButton(StudioViewModel& vm, QWidget* parent)
    : QToolButton(parent), vm_(vm), menu_(new QMenu(this)) {
    setObjectName(QStringLiteral("backdropMenu"));
    setPopupMode(QToolButton::InstantPopup);
    setAutoRaise(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Canvas backdrop"));
    setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    // Adds one checkable entry per backdrop and stores the enum's integer in the action data, so
    // refresh can match entries to the setting without relying on their order.
    for (CanvasBackdrop backdrop : allCases<CanvasBackdrop>()) {
        QAction* entry = menu_->addAction(QString::fromStdString(label(backdrop)));
        entry->setCheckable(true);
        entry->setData(static_cast<int>(backdrop));
        connect(entry, &QAction::triggered, this, [this, backdrop] { vm_.setCanvasBackdrop(backdrop); });
    }
    setMenu(menu_);
}

// Checks only the entry whose data equals the current setting and clears the rest. The entries are
// checkable but share no group that would do this for them.
void BackdropMenuButton::refresh() {
    const CanvasBackdrop setting = vm_.canvasBackdrop();
    for (QAction* entry : menu_->actions())
        entry->setChecked(entry->data().toInt() == static_cast<int>(setting));
    setToolTip(backdropTooltip(setting));
    setAccessibleDescription(QString::fromStdString(label(setting)));
    update();
}

void BackdropMenuButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hasFocus()) {
        painter.setPen(QPen(withAlpha(accentColor(), 0.7), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
    // The swatch, a 4-point gap and the chevron are centred as one block 14 + 4 + 8 = 26 wide; at
    // the 36-wide size hint, x is 5.
    const int contentWidth = kSwatchSide + 4 + kChevronSize;
    const int x = (width() - contentWidth) / 2;
    painter.drawPixmap(x, (height() - kSwatchSide) / 2,
                       backdropSwatch(vm_.resolvedCanvasBackdrop(), vm_.canvasBackdrop(), devicePixelRatioF()));
    painter.drawPixmap(x + kSwatchSide + 4, (height() - kChevronSize) / 2, chevron());
}

// Lays out three buttons in a tight row: zoom out, a percentage label that is itself a button
// resetting to fit, and zoom in. The fixed size policy keeps the group from stretching inside the
// bar.
ZoomControls::ZoomControls(StudioViewModel& vm, QWidget* parent) : QWidget(parent), vm_(vm) {
    setObjectName(QStringLiteral("zoomControls"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    out_ = makeSymbolButton(QStringLiteral("minus.magnifyingglass"), QStringLiteral("Zoom Out"), primaryTextColor(), 14, this);
    label_ = new QToolButton(this);
    label_->setAutoRaise(true);
    label_->setFocusPolicy(Qt::StrongFocus);
    label_->setFont(stageFont(TextStyle::caption, QFont::Normal, true));
    label_->setMinimumSize(36, 24);
    label_->setAccessibleName(QStringLiteral("Canvas Zoom"));
    label_->setProperty("accessibleHint", QStringLiteral("Click to reset zoom to fit"));
    in_ = makeSymbolButton(QStringLiteral("plus.magnifyingglass"), QStringLiteral("Zoom In"), primaryTextColor(), 14, this);
    row->addWidget(out_);
    row->addWidget(label_);
    row->addWidget(in_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(out_, &QToolButton::clicked, this, [this] { vm_.zoomOut(); });
    connect(in_, &QToolButton::clicked, this, [this] { vm_.zoomIn(); });
    connect(label_, &QToolButton::clicked, this, [this] { vm_.zoomFit(); });
}

// Reads the fit state and scale on each call. The visible text truncates and the spoken text
// rounds, so the two can differ by one percent.
void ZoomControls::refresh() {
    label_->setText(zoomLabelText(vm_.fitToWindow(), vm_.zoomScale()));
    label_->setAccessibleDescription(zoomSpokenValue(vm_.fitToWindow(), vm_.zoomScale()));
}

}  // namespace qv::app
