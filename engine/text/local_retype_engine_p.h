#pragma once
// The steps of retyping, for its tests and for callers that already hold the recognised lines.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/geometry/plane.h"
#include "base/imaging/rgba_image.h"
#include "base/svg/color_utils.h"
#include "base/svg/xml_document.h"
#include "engine/text/font_match_result.h"
#include "engine/text/local_retype_result.h"
#include "engine/text/recognized_text_box.h"

namespace qv::LocalRetypeEngine {

// One drawn shape of the document.
struct LeafGeom {
    XMLElement element;
    geometry::Rect bbox;  // root (view-box) coordinates, every transform applied
    double area = 0.001;  // of bbox, at least 0.001
    std::optional<std::string> fillHex;
    std::optional<std::string> strokeHex;
    std::optional<std::string> inheritedFillRaw;  // the effective paint as written
    std::optional<std::string> inheritedStrokeRaw;
    XMLElement originalParent;                  // null when the parent is not an element
    geometry::AffineTransform parentTransform;  // the parent's user space to the root's, root's own included
};

// The drawn shapes under `root` in document order, outside hidden elements, definitions and
// retype backups; the ids of every element reached go into usedIDs.
std::vector<LeafGeom> collectLeaves(const XMLElement& root, std::set<std::string>& usedIDs);
// The smallest i for which neither "retype-text-i" nor "retype-orig-i" is taken.
int nextAvailableIndex(const std::set<std::string>& usedIDs);
// The base when free, else the base followed by -2, -3, ...; the answer is marked taken.
std::string uniqueID(const std::string& base, std::set<std::string>& usedIDs);
// The leaf's hex fill, else its hex stroke, lies within 65 of the target colour.
bool leafColorMatches(const LeafGeom& leaf, RGB target);
// Glyph centres whose three-glyph moving average strays from their least-squares line by more
// than 0.55 ink heights, over a run wider than 1.2 ink heights; five glyphs at least.
bool looksArcWarped(const std::vector<geometry::Rect>& glyphBoxes, double boxHeight);
// The union of box and ink grown by a margin at each side, where glyph shapes are looked for.
geometry::Rect searchRectangle(const geometry::Rect& unionRect);

struct TextPlacement {
    double fontSize = 0;
    double x = 0;
    double y = 0;  // baseline
    double letterSpacing = 0;
};
// The font match's ratios applied to the ink rectangle in view-box units.
TextPlacement placeText(const FontMatchResult& match, const geometry::Rect& ink);

using FontMatch = std::function<FontMatchResult(std::string_view text, const RGBAImage& image,
                                                const RecognizedTextBox& box)>;
// Retyping once the lines are recognised: every step after recognition.
LocalRetypeResult retypeRecognized(const std::string& svgText, const RGBAImage& origRGBA,
                                   const std::vector<RecognizedTextBox>& boxes, const FontMatch& matchFont);

}  // namespace qv::LocalRetypeEngine
