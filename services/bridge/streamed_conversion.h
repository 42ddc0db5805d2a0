#pragma once
// POST /convert/stream: one conversion reported as server-sent events while it runs, cancellable
// through POST /jobs/<id>/cancel, and remembered in the job store once it has finished.

#include <memory>

#include "services/bridge/http_message.h"

namespace qv {

class BridgeConnection;
class LocalBridgeServer;

namespace StreamedConversion {

// On a light worker: checks access, reads the options and decodes the image, which then waits as
// PNG under the bridge's image budget until the job ends; sends the head (200, chunked, "X-Quorvel-Job-Id")
// and the "queued" event, and queues the job on the heavy lane, which then owns the connection.
// Any failure before the head is answered as a JSON error.
void open(LocalBridgeServer& server, std::shared_ptr<BridgeConnection> connection, const ParsedHTTPRequest& request);

}  // namespace StreamedConversion
}  // namespace qv
