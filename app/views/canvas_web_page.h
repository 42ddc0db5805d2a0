#pragma once
// The canvas page's web page: the one navigation to the page itself is allowed, once; links,
// forms, reloads, frames, other addresses and new windows are refused.

#include <QWebEnginePage>

namespace qv::app {

class CanvasWebPage : public QWebEnginePage {
    Q_OBJECT
  public:
    explicit CanvasWebPage(QWebEngineProfile* profile, QObject* parent = nullptr);

    // Lets the page itself be loaded once more, as after its renderer died.
    void allowReload() { pageNavigationUsed_ = false; }

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;

  private:
    bool pageNavigationUsed_ = false;
};

}  // namespace qv::app
