#pragma once
// POST /convert/stream: one conversion reported as server-sent events while it runs, cancellable
// through POST /jobs/<id>/cancel, and remembered in the job store once it has finished.

#include <memory>

#include "services/bridge/http_message.h"

namespace qv {

class BridgeConnection;
class LocalBridgeServer;

namespace StreamedConversion {

// On a heavy worker: checks access, reads the options and decodes the image, sends the head
// (200, chunked, "X-Quorvel-Job-Id") and starts the job on a thread of its own, which then owns
// the connection. Any failure before the head is answered as a JSON error.
void open(LocalBridgeServer& server, std::shared_ptr<BridgeConnection> connection, const ParsedHTTPRequest& request);

}  // namespace StreamedConversion
}  // namespace qv
