#include "app/views/canvas_channel.h"

#include <QTimer>

namespace qv::app {

void CanvasChannel::post(const QJsonValue& body) {
    ++postCount_;
    const auto message = parseCanvasMessage(body);
    if (!message || !handler_)
        return;
    // Acted on after the delivery, with the handler as it stands now.
    QTimer::singleShot(0, this, [handler = handler_, message = *message] { handler(message); });
}

}  // namespace qv::app
