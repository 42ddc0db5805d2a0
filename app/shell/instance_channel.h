#pragma once
// One studio per user: the first start listens on a local socket in the user's private runtime
// folder; a later start hands its files to it and exits. The listener takes a message only from
// a peer of its own user (SO_PEERCRED), reads at most a message's cap, gives each connection a
// few seconds, and passes only well-formed messages on (instance_message.h).

#include <filesystem>
#include <memory>
#include <vector>

#include <QLocalServer>
#include <QObject>

class QLocalSocket;

namespace qv::app {

// The socket's place: "studio.socket" in the 0700 runtime folder; none when the folder cannot be
// made private (the studio then runs without the one-instance rule).
std::optional<std::filesystem::path> studioInstanceSocket();

// Hands the files to the studio listening at `socket`; false when none answers there.
bool sendToRunningInstance(const std::filesystem::path& socket, const std::vector<std::filesystem::path>& files);

class StudioInstanceListener : public QObject {
    Q_OBJECT

  public:
    explicit StudioInstanceListener(QObject* parent = nullptr);

    // Listens at `socket`, taking over a file no studio answers at; false when that fails or when
    // another studio answers there after all (it started at the same moment).
    bool listen(const std::filesystem::path& socket);

  signals:
    // The absolute paths of one message from a peer of this user.
    void filesReceived(const std::vector<std::filesystem::path>& files);

  private:
    void accept(QLocalSocket* connection);

    QLocalServer server_;
};

}  // namespace qv::app
