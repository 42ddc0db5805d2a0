#pragma once
// The engine's records turned into the studio's, field by field, lists in their order: a
// finished run's payload, scores, inspections, fabrication audits, checkpoint status and download
// progress. Pure functions.

#include "app/model/inspection_records.h"
#include "app/model/result_records.h"
#include "app/model/status_records.h"
#include "base/svg/svg_inspection.h"
#include "engine/pipeline/bridge_payload.h"
#include "engine/vec_bridge/fabrication_records.h"
#include "model/checkpoint/checkpoint_download.h"
#include "model/checkpoint/checkpoint_status.h"

namespace qv::app::EngineRecords {

CompleteResultDTO mapCompletePayload(const BridgeCompletePayload& payload);
// The router's features are not carried over.
RouteDecisionDTO mapRouteDecision(const RouteDecision& decision);
AccuracyMetricsDTO mapMetrics(const NativeAccuracyMetrics& metrics);
SVGInspection mapInspection(const SVGInspectionResult& inspection);
FabricationAuditDTO mapAudit(const FabricationAudit& audit);
ModelsStatusDTO mapModelsStatus(const model::ModelsStatusSnapshot& snapshot);
ModelDownloadProgressDTO mapDownloadProgress(const model::CheckpointDownloadProgress& progress);

}  // namespace qv::app::EngineRecords
