/*
 * Animates one progress value from 0 to 1 with a QVariantAnimation; each step records it, sets the
 * overlay's opacity effect and calls the relayout callback, which reads slideOffset() to place the
 * overlay. The presence object is a child of the overlay and deleted with it, and the overlay is
 * held by QPointer, so a step after the overlay is gone only records progress.
 */
#include "app/views/stage/overlay_presence.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

#include "app/views/reduced_motion.h"

namespace qv::app {
namespace {

constexpr int kTransitionMs = 160;
// How far an overlay travels while it slides in.
constexpr int kSlideDistance = 16;

}  // namespace

OverlayPresence::OverlayPresence(QWidget& overlay, Edge edge, std::function<void()> relayout)
    : QObject(&overlay), overlay_(&overlay), edge_(edge), relayout_(std::move(relayout)) {
    animation_.setDuration(kTransitionMs);
    animation_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { apply(value.toDouble()); });
    // A reversal before the first step changes no value: the end is applied all the same.
    connect(&animation_, &QAbstractAnimation::finished, this, [this] { apply(present_ ? 1.0 : 0.0); });
    // Starts absent: hidden with progress 0.
    overlay.hide();
}

void OverlayPresence::setPresent(bool present) {
    if (present == present_)
        return;
    present_ = present;
    // Reduced motion is read anew on every change of presence.
    slides_ = !prefersReducedMotion();
    animation_.stop();
    // Starting from the current progress lets a reversal mid-way run back from where it stands,
    // with no jump.
    animation_.setStartValue(progress_);
    animation_.setEndValue(present ? 1.0 : 0.0);
    if (present && overlay_)
        overlay_->show();
    animation_.start();
}

int OverlayPresence::slideOffset() const {
    if (!slides_)
        return 0;
    // Progress 0.5 gives 8 points: negative (upwards) for the top edge, positive for the bottom.
    const int distance = static_cast<int>((1.0 - progress_) * kSlideDistance);
    return edge_ == Edge::top ? -distance : distance;
}

void OverlayPresence::apply(double progress) {
    progress_ = progress;
    if (!overlay_)
        return;
    if (progress >= 1.0) {
        // At full presence the effect is removed and the overlay draws without it.
        overlay_->setGraphicsEffect(nullptr);
    } else {
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(overlay_->graphicsEffect());
        if (fade == nullptr) {
            fade = new QGraphicsOpacityEffect(overlay_);
            overlay_->setGraphicsEffect(fade);
        }
        fade->setOpacity(progress);
    }
    // Hides only once fully faded out and still not wanted.
    if (progress <= 0.0 && !present_) {
        overlay_->setGraphicsEffect(nullptr);
        overlay_->hide();
    }
    if (relayout_)
        relayout_();
}

}  // namespace qv::app
