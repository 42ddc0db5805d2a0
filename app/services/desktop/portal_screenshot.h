#pragma once
// The desktop portal's interactive Screenshot over D-Bus: the session's own capture, which also
// works where applications may not read the screen themselves (Wayland).

#include <functional>

#include <QObject>
#include <QVariantMap>

#include "app/services/desktop_outcomes.h"

namespace qv::app::PortalScreenshot {

using Done = std::function<void(IncomingImage)>;

// Whether the session bus has the portal, running or ready to be started.
bool available();

// Asks the portal for an interactive capture. The answer (the picture copied into the private
// image folder, or nothing when the user cancelled) reaches `done` once, later; a portal that
// refuses the request passes `done` on to `fallback` instead.
void request(Done done, std::function<void(Done)> fallback);

}  // namespace qv::app::PortalScreenshot

namespace qv::app {

// Waits for the portal's Response signal of one request; deletes itself after it.
class PortalScreenshotResponse : public QObject {
    Q_OBJECT
  public:
    explicit PortalScreenshotResponse(PortalScreenshot::Done done) : done_(std::move(done)) {}

  public slots:
    void response(uint code, const QVariantMap& results);

  private:
    PortalScreenshot::Done done_;
};

}  // namespace qv::app
