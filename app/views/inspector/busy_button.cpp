/*
 * A painted spinner, and a button that swaps its face for that spinner and a busy text. The button
 * owns a child overlay that is transparent to the mouse: a row holding the spinner and a label,
 * centred by stretches on both sides. setBusy either clears the text and icon and shows the
 * overlay, or hides the overlay and restores the stored face. setFace records the title and symbol
 * even while the button is busy, so a face set mid-operation appears once the operation ends.
 */
#include "app/views/inspector/busy_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "app/views/studio_icons.h"

namespace qv::app::inspector {
namespace {

constexpr int kSpinnerTicks = 8;
constexpr int kSpinnerStepMs = 90;

}  // namespace

BusySpinner::BusySpinner(int side, QWidget* parent) : QWidget(parent) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_.setInterval(kSpinnerStepMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Each 90 ms timeout advances the step through 0..7 and schedules a repaint.
        step_ = (step_ + 1) % kSpinnerTicks;
        update();
    });
}

// The timer runs only while the spinner is visible, so a hidden spinner receives no ticks.
void BusySpinner::showEvent(QShowEvent*) { timer_.start(); }
void BusySpinner::hideEvent(QHideEvent*) { timer_.stop(); }

void BusySpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const double radius = width() / 2.0;
    QColor tick = toneColor(Tone::secondary);
    for (int i = 0; i < kSpinnerTicks; ++i) {
        // The newest tick is darkest; the others fade behind it.
        const int age = (kSpinnerTicks + step_ - i) % kSpinnerTicks;
        tick.setAlphaF(float(1.0 - 0.8 * age / kSpinnerTicks));
        // The stroke is a quarter of the radius wide, and never thinner than 1.5.
        painter.setPen(QPen(tick, std::max(1.5, radius / 4), Qt::SolidLine, Qt::RoundCap));
        painter.save();
        painter.rotate(360.0 * i / kSpinnerTicks);
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.9));
        painter.restore();
    }
}

BusyButton::BusyButton(const QString& title, const QString& symbol, ControlSize size, ButtonStyle style,
                       QWidget* parent)
    : InspectorButton(size, parent), busyFace_(new QWidget(this)), busyLabel_(new QLabel) {
    setButtonStyle(this, style);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The spinner is 2 smaller than the icon: 14 for regular controls, 11 otherwise.
    const int side = size == ControlSize::regular ? 16 : 13;
    setIconSize(QSize(side, side));
    busyLabel_->setFont(font());
    busyLabel_->setTextFormat(Qt::PlainText);
    busyRow_ = new QHBoxLayout(busyFace_);
    busyRow_->setContentsMargins(0, 0, 0, 0);
    busyRow_->addStretch(1);
    busyRow_->addWidget(new BusySpinner(side - 2));
    busyRow_->addWidget(busyLabel_);
    busyRow_->addStretch(1);
    busyFace_->setAttribute(Qt::WA_TransparentForMouseEvents);
    busyFace_->hide();
    setFace(title, symbol);
}

void BusyButton::setFace(const QString& title, const QString& symbol) {
    title_ = title;
    symbol_ = symbol;
    if (busy_)
        return;
    setText(buttonTitle(title_));
    setIcon(symbol_.isEmpty() ? QIcon() : studioIcon(symbol_));
    setAccessibleName(title_);
}

void BusyButton::setBusy(bool busy, const QString& busyText, int spacing) {
    // The spacing and busy text are updated even when the state does not change, so a running
    // operation can change its text.
    busyRow_->setSpacing(spacing);
    if (busy) {
        busyLabel_->setText(busyText);
        setAccessibleName(busyText);
    }
    if (busy == busy_)
        return;
    busy_ = busy;
    if (busy) {
        // The face goes, the button keeps its width and makes room for the busy text.
        setMinimumWidth(std::max(sizeHint().width(), busyFace_->sizeHint().width() + 12));
        setText({});
        setIcon({});
        busyFace_->setGeometry(rect());
        busyFace_->show();
    } else {
        busyFace_->hide();
        setMinimumWidth(0);
        setFace(title_, symbol_);
    }
}

void BusyButton::resizeEvent(QResizeEvent* event) {
    InspectorButton::resizeEvent(event);
    // Keeps the overlay covering the whole button after every resize.
    busyFace_->setGeometry(rect());
}

QString BusyButton::busyText() const { return busy_ ? busyLabel_->text() : QString(); }

}  // namespace qv::app::inspector
