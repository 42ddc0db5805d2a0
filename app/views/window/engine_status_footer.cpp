/*
 * Builds the engine status strip. EngineStatusButton lays out an indicator, a title over a
 * subtitle and a chevron, all as labels that clicks pass through, and paints only its own focus
 * ring. EngineStatusFooter places it beside a Retry button, feeds both from the backend's state at
 * construction, on every stateChanged signal and on palette or theme changes, and paints a faint
 * fill while hovered. The texts, indicator, colour and Retry flag come from
 * engineStatusPresentation; these widgets only copy them into their labels.
 */
#include "app/views/window/engine_status_footer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/services/studio_engine_backend.h"
#include "app/views/stage/elided_label.h"
#include "app/views/stage/stage_style.h"
#include "app/views/studio_icons.h"

namespace qv::app {
namespace {

constexpr int kDotSize = 8;
constexpr int kGlyphSize = 12;  // the caption size

QPixmap dotPixmap(const QColor& colour, qreal ratio) {
    // The pixmap holds kDotSize times the ratio in device pixels and declares that ratio, so it
    // shows at 8 logical pixels: at ratio 2 it is 16 by 16 device pixels drawn as 8 by 8.
    QPixmap pixmap(QSize(kDotSize, kDotSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0, 0, kDotSize, kDotSize));
    return pixmap;
}

}  // namespace

EngineStatusButton::EngineStatusButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Open CPU Model Weights & Engine Settings"));
    setAccessibleDescription(QStringLiteral("Opens CPU model weights and engine settings"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    indicatorLabel_ = new QLabel(this);
    // The fixed width keeps the texts in the same place whether the indicator is the 8 pixel dot
    // or the 12 pixel glyph.
    indicatorLabel_->setFixedWidth(kGlyphSize);
    indicatorLabel_->setAlignment(Qt::AlignCenter);
    row->addWidget(indicatorLabel_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    title_ = new ElidedLabel(1, Qt::ElideRight, this);
    title_->setFont(stageFont(TextStyle::caption, QFont::Medium));
    subtitle_ = new ElidedLabel(1, Qt::ElideRight, this);
    subtitle_->setFont(stageFont(TextStyle::caption2));
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    row->addSpacing(4);

    chevron_ = new QLabel(this);
    row->addWidget(chevron_, 0, Qt::AlignVCenter);
    // The labels only draw: every click lands on the button, empty space included.
    for (QWidget* part : {static_cast<QWidget*>(indicatorLabel_), static_cast<QWidget*>(title_),
                          static_cast<QWidget*>(subtitle_), static_cast<QWidget*>(chevron_)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void EngineStatusButton::show(const EngineStatusPresentation& presentation) {
    // Indicator and colour are kept for the indicator() and indicatorColour() accessors, since the
    // label itself only holds a pixmap.
    indicator_ = presentation.indicator;
    colour_ = presentation.colour;
    const qreal ratio = devicePixelRatioF();
    // An empty symbol means the dot, drawn here; a glyph is tinted in the status colour and
    // rendered at the caption size for this screen's pixel ratio.
    const QString symbol = engineStatusSymbol(presentation.indicator);
    indicatorLabel_->setPixmap(
        symbol.isEmpty()
            ? dotPixmap(presentation.colour, ratio)
            : tintedStudioIcon(symbol, presentation.colour).pixmap(QSize(kGlyphSize, kGlyphSize), ratio));
    title_->setText(presentation.title);
    setLabelColour(title_, primaryTextColor());
    subtitle_->setText(presentation.subtitle);
    setLabelColour(subtitle_, secondaryTextColor());
    // The chevron and Retry exclude each other: the chevron hides in the state where the footer
    // shows Retry.
    chevron_->setVisible(!presentation.showsRetry);
    chevron_->setPixmap(
        tintedStudioIcon(QStringLiteral("chevron.right"), tertiaryTextColor()).pixmap(QSize(10, 10), ratio));
    // Screen readers get title and subtitle together through the button, the widget that takes
    // focus.
    setAccessibleName(engineStatusAccessibleName(presentation));
}

QString EngineStatusButton::titleText() const {
    return title_->text();
}

QString EngineStatusButton::subtitleText() const {
    return subtitle_->text();
}

bool EngineStatusButton::showsChevron() const {
    // isHidden reports the chevron's own hidden flag, so the answer holds even before the window
    // is shown, when isVisible would be false.
    return !chevron_->isHidden();
}

void EngineStatusButton::paintEvent(QPaintEvent*) {
    // The labels draw the content; the button itself paints only a rounded accent ring, and only
    // while it has keyboard focus.
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withAlpha(accentColor(), 0.7), 2));
    // The one pixel inset keeps the 2 pixel pen inside the widget's rectangle.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
}

EngineStatusFooter::EngineStatusFooter(StudioEngineBackend& backend, std::function<void()> onOpenModels,
                                       std::function<void()> onRestartEngine, QWidget* parent)
    : QWidget(parent), backend_(backend) {
    // WA_Hover has Qt repaint the widget as the mouse enters and leaves it.
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(6);
    status_ = new EngineStatusButton(this);
    row->addWidget(status_, 1);
    retry_ = new QPushButton(QStringLiteral("Retry"), this);
    retry_->setAccessibleName(QStringLiteral("Retry starting local CPU engine"));
    styleButton(retry_, ButtonLook::bordered, ControlSize::mini);
    row->addWidget(retry_, 0, Qt::AlignVCenter);

    // Each callback is moved into its lambda, which lives as long as the connection to this
    // footer.
    connect(status_, &QAbstractButton::clicked, this, [open = std::move(onOpenModels)] { open(); });
    connect(retry_, &QPushButton::clicked, this, [restart = std::move(onRestartEngine)] { restart(); });
    connect(&backend_, &StudioEngineBackend::stateChanged, this, &EngineStatusFooter::refresh);
    // The first refresh fills the strip before any stateChanged signal arrives.
    refresh();
}

void EngineStatusFooter::refresh() {
    // The appearance argument defaults to currentAppearance() at each call, so a refresh after an
    // appearance change picks the matching status colours.
    const EngineStatusPresentation presentation = engineStatusPresentation(backend_.state());
    status_->show(presentation);
    retry_->setVisible(presentation.showsRetry);
}

void EngineStatusFooter::paintEvent(QPaintEvent*) {
    if (!hovered_)
        return;
    QPainter painter(this);
    // A 5 percent tint of the primary text colour marks the hover; without hover nothing is
    // painted and the parent shows through.
    painter.fillRect(rect(), withAlpha(primaryTextColor(), 0.05));
}

void EngineStatusFooter::enterEvent(QEnterEvent* event) {
    // update() schedules the repaint that shows the fill; leaveEvent does the same to clear it.
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void EngineStatusFooter::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

void EngineStatusFooter::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // On a palette or theme change the base handler runs first, then Retry is restyled and the
    // strip refreshed so the status colours and chevron tint match the new appearance.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ThemeChange) {
        styleButton(retry_, ButtonLook::bordered, ControlSize::mini);
        refresh();
    }
}

}  // namespace qv::app
