#pragma once
// The one facade through which every front end turns a finished SVG into another output:
// cut-ready SVG with its audits, DXF, EPS, presets, outlined text, and the exports written
// here (a colour-separation archive, a one-page raster PDF and a timelapse GIF of recorded
// frames). Every operation is synchronous and stateless; errors of the vectorizer library,
// the toolkit, the text layer, the renderer and the encoders pass through unchanged.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/export/code_export_records.h"
#include "engine/export/cut_ready_result.h"
#include "base/imaging/rgba_image.h"
#include "engine/text/local_retype_result.h"
#include "engine/text/text_outline_result.h"
#include "engine/vec_bridge/export_records.h"
#include "engine/vec_bridge/fabrication_records.h"
#include "engine/vec_bridge/preset_records.h"

namespace qv::NativeExporters {

// Whether "<text" occurs anywhere, in any case. Deliberately textual: a comment or the start of
// a textPath counts too, which at worst costs one outlining pass that changes nothing.
bool containsLiveText(std::string_view svg);

// Audits the input, outlines its live text when asked (an outlining error is raised), prepares
// the geometry with the view box always normalised, and audits and inspects the result.
CutReadyResult prepareCutReadySVG(const std::string& svg, bool closeOpenPaths, double simplifyTolerance,
                                  bool stripBackground, bool expandStrokes, bool weldSameColor,
                                  bool knockoutOverlaps, bool outlineText);

// DXF bytes. Live text is outlined first on a best-effort basis: when outlining fails the
// drawing is still written, from the input with its text.
std::vector<std::uint8_t> exportDXF(const std::string& svg, const DXFExportOptions& options);

// EPS bytes of the input as it stands.
std::vector<std::uint8_t> exportEPS(const std::string& svg, const EPSExportOptions& options);

// A preset's bundle. The cutting and screen-print presets, and the patent variant of the journal
// preset, need outlines: their live text is outlined first (an outlining error is raised). The
// spec reaches the library unchanged.
PresetApplyResult applyPreset(const std::string& svg, const PresetSpec& spec);

FabricationAudit analyzeFabrication(const std::string& svg);
std::vector<PresetInfo> listPresets();

// Every live text element as outline paths, the vectorizer's outliner allowed as a fallback.
TextOutlineResult outlineText(const std::string& svg);

// Traced lettering in the SVG turned back into live text recognised in the source image.
LocalRetypeResult retypeSVG(const std::string& svg, const RGBAImage& origRGBA);

// The code exporters, forwarded unchanged (see svg_code_exporter.h).
NativeExportCodeResponse exportCode(const std::string& svgText, const std::string& format, const std::string& name,
                                    const SVGCodeExportOptions& options);
std::string toReactTSX(const std::string& svg, const std::string& componentName, const SVGCodeExportOptions& options);
std::string toVueSFC(const std::string& svg, const std::string& componentName, const SVGCodeExportOptions& options);
std::string toSwiftUICode(const std::string& svg, const std::string& structName, const SVGCodeExportOptions& options);
std::string toSwiftUIShape(const std::string& svg, const std::string& structName, const SVGCodeExportOptions& options);
std::string minifySVG(const std::string& svg);

// A stored ZIP of one SVG plate per solid paint colour ("01_ff0000.svg", ...), in the
// order the colours first appear (fill before stroke), then "manifest.json". Marks, when
// asked for, are four registration targets on every plate. Throws SVGRepairError for
// text that does not parse and StoredZipWriter::LimitError when the colours need more
// entries or bytes than a ZIP archive holds.
std::vector<std::uint8_t> exportColorSeparationsZIP(const std::string& svg, bool includeRegistrationMarks);

// A one-page PDF holding the drawing as one transparent-backed raster image. The page
// takes the given size in points where it is at least 1, else the document's own box,
// and is at least 16 points a side; the image is rendered at up to twice the page size
// with its longer side at most 4096 and at least 64 pixels. Throws SVGRepairError,
// FerroxVecError and ImageCodecError.
std::vector<std::uint8_t> exportPDF(const std::string& svg, std::optional<std::int64_t> width,
                                    std::optional<std::int64_t> height);
// The same page drawn from `prerendered(width, height)` when the caller has the drawing rendered
// at the pixel size the page needs already (as the PNG output of the same job often is), else
// rendered here as above: the callback answers null for a size it does not have.
using PrerenderedRaster = std::function<const RGBAImage*(std::int64_t width, std::int64_t height)>;
std::vector<std::uint8_t> exportPDF(const std::string& svg, std::optional<std::int64_t> width,
                                    std::optional<std::int64_t> height, const PrerenderedRaster& prerendered);

// Longest side a timelapse frame may have, and the most pixel bytes its frames may hold
// together: all frames stay in memory until the GIF is encoded.
inline constexpr std::int64_t kMaxTimelapseSide = 4096;
inline constexpr std::uint64_t kMaxTimelapseBytes = std::uint64_t{512} << 20;

// A looping GIF of the frames rendered on white at the source size scaled so that its
// longer side is maxDim (each side at least 32), every frame shown for delaySeconds.
// Frames that do not render are left out. Throws ImageCodecError::encodingFailed for no
// frames, for none rendered, and for a side or a total past the limits above.
std::vector<std::uint8_t> buildTimelapseGIF(const std::vector<std::string>& svgFrames, std::int64_t origWidth,
                                            std::int64_t origHeight, std::int64_t maxDim, double delaySeconds);

}  // namespace qv::NativeExporters
