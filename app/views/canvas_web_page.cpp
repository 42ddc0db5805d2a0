#include "app/views/canvas_web_page.h"

#include "app/views/canvas_scheme.h"

namespace qv::app {

CanvasWebPage::CanvasWebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

bool CanvasWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    const bool initialLoad = type == NavigationTypeTyped || type == NavigationTypeOther;
    if (pageNavigationUsed_ || !isMainFrame || !initialLoad || url != canvasPageUrl())
        return false;
    pageNavigationUsed_ = true;
    return true;
}

QWebEnginePage* CanvasWebPage::createWindow(WebWindowType) {
    return nullptr;
}

// The page reports nothing; what the engine says about refused content stays out of the app's
// output.
void CanvasWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) {}

}  // namespace qv::app
