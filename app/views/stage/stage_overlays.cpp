/*
 * Builds two overlays for the stage. The first is the card shown while a trace has drawn nothing:
 * a spinner, a middle-elided "Vectorizing" title and the backend line. The card sizes itself to
 * its content, and refresh fills both labels from the view model. The second is the drop target,
 * which has no children and paints itself: a tinted rounded area, a dashed border just inside it,
 * and a centred capsule holding an icon and the drop label.
 */
#include "app/views/stage/stage_overlays.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/viewmodels/studio_view_model.h"
#include "app/views/stage/busy_spinner.h"
#include "app/views/stage/elided_label.h"
#include "app/views/stage/stage_style.h"
#include "app/views/studio_icons.h"

namespace qv::app {
namespace {

constexpr int kTitleMaxWidth = 280;
constexpr int kDropInset = 14;

}  // namespace

// The card is a rounded-rectangle material panel with radius 10, the given shadow and 22-point
// padding.
StreamingCenterCard::StreamingCenterCard(QWidget* parent)
    : MaterialPanel(Shape::roundedRectangle, 10, PanelShadow{0.1, 8, 2}, parent) {
    setObjectName(QStringLiteral("streamingCenterCard"));
    setPadding(22, 22);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);
    // With a fixed-size constraint the card always takes its column's size hint, so it grows and
    // shrinks with the title instead of with the stage.
    column->setSizeConstraint(QLayout::SetFixedSize);
    auto* spinner = new BusySpinner(20, this);
    title_ = new ElidedLabel(1, Qt::ElideMiddle, this);
    title_->setFont(stageFont(TextStyle::subheadline, QFont::Medium));
    // The title is capped at 280 points and elided in the middle, so a long session name keeps its
    // start and its end.
    title_->setMaximumWidth(kTitleMaxWidth);
    title_->setAlignment(Qt::AlignHCenter);
    backend_ = makeStageLabel(QString(), TextStyle::caption, QFont::Normal, secondaryTextColor(), this);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addWidget(title_, 0, Qt::AlignHCenter);
    column->addWidget(backend_, 0, Qt::AlignHCenter);
}

void StreamingCenterCard::refresh(const StudioViewModel& vm) {
    const SessionItem* session = vm.selectedSession();
    // Without a selection, the title reads "Vectorizing …" with an empty name.
    title_->setText(QStringLiteral("Vectorizing %1\u2026").arg(session ? QString::fromStdString(session->title) : QString()));
    setLabelColour(title_, primaryTextColor());
    backend_->setText(QString::fromStdString(vm.activeBackendDescription()));
    // The card must be resized again after the texts change so that the fixed-size layout fits the
    // new title.
    adjustSize();
}

DropOverlay::DropOverlay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dropOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A translucent background leaves the stage visible outside the painted parts.
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("Drop to Vectorize Locally"));
}

void DropOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = accentColor();
    // The target sits 14 points inside the widget on every side.
    const QRectF area = QRectF(rect()).adjusted(kDropInset, kDropInset, -kDropInset, -kDropInset);
    QPainterPath target;
    target.addRoundedRect(area, 12, 12);
    // The fill is the accent colour at 6% opacity.
    painter.fillPath(target, withAlpha(accent, 0.06));
    QPen dash(accent, 2, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    dash.setDashPattern({4, 3});  // 8 on, 6 off, in pen widths
    dash.setMiterLimit(10);
    painter.setPen(dash);
    // The stroke is inset by one point, half of its 2-point width, so it stays inside the filled
    // shape. Radius 11 keeps it concentric with the fill's radius of 12.
    painter.drawRoundedRect(area.adjusted(1, 1, -1, -1), 11, 11);

    // The label in a capsule at the centre.
    const QString text = QStringLiteral("Drop to Vectorize Locally");
    const QFont font = stageFont(TextStyle::headline, QFont::DemiBold);
    const QFontMetrics metrics(font);
    constexpr int kIcon = 16;
    // The capsule width is 16 padding, a 16-point icon, an 8-point gap, the text's advance and 16
    // padding. A text 180 points wide gives 236. The height is the line height plus 20.
    const QSizeF capsuleSize(16 + kIcon + 8 + metrics.horizontalAdvance(text) + 16, metrics.height() + 20);
    // The capsule is centred on the target area, not on the whole widget.
    const QRectF capsule(area.center() - QPointF(capsuleSize.width() / 2, capsuleSize.height() / 2), capsuleSize);
    QPainterPath pill;
    // A corner radius of half the height makes the ends fully round.
    pill.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.setPen(Qt::NoPen);
    painter.fillPath(pill, materialFillColor());
    // The icon starts after the 16-point left padding and is centred vertically.
    painter.drawPixmap(QPointF(capsule.left() + 16, capsule.center().y() - kIcon / 2.0),
                       tintedStudioIcon(QStringLiteral("square.and.arrow.down"), primaryTextColor()).pixmap(kIcon, kIcon));
    painter.setFont(font);
    painter.setPen(primaryTextColor());
    // The text box starts after the padding, the icon and the gap. It is two points wider than the
    // text's advance and as tall as the capsule, with the text centred vertically.
    painter.drawText(QRectF(capsule.left() + 16 + kIcon + 8, capsule.top(), metrics.horizontalAdvance(text) + 2,
                            capsule.height()),
                     Qt::AlignVCenter, text);
}

}  // namespace qv::app
