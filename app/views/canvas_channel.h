#pragma once
// The one object the canvas page sees on its channel. It has a single entry, post(), which
// accepts only the page's message shapes and hands them to the host one main-loop turn later.

#include <functional>

#include <QJsonValue>
#include <QObject>

#include "app/views/canvas_messages.h"

namespace qv::app {

class CanvasChannel : public QObject {
    Q_OBJECT
  public:
    using Handler = std::function<void(const CanvasMessage&)>;

    using QObject::QObject;
    void setHandler(Handler handler) { handler_ = std::move(handler); }
    // Every call that reached the app, well-formed or not.
    int postCount() const { return postCount_; }

    Q_INVOKABLE void post(const QJsonValue& body);

  private:
    Handler handler_;
    int postCount_ = 0;
};

}  // namespace qv::app
