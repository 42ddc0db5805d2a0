#pragma once
// Inspection, edits and palette transforms of SVG documents. Layers are "g" elements
// with a non-empty id outside "defs", "clipPath", "mask" and retype backup groups;
// texts are addressed by their 0-based index in document order under the same
// exclusions. Edits and transforms return the root element alone, serialised.
// Every function throws SVGRepairError when its input does not parse.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/svg/svg_inspection.h"
#include "base/svg/svg_repair_error.h"
#include "base/svg/xml_document.h"

namespace qv::SVGEdit {

SVGInspectionResult inspectSVG(std::string_view svg);

// A "g" whose data-retype-backup is "true" in any case: hidden glyphs of retyped text.
bool isRetypeBackupGroup(const XMLElement& element);
// The first hex fill, stroke or stop colour of the group or anything inside it.
std::optional<std::string> sampleGroupColor(const XMLElement& group);
// A JSON array of strings, or else a comma list; blanks dropped.
std::vector<std::string> parseRetypeFontCandidates(std::optional<std::string_view> raw);
// All text of the element's subtree in document order.
std::string textContent(const XMLElement& element);

struct SVGEdits {
    std::set<std::string> hiddenLayers;
    std::map<std::string, std::string> colorOverrides;
    std::map<std::int64_t, std::string> textOverrides;
    std::map<std::int64_t, std::string> fontOverrides;
    std::map<std::int64_t, std::string> fontWeightOverrides;
    std::set<std::int64_t> revertRetypeIndices;
    std::optional<bool> stripBackground;
    std::optional<std::vector<std::string>> targetPalette;
    std::optional<std::int64_t> maxColors;
    bool monochromeCurrentColor = false;
    bool useCSSVars = false;
};

std::string applySVGEdits(std::string_view svg, const SVGEdits& edits);

// Recolours every hex colour: palette snapping, reduction to maxColors colours, a
// currentColor monochrome, or CSS custom properties "var(--brand-color-N, #hex)".
std::string applyPaletteTransform(std::string_view svg, const std::optional<std::vector<std::string>>& targetPalette,
                                  std::optional<std::int64_t> maxColors, bool monochromeCurrentColor,
                                  bool useCSSVars);
// A count-weighted quantiser over the document's own colours.
std::vector<std::string> quantizePalette(const std::vector<SVGColorEntry>& colors, std::int64_t maxColors);
// The palette entry nearest to the colour; the palette must not be empty.
std::string nearestHex(std::string_view hex, const std::vector<std::string>& palette);
// The weighted RGB distance used by nearestHex and quantizePalette (no square root).
double colorDistance(int r1, int g1, int b1, int r2, int g2, int b2);

} // namespace qv::SVGEdit
