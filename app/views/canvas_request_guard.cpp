/*
 * Allows only the exact canvas page URL and data URLs; each other request is blocked and its URL
 * appended to the blocked list.
 */
#include "app/views/canvas_request_guard.h"

#include "app/views/canvas_scheme.h"

namespace qv::app {

bool isCanvasRequestAllowed(const QUrl& url) {
    return url == canvasPageUrl() || url.scheme() == QLatin1String("data");
}

void CanvasRequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (isCanvasRequestAllowed(info.requestUrl()))
        return;
    info.block(true);
    blocked_.append(info.requestUrl());
}

}  // namespace qv::app
