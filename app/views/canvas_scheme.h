#pragma once
// The app-owned URL scheme the canvas page is served from. The page is the only thing served;
// every load gets a fresh nonce, so only the page's own script can run in it.

#include <QByteArray>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace qv::app {

// The scheme must be known before the application object exists.
void registerCanvasScheme();

QByteArray canvasSchemeName();
QUrl canvasPageUrl();

// The page's markup with `nonce` in its policy and on its script, and the channel transport
// inlined into that script.
QByteArray canvasPageDocument(const QByteArray& nonce);

class CanvasSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
  public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace qv::app
