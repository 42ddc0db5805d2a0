/*
 * Copies engine records into studio records field by field through aggregate initialisation, so
 * each initializer list must follow the target type's field order; if either side is reordered,
 * the code can still compile while swapping values of the same type. Nested records go through the
 * sibling functions, and lists are appended in their source order.
 */
#include "app/services/engine_record_mapping.h"

namespace qv::app::EngineRecords {

CompleteResultDTO mapCompletePayload(const BridgeCompletePayload& payload) {
    // The route decision starts empty and the candidate list starts empty; both are filled below,
    // and the decision is set only when the payload carries one.
    CompleteResultDTO result{payload.jobId,        payload.mode,         payload.winnerName, payload.visionS,
                             payload.decodeWallS,  payload.totalS,       payload.peakMemoryGb, payload.origWidth,
                             payload.origHeight,   payload.hasAlpha,     payload.origPngB64, payload.diffPngB64,
                             payload.hasTimelapse, payload.usedRecovery, payload.warnings,   std::nullopt,
                             {}};
    if (payload.routeDecision)
        result.routeDecision = mapRouteDecision(*payload.routeDecision);
    // Reserved up front, so the candidate list grows once for all candidates.
    result.candidates.reserve(payload.candidates.size());
    for (const BridgeCandidatePayload& candidate : payload.candidates) {
        // Each candidate's metrics and inspection are converted with mapMetrics and mapInspection.
        result.candidates.push_back({candidate.name, candidate.svgText, candidate.renderedPngB64,
                                     candidate.diffPngB64, mapMetrics(candidate.metrics), candidate.rawSsim,
                                     candidate.tokens, candidate.decodeTps, candidate.colorsSnapped,
                                     candidate.bgStripped, candidate.stoppedReason, candidate.repaired,
                                     candidate.truncated, mapInspection(candidate.inspection)});
    }
    return result;
}

RouteDecisionDTO mapRouteDecision(const RouteDecision& decision) {
    // The selected mode and the facetor preset are stored as their raw-value text, not as enums.
    return {std::string(rawValue(decision.selectedMode)), std::string(rawValue(decision.facetorPreset)),
            decision.reason, decision.confidence, decision.elapsedMs};
}

AccuracyMetricsDTO mapMetrics(const NativeAccuracyMetrics& metrics) {
    return {metrics.ssim, metrics.edgeIoU, metrics.composite, metrics.byteSize, metrics.elementCount};
}

SVGInspection mapInspection(const SVGInspectionResult& inspection) {
    // Layers, colors and texts start empty and are appended one by one below, in the inspection's
    // order.
    SVGInspection mapped{inspection.width, inspection.height, inspection.viewBox, inspection.byteSize,
                         inspection.elementCount, {}, {}, {}};
    for (const SVGLayerInfo& layer : inspection.layers)
        mapped.layers.push_back({layer.id, layer.elementCount, layer.visible, layer.sampleColor});
    for (const SVGColorEntry& color : inspection.colors) mapped.colors.push_back({color.hex, color.count});
    for (const SVGTextNodeInfo& text : inspection.texts) {
        mapped.texts.push_back({text.index, text.id, text.content, text.x, text.y, text.fontSize, text.fontFamily,
                                text.fontWeight, text.fontCandidates, text.hasRetypeBackup});
    }
    return mapped;
}

FabricationAuditDTO mapAudit(const FabricationAudit& audit) {
    return {audit.totalPaths,        audit.totalNodes,
            audit.openPaths,         audit.openPathIds,
            audit.liveTextCount,     audit.embeddedRasterCount,
            audit.colorCount,        audit.colors,
            audit.hasBackgroundRect, audit.unexpandedStrokes,
            audit.useElementCount,   audit.nonzeroViewboxOrigin,
            audit.overlappingSameColorPairs, audit.readyForCut,
            audit.issues};
}

ModelsStatusDTO mapModelsStatus(const model::ModelsStatusSnapshot& snapshot) {
    // The model list starts empty and each checkpoint's entry is appended below, keeping the
    // snapshot's order.
    ModelsStatusDTO status{snapshot.activePrecision, snapshot.modelLoaded, snapshot.freeDiskGb, {}};
    for (const model::ModelCheckpointInfo& info : snapshot.models) {
        status.models.push_back({info.precision, info.label, info.repo, info.revision, info.sizeGb, info.minRamGb,
                                 info.downloaded, info.localPath, info.active});
    }
    return status;
}

// A plain copy of the progress fields; the percent is taken as given, not computed from the byte
// counts.
ModelDownloadProgressDTO mapDownloadProgress(const model::CheckpointDownloadProgress& progress) {
    return {progress.precision,       progress.file,       progress.fileIndex, progress.fileCount,
            progress.downloadedBytes, progress.totalBytes, progress.percent};
}

}  // namespace qv::app::EngineRecords
