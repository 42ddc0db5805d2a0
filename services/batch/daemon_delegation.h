#pragma once
// Handing batch files to a bridge that already runs on this machine: finding it through its
// discovery file and sending it one file at a time.

#include <filesystem>
#include <optional>
#include <stop_token>

#include <nlohmann/json.hpp>

#include "services/batch/batch_discovered_file.h"
#include "services/batch/batch_job_options.h"
#include "services/batch/batch_records.h"
#include "services/discovery/bridge_discovery.h"

namespace qv::BatchRunner {

// The bridge named by the discovery file when the file passes BridgeDiscovery::readBridgeFile and
// its GET /health answers 200 with a JSON object whose "status" is exactly "ok" within 1.5 s;
// else nothing. Never throws. Missing or mistyped "model_loaded", "precision" and "device" read
// as false, "q8" and kBridgeDeviceLabel.
std::optional<DaemonProbeStatus> probeDaemon(const std::filesystem::path& bridgeFileURL);

// Whether the probed bridge converts with the options' precision (ignoring case); in facetor mode,
// which decodes nothing, any bridge serves.
bool bridgeServes(const DaemonProbeStatus& status, const ConversionOptions& options);

// The JSON body of one batch-item request (engine/conversion/batch_item_body.h): the file (path,
// stem, base64 bytes when readable) and the job's conversion options.
nlohmann::json batchItemRequestBody(const BatchDiscoveredFile& item, const BatchJobOptions& options);

// POSTs the body to <loopback address of info.port>/bridge/batch-item with the token header when
// the token is not empty, waits up to 600 s and returns the decoded answer. Throws
// BatchRunnerError::daemonError ("Invalid daemon bridge URL." for a port outside 1..65535, or
// "Daemon batch request failed: " + the body for a status other than 200),
// LoopbackHTTP::TransportError, BatchRecordDecodingError or nlohmann's parse error for an
// answer that is not a complete record, and NativeRunCancelled when `stop` is triggered.
BridgeBatchItemResponse postBatchItem(const BridgeDiscoveryInfo& info, const std::string& body,
                                      std::stop_token stop = {});
// The file with the job's options, as above.
BridgeBatchItemResponse dispatchViaDaemon(const BridgeDiscoveryInfo& info, const BatchDiscoveredFile& item,
                                          const BatchJobOptions& options, std::stop_token stop = {});

// The answer's output of one format as this client reads it: present, and carried as "base64"
// that decodes or as "utf8" text; nothing otherwise.
std::optional<RenderedArtifact> deliveredArtifact(const BridgeBatchItemResponse& answer, BatchOutputFormat format,
                                                  const std::string& stem);

}  // namespace qv::BatchRunner
