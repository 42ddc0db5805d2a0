#pragma once

// The one door from the rest of the system into the vectorizer library. Every operation
// copies the library's results into owned values and releases the library's memory at once;
// failures are thrown as FerroxVecError.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/vec_bridge/export_records.h"
#include "engine/vec_bridge/fabrication_records.h"
#include "engine/vec_bridge/ferrox_vec_error.h"
#include "engine/vec_bridge/normalized_rect.h"
#include "engine/vec_bridge/preset_records.h"
#include "engine/vec_bridge/rendered_rgba.h"

namespace qv::FerroxVecBridge {

// The library's version text, or "unknown" when it gives none.
std::string version();

// Traces straight RGBA bytes (rows top to bottom, 4 bytes a pixel) into SVG text. A negative
// pathPrecision leaves the path precision unset (numbers with 2 decimals).
std::string traceFacetor(std::span<const uint8_t> rgba, int64_t width, int64_t height, int64_t filterSpeckle,
                         int64_t colorPrecision, int64_t layerDifference, int64_t pathPrecision);

// Renders SVG text to pixels. A width or height of 0 takes that side from the document; an
// absent background leaves the canvas transparent.
RenderedRGBA renderSVGRGBA(const std::string& svg, int64_t width, int64_t height,
                           const std::optional<std::string>& backgroundHex, bool crispEdges);

// SVG text as a one-page vector PDF of pageWidth x pageHeight points (each positive), the
// outer svg element filling the page by its own aspect-ratio rules, with the geometry of
// renderSVGRGBA; equal input gives equal bytes.
std::vector<uint8_t> renderSVGPDF(const std::string& svg, int64_t pageWidth, int64_t pageHeight);

// The SVG parsed by the library's tree reader and written back out.
std::string normalizeSVG(const std::string& svg);

// The SVG rewritten so that its view box starts at 0 0; live text stays text when asked.
std::string normalizeViewBoxSVG(const std::string& svg, bool preserveText);

// The parent with its drawing inside bboxNorm replaced by the region's drawing, placed into
// regionPlacementNorm (the clip rectangle when absent), as one group with groupID.
std::string clipReplaceRegion(const std::string& parentSVG, const std::string& regionSVG,
                              const NormalizedRect& bboxNorm,
                              const std::optional<NormalizedRect>& regionPlacementNorm,
                              const std::string& groupID);

// The operations that carry JSON records. An option record that cannot be encoded (a number
// that is not finite) throws RecordEncodingError before the library is called; a result whose
// JSON does not decode throws RecordDecodingError; a failed call throws FerroxVecError.

// The document rebuilt for cutting as the options say.
std::string prepareCutReady(const std::string& svg, const FabricationOptions& options);

// What stands in the way of cutting the document.
FabricationAudit analyzeFabrication(const std::string& svg);

// How editable the document is.
EditabilityMetrics computeEditability(const std::string& svg);

// The document as DXF or EPS file bytes.
std::vector<uint8_t> exportDXF(const std::string& svg, const DXFExportOptions& options);
std::vector<uint8_t> exportEPS(const std::string& svg, const EPSExportOptions& options);

// The preset registry in registry order.
std::vector<PresetInfo> listPresets();

// The bundle a preset makes of the document, with its archive.
PresetApplyResult applyPreset(const std::string& svg, const PresetSpec& spec);

}  // namespace qv::FerroxVecBridge
