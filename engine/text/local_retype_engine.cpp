#include "engine/text/local_retype_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "base/svg/svg_edit.h"
#include "base/svg/svg_parse.h"
#include "base/svg/svg_path_geometry.h"
#include "base/svg/xml_helpers.h"
#include "engine/text/font_matcher.h"
#include "engine/text/local_retype_engine_p.h"
#include "engine/text/text_recognition.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::LocalRetypeEngine {

namespace {

// What recognition is asked for: English, and lines of at least 1.5 % of the image height,
// below which lettering is too small to retype well.
const std::vector<std::string> kRecognitionLanguages = {"en-US"};
constexpr float kMinimumTextHeight = 0.015f;
// Lettering tilted more than this is left as shapes; live text would need a rotation.
constexpr double kMaxTiltDegrees = 15;
// Tilts up to this are a recognition's noise and written unrotated.
constexpr double kRotationWorthWriting = 3;
// Letter spacing this small is rounding noise.
constexpr double kSpacingWorthWriting = 0.05;
// A shape spanning this share of the view box both ways is the background.
constexpr double kBackgroundShare = 0.85;
// A glyph may be a little wider and taller than its whole line (a box that cut it short).
constexpr double kMaxGlyphWidthOfLine = 1.15, kMaxGlyphHeightOfLine = 1.45;
// This share of a glyph's box must lie in the search rectangle.
constexpr double kMinimumInsideShare = 0.75;
// A traced glyph's counters (the background showing through an "a" or a "6") and the light
// fringe the tracer leaves along its edges lie inside the glyph's box, give or take this share
// of the box's smaller side.
constexpr double kLetteringSlackOfGlyph = 0.02;

std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

double roundTo(double value, double scale) { return std::round(value * scale) / scale; }

// Matrix entries with enough digits that a long path's far points do not move.
std::string matrixNumber(double value) {
    std::string text = formatted("%.6f", value);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text == "-0" ? "0" : text;
}

std::string matrixText(const geometry::AffineTransform& m) {
    return "matrix(" + matrixNumber(m.a) + " " + matrixNumber(m.b) + " " + matrixNumber(m.c) + " " +
           matrixNumber(m.d) + " " + matrixNumber(m.e) + " " + matrixNumber(m.f) + ")";
}

bool nearlyIdentity(const geometry::AffineTransform& m) {
    constexpr double kTolerance = 1e-9;  // far below anything a written number can carry
    return std::abs(m.a - 1) < kTolerance && std::abs(m.b) < kTolerance && std::abs(m.c) < kTolerance &&
           std::abs(m.d - 1) < kTolerance && std::abs(m.e) < kTolerance && std::abs(m.f) < kTolerance;
}

geometry::Rect unite(const geometry::Rect& a, const geometry::Rect& b) {
    const double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.right(), b.right()) - x0, std::max(a.bottom(), b.bottom()) - y0};
}

// The overlap's area, 0 when the rectangles do not overlap or touch only along an edge.
double overlapArea(const geometry::Rect& a, const geometry::Rect& b) {
    const double w = std::min(a.right(), b.right()) - std::max(a.x, b.x);
    const double h = std::min(a.bottom(), b.bottom()) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

// Source pixels (origin top left) to view-box units.
struct PixelMapping {
    ViewBox viewBox;
    double sx = 1, sy = 1;
    geometry::Rect operator()(const geometry::Rect& r) const {
        return {viewBox.minX + sx * r.x, viewBox.minY + sy * r.y, sx * r.width, sy * r.height};
    }
};

// A glyph moved out of another group keeps its place and paint once it is reverted into the
// receiving parent: what its old ancestry gave it is written onto it.
void carryOldAncestry(const LeafGeom& leaf, const geometry::AffineTransform& receivingParent) {
    XMLElement element = leaf.element;
    if (!element.hasAttribute("fill") && leaf.inheritedFillRaw) element.setAttribute("fill", *leaf.inheritedFillRaw);
    if (!element.hasAttribute("stroke") && leaf.inheritedStrokeRaw) {
        element.setAttribute("stroke", *leaf.inheritedStrokeRaw);
    }
    const auto toReceiving = receivingParent.inverted();
    if (!toReceiving) return;
    const geometry::AffineTransform relative = *toReceiving * leaf.parentTransform;
    if (nearlyIdentity(relative)) return;
    const SVGPathGeometry::StyleMap style = SVGPathGeometry::parseStyleAttribute(element.attribute("style"));
    const geometry::AffineTransform own =
        SVGPathGeometry::parseTransform(SVGPathGeometry::attributeOrStyle(element, "transform", style));
    static const std::set<std::string, std::less<>> transformProperty = {"transform"};
    SVGPathGeometry::stripStyleProperties(transformProperty, element);
    element.setAttribute("transform", matrixText(relative * own));
}

std::optional<std::string> fontListJSON(const std::vector<FontMatchCandidate>& candidates) {
    nlohmann::json families = nlohmann::json::array();
    for (const FontMatchCandidate& candidate : candidates) families.push_back(candidate.fontFamily);
    try {
        return families.dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;  // a family name that is not UTF-8
    }
}

struct Retyper {
    const RGBAImage& image;
    const FontMatch& matchFont;
    XMLElement root;
    ViewBox viewBox;
    PixelMapping toViewBox;
    std::vector<LeafGeom> leaves;
    std::set<std::string> usedIDs;
    std::unordered_set<std::size_t> consumed;
    int regionNumber = 0;
    LocalRetypeResult result;

    void skip(std::optional<std::string> warning) {
        ++result.skippedCount;
        if (warning) result.warnings.push_back(std::move(*warning));
    }

    std::vector<std::size_t> takeGlyphs(const geometry::Rect& lineUnion, const geometry::Rect& search, RGB target) const {
        std::vector<std::size_t> taken;
        for (std::size_t k = 0; k < leaves.size(); ++k) {
            const LeafGeom& leaf = leaves[k];
            if (consumed.contains(k)) continue;
            if (isBackground(leaf)) continue;
            if (leaf.bbox.width > kMaxGlyphWidthOfLine * lineUnion.width ||
                leaf.bbox.height > kMaxGlyphHeightOfLine * lineUnion.height) {
                continue;
            }
            if (!leafColorMatches(leaf, target)) continue;
            if (overlapArea(leaf.bbox, search) / leaf.area < kMinimumInsideShare) continue;
            taken.push_back(k);
        }
        return taken;
    }

    bool isBackground(const LeafGeom& leaf) const {
        return leaf.bbox.width >= kBackgroundShare * viewBox.width && leaf.bbox.height >= kBackgroundShare * viewBox.height;
    }

    // The taken glyphs with the shapes of their lettering: whatever else lies wholly inside one
    // of their boxes, in whatever colour. Left behind, they would show through the live text.
    std::vector<std::size_t> withLettering(std::vector<std::size_t> taken) const {
        std::vector<geometry::Rect> glyphBoxes;
        for (const std::size_t k : taken) {
            const geometry::Rect& b = leaves[k].bbox;
            const double slack = kLetteringSlackOfGlyph * std::min(b.width, b.height);
            glyphBoxes.push_back({b.x - slack, b.y - slack, b.width + 2 * slack, b.height + 2 * slack});
        }
        const std::set<std::size_t> already(taken.begin(), taken.end());
        for (std::size_t k = 0; k < leaves.size(); ++k) {
            const LeafGeom& leaf = leaves[k];
            if (already.contains(k) || consumed.contains(k) || isBackground(leaf)) continue;
            const bool inside = std::any_of(glyphBoxes.begin(), glyphBoxes.end(), [&](const geometry::Rect& g) {
                return leaf.bbox.x >= g.x && leaf.bbox.y >= g.y && leaf.bbox.right() <= g.right() &&
                       leaf.bbox.bottom() <= g.bottom();
            });
            if (inside) taken.push_back(k);
        }
        std::sort(taken.begin(), taken.end());
        return taken;
    }

    // The last shape of the parent, after the glyphs, that the line overlaps: the text goes above
    // it, so that no remaining piece of the line's background covers the text.
    std::optional<XMLElement> lastBackgroundAbove(std::size_t anchor, const XMLElement& parent,
                                                  const geometry::Rect& lineUnion) const {
        std::optional<XMLElement> last;
        for (std::size_t k = anchor + 1; k < leaves.size(); ++k) {
            const LeafGeom& leaf = leaves[k];
            if (consumed.contains(k) || !(leaf.originalParent == parent)) continue;
            if (overlapArea(leaf.bbox, lineUnion) > 0) last = leaf.element;
        }
        return last;
    }

    void retypeBox(const RecognizedTextBox& box) {
        if (std::abs(box.baselineAngleDegrees) > kMaxTiltDegrees) {
            return skip("Preserved steep rotated lettering for \"" + box.text + "\" (tilt " +
                        formatted("%.1f", box.baselineAngleDegrees) + "\u00b0 > 15\u00b0).");
        }
        const FontMatchResult match = matchFont(box.text, image, box);
        const RGB target = ColorUtils::hexToRGB(match.foregroundHex);
        const geometry::Rect boxRect = toViewBox({box.x, box.y, box.width, box.height});
        const geometry::Rect ink = toViewBox(match.inkPixelRect);
        const geometry::Rect lineUnion = unite(boxRect, ink);
        const std::vector<std::size_t> taken = takeGlyphs(lineUnion, searchRectangle(lineUnion), target);
        if (taken.empty()) return skip("No matching vector glyph cluster found for OCR text \"" + box.text + "\".");

        std::vector<geometry::Rect> glyphBoxes;
        for (const std::size_t k : taken) glyphBoxes.push_back(leaves[k].bbox);
        if (looksArcWarped(glyphBoxes, ink.height)) {
            return skip("Preserved curved/arc-warped lettering for \"" + box.text + "\".");
        }
        const LeafGeom& anchor = leaves[taken.front()];
        XMLElement parent = anchor.originalParent;
        if (!parent) return skip(std::nullopt);
        replace(box, match, withLettering(taken), parent, anchor.parentTransform, ink, lineUnion);
    }

    void replace(const RecognizedTextBox& box, const FontMatchResult& match, const std::vector<std::size_t>& taken,
                 XMLElement& parent, const geometry::AffineTransform& parentTransform, const geometry::Rect& ink,
                 const geometry::Rect& lineUnion) {
        const std::string number = std::to_string(regionNumber);
        const std::string backupID = uniqueID("retype-orig-" + number, usedIDs);
        const std::string textID = uniqueID("retype-text-" + number, usedIDs);

        // The group takes the first glyph's place among its siblings; the text follows it, or the
        // last piece of background after it that the line overlaps.
        const std::size_t anchor = taken.front();
        XMLElement group = parent.insertElementBefore("g", leaves[anchor].element);
        group.setAttribute("id", backupID);
        group.setAttribute("display", "none");
        group.setAttribute("data-retype-backup", "true");
        group.setAttribute("data-retype-for", textID);
        for (const std::size_t k : taken) {
            consumed.insert(k);
            const LeafGeom& leaf = leaves[k];
            if (!(leaf.originalParent == parent)) carryOldAncestry(leaf, parentTransform);
            group.appendChild(leaf.element);
        }
        const std::optional<XMLElement> background = lastBackgroundAbove(anchor, parent, lineUnion);
        const XMLNode after = background ? background->nextSibling() : group.nextSibling();
        XMLElement text = after ? parent.insertElementBefore("text", after) : parent.appendElement("text");

        TextPlacement placement = placeText(match, ink);
        geometry::Point centre{ink.x + ink.width / 2, ink.y + ink.height / 2};
        // The text lives in the parent's user space: a translation and uniform scale map the
        // numbers themselves, anything else is undone by a transform of the text's own.
        std::optional<geometry::AffineTransform> undoParent;
        const auto inverse = parentTransform.inverted();
        if (inverse && !nearlyIdentity(*inverse)) {
            const bool translateAndScale = parentTransform.b == 0 && parentTransform.c == 0 &&
                                           parentTransform.a == parentTransform.d && parentTransform.a > 0;
            if (translateAndScale) {
                const geometry::Point origin = inverse->apply({placement.x, placement.y});
                placement = {placement.fontSize * inverse->a, origin.x, origin.y, placement.letterSpacing * inverse->a};
                centre = inverse->apply(centre);
            } else {
                undoParent = *inverse;
            }
        }

        const std::string x = SVGPathGeometry::formatNumber(placement.x);
        const std::string y = SVGPathGeometry::formatNumber(placement.y);
        const std::string size = SVGPathGeometry::formatNumber(placement.fontSize);
        text.setAttribute("id", textID);
        text.setAttribute("x", x);
        text.setAttribute("y", y);
        text.setAttribute("font-family", match.bestFamily);
        text.setAttribute("font-size", size);
        text.setAttribute("font-weight", std::to_string(match.bestWeight));
        if (std::abs(placement.letterSpacing) > kSpacingWorthWriting) {
            text.setAttribute("letter-spacing", SVGPathGeometry::formatNumber(placement.letterSpacing));
        }
        text.setAttribute("fill", match.foregroundHex);
        text.setAttribute("data-ocr", box.text);
        text.setAttribute("data-retype-backup-id", backupID);
        if (const auto fonts = fontListJSON(match.topCandidates)) text.setAttribute("data-retype-fonts", *fonts);
        const double angle = box.baselineAngleDegrees;
        const bool rotated = std::abs(angle) > kRotationWorthWriting;
        std::string transform = undoParent ? matrixText(*undoParent) : "";
        if (rotated) {
            transform += (transform.empty() ? "" : " ") + std::string("rotate(") + SVGPathGeometry::formatNumber(angle) +
                         " " + SVGPathGeometry::formatNumber(centre.x) + " " + SVGPathGeometry::formatNumber(centre.y) +
                         ")";
            result.warnings.push_back("Applied " + formatted("%.1f", angle) + "\u00b0 baseline rotation to \"" +
                                      box.text + "\".");
        }
        if (!transform.empty()) text.setAttribute("transform", transform);
        text.setTextContent(box.text);

        RetypedRegionInfo region;
        region.index = static_cast<std::int64_t>(result.regions.size());
        region.textID = textID;
        region.backupGroupID = backupID;
        region.text = box.text;
        region.fontFamily = match.bestFamily;
        region.fontWeight = match.bestWeight;
        region.fontCandidates = match.topCandidates;
        region.foregroundHex = match.foregroundHex;
        region.fontSize = roundTo(placement.fontSize, 100);
        region.x = roundTo(placement.x, 100);
        region.y = roundTo(placement.y, 100);
        region.replacedElementCount = static_cast<std::int64_t>(taken.size());
        region.baselineAngleDegrees = roundTo(angle, 100);
        region.matchScore = roundTo(match.confidence, 10000);
        result.regions.push_back(std::move(region));
        ++regionNumber;
    }
};

}  // namespace

LocalRetypeResult retypeRecognized(const std::string& svgText, const RGBAImage& origRGBA,
                                   const std::vector<RecognizedTextBox>& boxes, const FontMatch& matchFont) {
    // A document that already holds retyped text was normalised before; normalising again could
    // rewrite the backups it keeps.
    const std::string working = svgText.find("data-retype-backup") != std::string::npos
                                    ? svgText
                                    : FerroxVecBridge::normalizeViewBoxSVG(svgText, /*preserveText=*/true);
    if (boxes.empty()) {
        LocalRetypeResult result;
        result.svgText = working;
        result.inspection = SVGEdit::inspectSVG(working);
        result.warnings.push_back("No legible text detected by Tesseract OCR in source image.");
        return result;
    }

    XMLDocument document = svgparse::parseWithRoot(working);
    Retyper retyper{origRGBA, matchFont, document.root(), {}, {}, {}, {}, {}, 0, {}};
    if (XMLHelpers::localName(retyper.root) == "svg") XMLHelpers::ensureSVGNamespace(retyper.root);
    retyper.viewBox = ColorUtils::parseViewBox(retyper.root);
    retyper.toViewBox = {retyper.viewBox, retyper.viewBox.width / static_cast<double>(std::max<std::int64_t>(origRGBA.width, 1)),
                         retyper.viewBox.height / static_cast<double>(std::max<std::int64_t>(origRGBA.height, 1))};
    retyper.leaves = collectLeaves(retyper.root, retyper.usedIDs);
    retyper.regionNumber = nextAvailableIndex(retyper.usedIDs);
    for (const RecognizedTextBox& box : boxes) retyper.retypeBox(box);

    LocalRetypeResult result = std::move(retyper.result);
    result.svgText = document.serializeRoot();
    result.inspection = SVGEdit::inspectSVG(result.svgText);
    result.recoveredCount = static_cast<std::int64_t>(result.regions.size());
    return result;
}

LocalRetypeResult retype(const std::string& svgText, const RGBAImage& origRGBA) {
    const std::vector<RecognizedTextBox> boxes =
        TextRecognition::recognizeText(origRGBA, kRecognitionLanguages, kMinimumTextHeight);
    return retypeRecognized(svgText, origRGBA, boxes, FontMatcher::match);
}

}  // namespace qv::LocalRetypeEngine
