#pragma once
// How a floating overlay of the stage comes and goes: sliding in from its edge while fading in,
// and out the same way, in 0.16 seconds with an ease-out curve; with reduced motion it only
// fades. The stage asks for presence; the overlay is hidden once it has faded out.

#include <functional>

#include <QObject>
#include <QPointer>
#include <QVariantAnimation>

class QGraphicsOpacityEffect;
class QWidget;

namespace qv::app {

class OverlayPresence : public QObject {
    Q_OBJECT

  public:
    enum class Edge { top, bottom };

    // `relayout` places the overlay again (the stage reads slideOffset() while placing it).
    OverlayPresence(QWidget& overlay, Edge edge, std::function<void()> relayout);

    void setPresent(bool present);
    bool isPresent() const { return present_; }
    // Points the overlay stands off its place towards its edge; 0 once it has arrived.
    int slideOffset() const;

  private:
    void apply(double progress);

    QPointer<QWidget> overlay_;
    Edge edge_;
    std::function<void()> relayout_;
    QVariantAnimation animation_;
    bool present_ = false;
    double progress_ = 0;
    bool slides_ = true;
};

}  // namespace qv::app
