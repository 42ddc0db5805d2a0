#pragma once
// How local clients find a running bridge: the discovery record its server publishes, and the one
// place that record lives. Clients (batch, convert, the MCP tools, doctor) link this target alone,
// never the server.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "base/json/record_table.h"

namespace qv {

struct BridgeDiscoveryInfo {
    std::string host = "127.0.0.1";
    std::int64_t port = 0;
    std::string url;
    std::string token;  // 32 lower-case hex digits, or "" for a bridge that checks no token
    std::int32_t pid = 0;
    std::string version = "1.0.0";

    bool operator==(const BridgeDiscoveryInfo&) const = default;
};

template <>
struct RecordTable<BridgeDiscoveryInfo> {
    using R = BridgeDiscoveryInfo;
    static constexpr std::string_view name = "BridgeDiscoveryInfo";
    static constexpr auto members = std::tuple{
        field("host", &R::host),
        field("port", &R::port),
        field("url", &R::url),
        field("token", &R::token),
        field("pid", &R::pid),
        field("version", &R::version),
    };
};

// Every key is required when reading, as the JSON library converts (LibraryRecordFamily).
void to_json(nlohmann::json& j, const BridgeDiscoveryInfo& info);
void from_json(const nlohmann::json& j, BridgeDiscoveryInfo& info);

namespace BridgeDiscovery {

// $XDG_RUNTIME_DIR/quorvel/bridge.json when that variable holds an absolute path, else
// ~/.local/share/quorvel/bridge.json. Computed on every call; nothing is created.
std::filesystem::path defaultBridgeFileURL();

// Publishes the record: the folder is made (missing parents too) with mode 0700, and an existing
// folder must be a real folder of the effective user (it is narrowed to 0700); the file is created
// fresh with mode 0600 under a temporary name, synced, and renamed over any older one. The token
// inside is the bridge's access right, hence the care. Throws std::system_error naming the path.
void writeBridgeFile(const std::filesystem::path& file, const BridgeDiscoveryInfo& info);

// The one reader every client uses. Gives the record only when the file, opened without following
// a symbolic link or waiting for a FIFO's writer, is a regular file of the effective user with no
// group or other permission bits and at most 64 KiB, parses, holds an integer port 1..65535 and
// a pid that is a live process of this user (a dead pid means a stale file); else nothing. The
// `url` read is replaced by loopbackURL(port).
std::optional<BridgeDiscoveryInfo> readBridgeFile(const std::filesystem::path& file);

// "http://127.0.0.1:<port>", the only address a client sends the token to.
std::string loopbackURL(std::int64_t port);

// Deletes the file only while it still holds this pid and token, so a server that stops does not
// unpublish another one that wrote the file after it. Never throws; true when it deleted.
bool removeBridgeFileIfOwned(const std::filesystem::path& file, std::int32_t pid, const std::string& token);

}  // namespace BridgeDiscovery
}  // namespace qv
