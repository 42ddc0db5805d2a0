#pragma once
// The native view that shows a finished conversion on the canvas page. It loads the page from
// the app's own scheme into a private, off-the-record profile, sends the page what changed, and
// turns the page's messages and touchpad pinches into the four callbacks.

#include <functional>

#include <QWebEngineView>

#include "app/views/canvas_dispatcher.h"
#include "app/views/canvas_messages.h"
#include "app/views/canvas_payloads.h"

class QWebChannel;
class QWebEngineProfile;

namespace qv::app {

class CanvasChannel;
class CanvasRequestGuard;
class CanvasSchemeHandler;
class CanvasWebPage;

struct CanvasCallbacks {
    std::function<void(double factor)> onZoomMultiplier;
    std::function<void(const NormalizedRect& region)> onRegionSelected;
    std::function<void(bool enabled)> onToggleRegionMode;
    std::function<void()> onRegionTooSmall;
};

class SVGWebCanvasView : public QWebEngineView {
    Q_OBJECT
  public:
    explicit SVGWebCanvasView(QWidget* parent = nullptr);
    ~SVGWebCanvasView() override;

    // Takes the latest inputs; what changed reaches the page once it has loaded.
    void setInputs(const CanvasInputs& inputs, CanvasCallbacks callbacks);

    bool isPageLoaded() const { return dispatcher_.isLoaded(); }
    const CanvasChannel& channel() const { return *channel_; }
    const CanvasRequestGuard& requestGuard() const { return *requestGuard_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void configureProfile();
    void configurePage();
    void deliver(const CanvasMessage& message);
    void handlePinch(double magnificationIncrement, QPointF location);

    CanvasCallbacks callbacks_;
    CanvasDispatcher dispatcher_;
    CanvasSchemeHandler* schemeHandler_;
    CanvasRequestGuard* requestGuard_;
    QWebEngineProfile* profile_;
    CanvasWebPage* page_;
    QWebChannel* webChannel_;
    CanvasChannel* channel_;
};

}  // namespace qv::app
