// The drawn shapes of a traced document and the tests that pick a line's glyphs among them.
#include <algorithm>
#include <cmath>

#include "base/svg/svg_edit.h"
#include "base/svg/svg_path_geometry.h"
#include "base/strings/strings.h"
#include "base/svg/xml_helpers.h"
#include "engine/text/local_retype_engine_p.h"

namespace qv::LocalRetypeEngine {

namespace {

// Shapes thinner than this are hairlines and specks, never glyphs.
constexpr double kMinimumLeafSide = 0.2;
// Glyphs of one line are drawn in nearly the ink colour: antialiasing and colour snapping move
// a trace's fill this far at most.
constexpr double kColourTolerance = 65;
// The arc test: enough glyphs to see a curve, a run long enough to see it along, and the
// deviation that counts as a curve rather than a baseline's jitter.
constexpr std::size_t kArcMinimumGlyphs = 5;
// Worked through with an ink height of 20: the glyph centres must span more than 24 units, and
// some three-glyph average must stray more than 11 units from the fitted line.
constexpr double kArcMinimumRunHeights = 1.2;
constexpr double kArcDeviationHeights = 0.55;
// The search rectangle's margins: sideways for a first or last glyph the recognition box cut,
// vertically for ascenders and descenders.
constexpr double kSideMarginOfWidth = 0.06, kSideMarginOfHeight = 0.08;
// The floor of 2 units keeps room for short lines: with an ink height of 20, 0.06 × 20 gives 1.2,
// so 2 is used.
constexpr double kVerticalMarginOfHeight = 0.06, kMinimumVerticalMargin = 2;

// Fill and stroke exactly as written, carried down the tree; a value set on an ancestor holds
// until a descendant writes its own.
struct Paint {
    std::optional<std::string> fill, stroke;
};

// Depth-first in document order. The id is recorded before the skip tests, so a backup group's or
// hidden element's own id still counts as taken, though its descendants are never visited.
void collect(const XMLElement& element, const Paint& inherited, const geometry::AffineTransform& ancestors,
             std::vector<LeafGeom>& leaves, std::set<std::string>& usedIDs) {
    if (const auto id = element.attribute("id"); id && !id->empty()) usedIDs.insert(*id);
    const std::string name = XMLHelpers::localName(element);
    if (SVGEdit::isRetypeBackupGroup(element)) return;
    // The value is compared case-insensitively, so "NONE" also hides the subtree.
    if (const auto display = element.attribute("display"); display && strings::toLower(*display) == "none") return;
    if (SVGPathGeometry::nonRenderedElementNames().contains(name)) return;

    const SVGPathGeometry::StyleMap style = SVGPathGeometry::parseStyleAttribute(element.attribute("style"));
    const geometry::AffineTransform own =
        SVGPathGeometry::parseTransform(SVGPathGeometry::attributeOrStyle(element, "transform", style));
    // Only paint the element actually writes overrides the inherited paint; an unset fill or
    // stroke keeps the ancestor's.
    Paint effective = inherited;
    if (auto fill = SVGPathGeometry::attributeOrStyle(element, "fill", style)) effective.fill = std::move(fill);
    if (auto stroke = SVGPathGeometry::attributeOrStyle(element, "stroke", style)) effective.stroke = std::move(stroke);

    // Shapes end the descent: their children are not visited, and they receive only their
    // ancestors' transform, which becomes parentTransform.
    if (SVGPathGeometry::shapeElementNames().contains(name)) {
        const auto bbox = SVGPathGeometry::boundingBox(element, ancestors);
        // Both sides must exceed the minimum, so a 10 × 0.1 rule is dropped even though it is
        // long.
        if (bbox && bbox->width > kMinimumLeafSide && bbox->height > kMinimumLeafSide) {
            LeafGeom leaf;
            leaf.element = element;
            leaf.bbox = *bbox;
            leaf.area = std::max(bbox->width * bbox->height, 0.001);
            leaf.fillHex = ColorUtils::normalizeHex(effective.fill);
            leaf.strokeHex = ColorUtils::normalizeHex(effective.stroke);
            leaf.inheritedFillRaw = effective.fill;
            leaf.inheritedStrokeRaw = effective.stroke;
            leaf.originalParent = element.parent();
            leaf.parentTransform = ancestors;
            leaves.push_back(std::move(leaf));
        }
        return;
    }
    // The element's own transform is composed under its ancestors' only for its children.
    const geometry::AffineTransform forChildren = ancestors * own;
    for (const XMLElement& child : XMLHelpers::childElements(element)) {
        collect(child, effective, forChildren, leaves, usedIDs);
    }
}

geometry::Point centre(const geometry::Rect& rect) { return {rect.x + rect.width / 2, rect.y + rect.height / 2}; }

}  // namespace

std::vector<LeafGeom> collectLeaves(const XMLElement& root, std::set<std::string>& usedIDs) {
    std::vector<LeafGeom> leaves;
    // The root starts with no inherited paint and a default-constructed transform.
    collect(root, {}, {}, leaves, usedIDs);
    return leaves;
}

// One index serves both prefixes, so a text and its backup share a number: with retype-text-0 and
// retype-orig-1 taken, 0 and 1 are refused and 2 is returned.
int nextAvailableIndex(const std::set<std::string>& usedIDs) {
    for (int i = 0;; ++i) {
        const std::string n = std::to_string(i);
        if (!usedIDs.contains("retype-text-" + n) && !usedIDs.contains("retype-orig-" + n)) return i;
    }
}

// insert().second is true only when the id was new. With "a" and "a-2" taken, "a-3" is returned
// and marked taken.
std::string uniqueID(const std::string& base, std::set<std::string>& usedIDs) {
    if (usedIDs.insert(base).second) return base;
    for (int suffix = 2;; ++suffix) {
        std::string candidate = base + "-" + std::to_string(suffix);
        if (usedIDs.insert(candidate).second) return candidate;
    }
}

// Euclidean distance in RGB: fill first, then stroke; either within tolerance is enough, and a
// leaf with neither is never a match. Black against grey 30 gives about 52, a match; against grey
// 40 it gives about 69, no match.
bool leafColorMatches(const LeafGeom& leaf, RGB target) {
    for (const auto* hex : {&leaf.fillHex, &leaf.strokeHex}) {
        if (!*hex) continue;
        const RGB colour = ColorUtils::hexToRGB(**hex);
        const double dr = colour.red - target.red, dg = colour.green - target.green, db = colour.blue - target.blue;
        if (std::sqrt(dr * dr + dg * dg + db * db) <= kColourTolerance) return true;
    }
    return false;
}

bool looksArcWarped(const std::vector<geometry::Rect>& glyphBoxes, double boxHeight) {
    if (glyphBoxes.size() < kArcMinimumGlyphs || boxHeight <= 1) return false;
    std::vector<geometry::Point> centres;
    for (const geometry::Rect& box : glyphBoxes) centres.push_back(centre(box));
    // The stable sort keeps glyphs that share an x in their input order.
    std::stable_sort(centres.begin(), centres.end(),
                     [](const geometry::Point& a, const geometry::Point& b) { return a.x < b.x; });
    const double span = centres.back().x - centres.front().x;
    // Written negated so that a NaN span also rejects.
    if (!(kArcMinimumRunHeights * boxHeight < span)) return false;

    const double n = static_cast<double>(centres.size());
    double meanX = 0, meanY = 0;
    for (const auto& c : centres) meanX += c.x / n, meanY += c.y / n;
    double sxx = 0, sxy = 0;
    for (const auto& c : centres) {
        sxx += (c.x - meanX) * (c.x - meanX);
        sxy += (c.x - meanX) * (c.y - meanY);
    }
    // When every centre shares one x, the fit falls back to a flat line.
    const double slope = sxx > 1e-6 ? sxy / sxx : 0;
    double largest = 0;
    // Averaging three neighbours keeps one raised glyph from reading as a curve. For centres at x
    // 0–40 step 10 and y 0, 4, 6, 4, 0: the mean is 2.8, the slope is 0, and the largest deviation
    // is about 1.87. That is a curve at height 3 (limit 1.65) but not at height 10 (limit 5.5).
    for (std::size_t i = 0; i + 2 < centres.size(); ++i) {
        const double average = (centres[i].y + centres[i + 1].y + centres[i + 2].y) / 3;
        largest = std::max(largest, std::abs(average - (meanY + slope * (centres[i + 1].x - meanX))));
    }
    return largest > kArcDeviationHeights * boxHeight;
}

// For a union 100 wide and 20 high, the side margin is max(6, 1.6) = 6 and the vertical margin is
// max(1.2, 2) = 2, giving a rectangle of 112 × 24.
geometry::Rect searchRectangle(const geometry::Rect& u) {
    const double side = std::max(kSideMarginOfWidth * u.width, kSideMarginOfHeight * u.height);
    const double vertical = std::max(kVerticalMarginOfHeight * u.height, kMinimumVerticalMargin);
    return {u.x - side, u.y - vertical, u.width + 2 * side, u.height + 2 * vertical};
}

// Every value scales with the ink: an ink height of 20 and fontSizePerInkHeight 1.4 give a size of
// 28. The baseline is measured from the ink's bottom edge, and the origin from its left edge.
TextPlacement placeText(const FontMatchResult& match, const geometry::Rect& ink) {
    return {ink.height * match.fontSizePerInkHeight, ink.x + match.originOffsetXRatio * ink.width,
            ink.bottom() + match.baselineOffsetYRatio * ink.height, ink.height * match.letterSpacingPerInkHeight};
}

}  // namespace qv::LocalRetypeEngine
