#pragma once
// SVG text as a one-page vector PDF, drawn by the same document model and renderer as every
// pixmap, so the page has the geometry of every PNG and score made of the same text.

#include <cstdint>
#include <string_view>
#include <vector>

namespace qv::svgdoc {

// The page's longest side in points: the masks and embedded images on it are drawn through
// device-sized pixmaps, which cairo keeps below this many pixels a side.
inline constexpr std::uint32_t kMaxVectorPageSide = 32767;

// A pageWidth x pageHeight point page showing the SVG as a page of that many CSS pixels shows it
// when the outer svg element is sized to fill it: the view box fitted by the document's own
// aspect-ratio rules (content without one keeps its user units from the top-left corner),
// everything outside the page clipped, nothing painted under the drawing, no margins.
// Paths, solid and gradient paints, patterns and clip paths stay vector; masks and embedded
// images become images. Nothing outside the text is ever loaded (scripts, event attributes,
// foreign objects and external references are ignored), and the file holds no dates or
// identifiers: equal input gives equal bytes.
// Throws RenderError (pixmap_render.h): "SVG parse failed: ...", "too complex to render", and
// "Invalid PDF page size WxH" for a side of 0 or above kMaxVectorPageSide.
std::vector<std::uint8_t> renderSvgToPDF(std::string_view svgText, std::uint32_t pageWidth, std::uint32_t pageHeight);

}  // namespace qv::svgdoc
