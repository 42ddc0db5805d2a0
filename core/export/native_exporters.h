#pragma once
// The exports that turn a finished SVG into another file: a colour-separation archive,
// a one-page raster PDF and a timelapse GIF of recorded frames. Every operation is
// synchronous and stateless; errors of the toolkit, the renderer and the encoders pass
// through unchanged.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::NativeExporters {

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
