#include "app/views/svg_web_canvas_view.h"

#include <QNativeGestureEvent>
#include <QWebChannel>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "app/views/canvas_channel.h"
#include "app/views/canvas_request_guard.h"
#include "app/views/canvas_scheme.h"
#include "app/views/canvas_web_page.h"

namespace qv::app {
namespace {

// A renderer that dies again this soon after a reload would only die in a loop.
constexpr auto kCrashLoopWindow = std::chrono::minutes(1);

}  // namespace

SVGWebCanvasView::SVGWebCanvasView(QWidget* parent)
    : QWebEngineView(parent),
      dispatcher_([this](const std::string& statement) { page_->runJavaScript(QString::fromStdString(statement)); }),
      schemeHandler_(new CanvasSchemeHandler(this)),
      requestGuard_(new CanvasRequestGuard(this)),
      profile_(new QWebEngineProfile(this)),
      page_(new CanvasWebPage(profile_, this)),
      webChannel_(new QWebChannel(this)),
      channel_(new CanvasChannel(this)) {
    configureProfile();
    configurePage();
    setPage(page_);
    // Files dropped on the canvas belong to the window's drop target, not to the page.
    setAcceptDrops(false);
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (!ok)
            return;
        if (focusProxy() != nullptr) {
            focusProxy()->installEventFilter(this);
            // The engine's own drawing widget takes drops by default; refused there, a drag goes
            // on to the window's drop target as it does everywhere else on the canvas.
            focusProxy()->setAcceptDrops(false);
        }
        dispatcher_.pageLoaded();
    });
    connect(page_, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status != QWebEnginePage::NormalTerminationStatus)
                    rendererTerminated();
            });
    page_->load(canvasPageUrl());
}

// The page went with its renderer: what it was sent is forgotten, and a fresh page gets the
// latest inputs once it has loaded. A second death within a minute is not answered with a
// reload, so that a document that kills the renderer cannot keep the app busy reloading it.
void SVGWebCanvasView::rendererTerminated() {
    dispatcher_.pageLost();
    const auto now = std::chrono::steady_clock::now();
    const bool again = lastCrash_ && now - *lastCrash_ < kCrashLoopWindow;
    lastCrash_ = now;
    if (again) {
        gaveUp_ = true;
        emit rendererLost(false);
        return;
    }
    reloadPage();
    emit rendererLost(true);
}

void SVGWebCanvasView::reloadAfterGivingUp() {
    if (!gaveUp_)
        return;
    gaveUp_ = false;
    lastCrash_.reset();
    reloadPage();
}

void SVGWebCanvasView::reloadPage() {
    page_->allowReload();
    page_->load(canvasPageUrl());
}

// The page goes before its profile, which the engine requires.
SVGWebCanvasView::~SVGWebCanvasView() {
    delete page_;
    delete profile_;
}

void SVGWebCanvasView::configureProfile() {
    profile_->installUrlSchemeHandler(canvasSchemeName(), schemeHandler_);
    profile_->setUrlRequestInterceptor(requestGuard_);
    profile_->setHttpCacheType(QWebEngineProfile::NoCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    connect(profile_, &QWebEngineProfile::downloadRequested, this,
            [](QWebEngineDownloadRequest* download) { download->cancel(); });
}

void SVGWebCanvasView::configurePage() {
    QWebEngineSettings* settings = page_->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    // The stage's backdrop shows around the artboard.
    page_->setBackgroundColor(Qt::transparent);

    channel_->setHandler([this](const CanvasMessage& message) { deliver(message); });
    webChannel_->registerObject(QStringLiteral("quorvel"), channel_);
    page_->setWebChannel(webChannel_);
}

void SVGWebCanvasView::setInputs(const CanvasInputs& inputs, CanvasCallbacks callbacks) {
    callbacks_ = std::move(callbacks);
    dispatcher_.update(inputs);
}

void SVGWebCanvasView::deliver(const CanvasMessage& message) {
    if (const auto* zoom = std::get_if<ZoomMessage>(&message)) {
        if (callbacks_.onZoomMultiplier)
            callbacks_.onZoomMultiplier(zoom->factor);
    } else if (const auto* region = std::get_if<RegionSelectedMessage>(&message)) {
        if (callbacks_.onRegionSelected)
            callbacks_.onRegionSelected(region->region);
    } else if (const auto* mode = std::get_if<RegionModeMessage>(&message)) {
        if (callbacks_.onToggleRegionMode)
            callbacks_.onToggleRegionMode(mode->enabled);
    } else if (callbacks_.onRegionTooSmall) {
        callbacks_.onRegionTooSmall();
    }
}

// Pinches zoom through the host, as wheel steps do; the engine's own page zoom never sees them.
bool SVGWebCanvasView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            handlePinch(gesture->value(), gesture->position());
            return true;
        }
    }
    return QWebEngineView::eventFilter(watched, event);
}

void SVGWebCanvasView::handlePinch(double magnificationIncrement, QPointF location) {
    const auto factor = pinchZoomFactor(magnificationIncrement);
    if (!factor)
        return;
    page_->runJavaScript(QStringLiteral("window.quorvelSetZoomAnchor(%1, %2);").arg(location.x()).arg(location.y()));
    if (callbacks_.onZoomMultiplier)
        callbacks_.onZoomMultiplier(*factor);
}

}  // namespace qv::app
