#pragma once
// The native view that shows a finished conversion on the canvas page. It loads the page from
// the app's own scheme into a private, off-the-record profile, sends the page what changed, and
// turns the page's messages and touchpad pinches into the four callbacks.

#include <chrono>
#include <functional>
#include <optional>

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
    // After its renderer died twice within a minute the page stays down until this is called.
    bool hasGivenUp() const { return gaveUp_; }
    void reloadAfterGivingUp();
    const CanvasChannel& channel() const { return *channel_; }
    const CanvasRequestGuard& requestGuard() const { return *requestGuard_; }

  signals:
    // The page's renderer died. `reloading`: the page is loading again and will show the latest
    // inputs; false: it died again within a minute and the host stopped reloading it.
    void rendererLost(bool reloading);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void configureProfile();
    void configurePage();
    void deliver(const CanvasMessage& message);
    void rendererTerminated();
    void reloadPage();
    void handlePinch(double magnificationIncrement, QPointF location);

    CanvasCallbacks callbacks_;
    CanvasDispatcher dispatcher_;
    CanvasSchemeHandler* schemeHandler_;
    CanvasRequestGuard* requestGuard_;
    QWebEngineProfile* profile_;
    CanvasWebPage* page_;
    QWebChannel* webChannel_;
    CanvasChannel* channel_;
    std::optional<std::chrono::steady_clock::time_point> lastCrash_;
    bool gaveUp_ = false;
};

}  // namespace qv::app
