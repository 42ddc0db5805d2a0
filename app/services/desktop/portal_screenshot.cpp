/*
 * Asks the desktop portal for an interactive screenshot over D-Bus and hands the result to a Done
 * callback. request subscribes a heap PortalScreenshotResponse to the Response signal on the
 * request path it predicts, then calls Screenshot; when subscribing or the call fails, it deletes
 * the waiter and passes done to fallback instead. The waiter schedules its own deletion when its
 * slot runs and copies the portal's file into a new private image.
 */
#include "app/services/desktop/portal_screenshot.h"

#include <random>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QFile>
#include <QUrl>

#include "base/files/private_images.h"

namespace qv::app {

namespace {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";

// The request's object path is known before the call from our bus name and a token of our own,
// so the Response signal is subscribed to before it can be sent.
QString requestPath(const QDBusConnection& bus, const QString& token) {
    // baseService is a unique name such as ":1.42"; the leading colon is dropped and dots become
    // underscores, giving 1_42 in the path.
    QString sender = bus.baseService().mid(1);
    sender.replace('.', '_');
    return QString(kPortalPath) + "/request/" + sender + "/" + token;
}

}  // namespace

void PortalScreenshotResponse::response(uint code, const QVariantMap& results) {
    // deleteLater comes first so every path below frees the waiter, which stays alive until
    // control returns to the event loop.
    deleteLater();
    // 0 is success, 1 the user's cancel, anything else a failure: only success yields a picture.
    const QUrl uri(results.value("uri").toString());
    // A cancel, a failure and a URI that is not a local file all end as none, with no message.
    if (code != 0 || !uri.isLocalFile()) {
        done_(IncomingImage::none());
        return;
    }
    QFile file(uri.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        done_(IncomingImage::refused("Could not read the screen capture: " + file.errorString().toStdString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    try {
        // The capture's bytes are copied unchanged into a new quorvel-capture- private file.
        done_(IncomingImage::at(PrivateImages::writeNew(
            "quorvel-capture-", std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size()))));
    } catch (const std::exception& error) {
        done_(IncomingImage::refused(std::string("Could not keep the screen capture: ") + error.what()));
    }
}

namespace PortalScreenshot {

bool available() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus or its interface, the portal counts as absent.
    if (!bus.isConnected() || !bus.interface())
        return false;
    // A portal that is not running yet still counts when the bus can start it on demand.
    return bus.interface()->isServiceRegistered(kPortalService).value() ||
           bus.interface()->activatableServiceNames().value().contains(kPortalService);
}

void request(Done done, std::function<void(Done)> fallback) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The token comes from random_device, so separate requests get different request paths.
    const QString token = "quorvel" + QString::number(std::random_device{}());
    const QString path = requestPath(bus, token);
    // The waiter holds a copy of done; on the failing paths below it is deleted here before
    // fallback runs.
    auto* waiter = new PortalScreenshotResponse(done);
    if (!bus.connect(kPortalService, path, kRequestInterface, "Response", waiter,
                     SLOT(response(uint, QVariantMap)))) {
        delete waiter;
        fallback(std::move(done));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                       "org.freedesktop.portal.Screenshot", "Screenshot");
    call << QString() << QVariantMap{{"interactive", true}, {"handle_token", token}};
    // The call blocks until the portal returns the request handle; the picture itself arrives
    // later through the Response signal.
    const QDBusReply<QDBusObjectPath> reply = bus.call(call);
    if (!reply.isValid()) {
        bus.disconnect(kPortalService, path, kRequestInterface, "Response", waiter, SLOT(response(uint, QVariantMap)));
        delete waiter;
        fallback(std::move(done));
        return;
    }
    // Portals older than the handle token answer on a path of their own choosing.
    if (const QString answered = reply.value().path(); answered != path) {
        bus.disconnect(kPortalService, path, kRequestInterface, "Response", waiter, SLOT(response(uint, QVariantMap)));
        // The subscription moves to the path the portal actually returned.
        bus.connect(kPortalService, answered, kRequestInterface, "Response", waiter, SLOT(response(uint, QVariantMap)));
    }
}

}  // namespace PortalScreenshot

}  // namespace qv::app
