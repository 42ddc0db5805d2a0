#pragma once
// Renders the outputs a job asked for from one finished SVG, in memory. The conversion's
// finishing step (engine/conversion, which convert, batch, the bridge and MCP share) and watch
// folders render through here, so every output of the system follows the same per-format rules.
// Writing the files is the caller's business.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/export/batch_output_format.h"
#include "engine/export/raster_size.h"
#include "engine/vec_bridge/export_records.h"
#include "engine/vec_bridge/fabrication_records.h"

namespace qv::BatchArtifactRenderer {

// The PNG output's size: the raster rule with every side held up (engine/export/raster_size.h),
// for a source of at least one pixel a side.
using PixelSize = RasterSize::PixelSize;
PixelSize pngSize(std::int64_t origWidth, std::int64_t origHeight);

// One artifact per entry of `formats` (svg alone when empty), in order, repeats included, named
// by BatchOutputFormats::filename. Every format but cut-svg derives from the cut-prepared SVG
// when cutReady is set, or strokes are expanded, shapes welded or knocked out, or the simplify
// tolerance is positive; otherwise from svgText unchanged (background stripping alone keeps it:
// the colour edits have stripped the background already). Cut preparation runs at most once and
// always outlines live text. Once the base is known the distinct formats are rendered side by
// side, on threads of their own. The first error in list order (the one a format-by-format
// render would meet) ends the call with no artifacts; only the outlining before a DXF export is
// best effort. `onRendered`, when given, sees each distinct artifact on the thread that made it as
// soon as it exists (a caller writes it while slower formats are still rendering); what it throws
// is that format's failure.
using RenderedArtifactSink = std::function<void(const std::string& filename, const std::vector<std::uint8_t>& data)>;
std::vector<RenderedArtifact> renderArtifacts(const std::string& svgText, const std::string& stem,
                                              std::int64_t origWidth, std::int64_t origHeight,
                                              const std::vector<BatchOutputFormat>& formats, bool cutReady,
                                              const FabricationOptions& cutOptions, const DXFExportOptions& dxf,
                                              const EPSExportOptions& eps, bool includeRegMarks,
                                              const RenderedArtifactSink& onRendered = {});

}  // namespace qv::BatchArtifactRenderer
