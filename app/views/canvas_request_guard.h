#pragma once
// Lets the canvas page load nothing but itself and inline data: every other request, whatever
// made it, is blocked before it leaves the engine.

#include <QList>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

namespace qv::app {

bool isCanvasRequestAllowed(const QUrl& url);

class CanvasRequestGuard : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
  public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // What was refused, oldest first.
    const QList<QUrl>& blockedRequests() const { return blocked_; }

  private:
    QList<QUrl> blocked_;
};

}  // namespace qv::app
