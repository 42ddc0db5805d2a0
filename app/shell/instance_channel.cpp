#include "app/shell/instance_channel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QTimer>

#include "app/shell/instance_message.h"
#include "base/files/private_images.h"

namespace qv::app {
namespace {

constexpr const char* kSocketName = "studio.socket";
// A second start writes a few kilobytes at once; a peer that takes longer is dropped, so a stuck
// or hostile client cannot hold the listener's memory.
constexpr int kConnectionTimeoutMs = 5000;
constexpr int kSendTimeoutMs = 2000;

bool peerIsThisUser(qintptr descriptor) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == ::geteuid();
}

}  // namespace

std::optional<std::filesystem::path> studioInstanceSocket() {
    try {
        return PrivateImages::folder() / kSocketName;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool sendToRunningInstance(const std::filesystem::path& socket, const std::vector<std::filesystem::path>& files) {
    QLocalSocket connection;
    connection.connectToServer(QString::fromStdString(socket.string()));
    if (!connection.waitForConnected(kSendTimeoutMs))
        return false;
    connection.write(encodeInstanceMessage(files));
    while (connection.bytesToWrite() > 0)
        if (!connection.waitForBytesWritten(kSendTimeoutMs))
            return false;
    connection.disconnectFromServer();
    if (connection.state() != QLocalSocket::UnconnectedState)
        connection.waitForDisconnected(kSendTimeoutMs);
    return true;
}

// The socket keeps Qt's default options: with access options Qt binds elsewhere and renames the
// socket into place, over a running studio's. The 0700 folder keeps other users out.
StudioInstanceListener::StudioInstanceListener(QObject* parent) : QObject(parent) {
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* connection = server_.nextPendingConnection()) accept(connection);
    });
}

bool StudioInstanceListener::listen(const std::filesystem::path& socket) {
    const QString name = QString::fromStdString(socket.string());
    if (server_.listen(name))
        return true;
    if (server_.serverError() != QAbstractSocket::AddressInUseError)
        return false;
    // A studio that started at the same moment may have just taken the name; only a file nobody
    // answers at (left by a studio that ended without closing) is taken over.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(kSendTimeoutMs)) {
        probe.abort();
        return false;
    }
    QLocalServer::removeServer(name);
    return server_.listen(name);
}

void StudioInstanceListener::accept(QLocalSocket* connection) {
    connection->setParent(this);
    if (!peerIsThisUser(connection->socketDescriptor())) {
        connection->abort();
        connection->deleteLater();
        return;
    }
    // What one peer sent so far; an oversized or late message is dropped whole.
    struct Incoming {
        QByteArray bytes;
        bool dropped = false;
    };
    auto incoming = std::make_shared<Incoming>();
    const auto drop = [connection, incoming] {
        incoming->dropped = true;
        connection->abort();
    };
    const auto takeAvailable = [connection, incoming, drop] {
        if (incoming->dropped)
            return;
        incoming->bytes += connection->read(static_cast<qint64>(kMaxInstanceMessageBytes) + 1 - incoming->bytes.size());
        if (static_cast<std::size_t>(incoming->bytes.size()) > kMaxInstanceMessageBytes)
            drop();
    };
    auto* deadline = new QTimer(connection);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, connection, drop);
    connect(connection, &QLocalSocket::readyRead, connection, takeAvailable);
    connect(connection, &QLocalSocket::disconnected, this, [this, connection, incoming, takeAvailable] {
        takeAvailable();
        connection->deleteLater();
        if (incoming->dropped)
            return;
        incoming->dropped = true;  // a message is taken once
        if (const auto files = decodeInstanceMessage(incoming->bytes))
            emit filesReceived(*files);
    });
    deadline->start(kConnectionTimeoutMs);
    takeAvailable();
}

}  // namespace qv::app
