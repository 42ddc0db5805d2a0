/*
 * Replaces declared solid fill or stroke colours with the colours the source image shows under
 * each shape. A mask copy of the SVG gives each eligible shape a unique identifier colour and
 * paints every other shape black. The mask is rendered at scoring size, and opaque source pixels
 * are collected under each identifier. The per-channel median replaces a shape's colour only when
 * its distance from the declared colour lies in [minDelta, maxDelta]. The walk over the real and
 * mask trees must finish before rendering, since identifiers are indexes into the candidate list.
 */
#include "engine/pipeline/color_snap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "base/imaging/image_codec.h"
#include "engine/pipeline/rounding.h"
#include "engine/pipeline/scoring.h"
#include "base/svg/color_utils.h"
#include "base/svg/svg_repair_error.h"
#include "base/svg/text_utils.h"
#include "base/svg/xml_document.h"
#include "base/svg/xml_helpers.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::Postprocess {
namespace {

// Identifier FFFFFF is never handed out; 0 (black) means "no candidate".
constexpr std::size_t kMaxCandidates = 16'777'214;
// Only source pixels with alpha of at least kSampledAlpha are sampled, so translucent edges do not
// pull the median.
constexpr int kSampledAlpha = 240;
// A stroke needs only min(minPixels, kStrokeSamples) samples, because thin strokes cover few
// pixels.
constexpr std::int64_t kStrokeSamples = 8;

// Shapes inside these containers are walked with skip set, so they never become candidates.
const std::set<std::string, std::less<>>& nonRenderingContainers() {
    static const std::set<std::string, std::less<>> names{"defs",    "clipPath",       "mask",
                                                          "pattern", "linearGradient", "radialGradient"};
    return names;
}

const std::set<std::string, std::less<>>& shapeNames() {
    static const std::set<std::string, std::less<>> names{"path",    "circle",   "rect", "polygon",
                                                          "ellipse", "polyline", "line"};
    return names;
}

// Absent text gives nullopt; present text gives whatever parseFiniteNumber returns.
std::optional<double> plainNumber(const std::optional<std::string>& text) {
    return text ? svgtext::parseFiniteNumber(*text) : std::nullopt;
}

// Case-insensitive substring search, used to spot "<use" and "transform=" in any letter case.
bool containsIgnoringCase(std::string_view haystack, std::string_view needle) {
    auto lower = [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); };
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != haystack.end();
}

// Encodes k as a 24-bit colour. Example: k=1 gives "#000001" and k=256 gives "#000100"; the 8-byte
// buffer holds '#', six digits and the terminator.
std::string identifierColour(std::size_t k) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", unsigned((k >> 16) & 255), unsigned((k >> 8) & 255),
                  unsigned(k & 255));
    return text;
}

// element is the real-document node whose attribute is rewritten. samples holds the R, G and B
// values per pixel, and the three vectors always grow together.
struct SnapCandidate {
    XMLElement element;
    std::string attr;
    RGB rgb;
    bool isStroke = false;
    std::int64_t requiredPixels = 0;
    std::array<std::vector<std::uint8_t>, 3> samples;
};

class MaskBuilder {
  public:
    explicit MaskBuilder(std::int64_t minPixels) : minPixels_(minPixels) {}

    // realEl and maskEl are walked in step. Own fill, stroke and stroke-width override the
    // inherited ones, and the root call starts with stroke-width 1.0.
    void walk(const XMLElement& realEl, XMLElement maskEl, const std::optional<std::string>& inheritedFill,
              const std::optional<std::string>& inheritedStroke, double inheritedSW, bool inSkip) {
        const std::string name = XMLHelpers::localName(realEl);
        const bool skip = inSkip || nonRenderingContainers().contains(name);
        const auto ownFill = realEl.attribute("fill");
        const auto ownStroke = realEl.attribute("stroke");
        const std::optional<std::string> fill = ownFill ? ownFill : inheritedFill;
        const std::optional<std::string> stroke = ownStroke ? ownStroke : inheritedStroke;
        const double sw = plainNumber(realEl.attribute("stroke-width")).value_or(inheritedSW);

        if (skip) {
            walkChildren(realEl, maskEl, fill, stroke, sw, true);
            return;
        }
        // Text is hidden in the mask so glyphs neither occlude shapes nor add identifier pixels;
        // its children are not walked.
        if (name == "text") {
            XMLHelpers::setAttribute(maskEl, "visibility", "hidden");
            return;
        }
        if (shapeNames().contains(name)) {
            paintShape(realEl, maskEl, fill, stroke, sw);
            return;
        }
        // Paint, opacity and style are stripped from mask groups and opacity is forced to 1, so a
        // group cannot tint or fade the identifier colours below it.
        if (name == "g") {
            for (const char* attr :
                 {"fill", "stroke", "fill-opacity", "stroke-opacity", "stroke-width", "style"}) {
                maskEl.removeAttribute(attr);
            }
            XMLHelpers::setAttribute(maskEl, "opacity", "1");
        }
        walkChildren(realEl, maskEl, fill, stroke, sw, false);
    }

    std::vector<SnapCandidate>& candidates() { return candidates_; }

  private:
    // Children are paired by index and the walk stops at the shorter list. The mask is a reparse
    // of the real root, so the two lists line up.
    void walkChildren(const XMLElement& realEl, const XMLElement& maskEl,
                      const std::optional<std::string>& fill, const std::optional<std::string>& stroke,
                      double sw, bool skip) {
        const auto realChildren = XMLHelpers::childElements(realEl);
        const auto maskChildren = XMLHelpers::childElements(maskEl);
        for (std::size_t i = 0; i < realChildren.size() && i < maskChildren.size(); ++i) {
            walk(realChildren[i], maskChildren[i], fill, stroke, sw, skip);
        }
    }

    // A shape with a usable fill is snapped on its fill even if it also has a stroke. Opacity
    // below 0.99, or a non-positive or NaN stroke width, disqualifies that paint.
    void paintShape(const XMLElement& realEl, XMLElement& maskEl, const std::optional<std::string>& fill,
                    const std::optional<std::string>& stroke, double sw) {
        const auto opacity = plainNumber(realEl.attribute("opacity"));
        const auto fillOpacity = plainNumber(realEl.attribute("fill-opacity"));
        const double strokeOpacity = plainNumber(realEl.attribute("stroke-opacity")).value_or(1.0);
        const bool opacityLow = opacity && *opacity < 0.99;
        const bool fillOpacityLow = fillOpacity && *fillOpacity < 0.99;

        const std::optional<RGB> fillColour =
            (opacityLow || fillOpacityLow) ? std::nullopt : ColorUtils::parseSolidColor(fill);
        const std::optional<RGB> strokeColour = (opacityLow || strokeOpacity < 0.99 || !(sw > 0))
                                                    ? std::nullopt
                                                    : ColorUtils::parseSolidColor(stroke);

        // Removes style and forces opacities to 1, so inline styles or blending cannot change the
        // identifier pixels.
        maskEl.removeAttribute("style");
        for (const char* attr : {"opacity", "fill-opacity", "stroke-opacity"})
            XMLHelpers::setAttribute(maskEl, attr, "1");

        // Once kMaxCandidates identifiers are used, further shapes are painted black like
        // unsnappable ones.
        const bool room = candidates_.size() < kMaxCandidates;
        if (fillColour && room) {
            // Identifier k+1 is the new candidate's index plus one, and sample reads it back as
            // candidates[k-1].
            XMLHelpers::setAttribute(maskEl, "fill", identifierColour(candidates_.size() + 1));
            XMLHelpers::setAttribute(maskEl, "stroke", "none");
            candidates_.push_back({realEl, "fill", *fillColour, false, minPixels_, {}});
        } else if (strokeColour && room) {
            char width[64];
            // Carries the effective stroke width, including an inherited one, onto the mask
            // element with three decimals.
            std::snprintf(width, sizeof width, "%.3f", sw);
            XMLHelpers::setAttribute(maskEl, "fill", "none");
            XMLHelpers::setAttribute(maskEl, "stroke", identifierColour(candidates_.size() + 1));
            XMLHelpers::setAttribute(maskEl, "stroke-width", width);
            candidates_.push_back(
                {realEl, "stroke", *strokeColour, true, std::min(minPixels_, kStrokeSamples), {}});
        } else {
            // Still painted, so it hides what lies under it.
            XMLHelpers::setAttribute(maskEl, "fill", "#000000");
            XMLHelpers::setAttribute(maskEl, "stroke", "none");
        }
    }

    std::int64_t minPixels_;
    std::vector<SnapCandidate> candidates_;
};

// Turns an XML parse error into SVGRepairError, so callers handle a single error type.
XMLDocument parseOrThrow(const std::string& text) {
    try {
        return XMLDocument::parse(text);
    } catch (const XMLParseError& error) {
        throw SVGRepairError::xmlParseFailed(error.what());
    }
}

// Reads the identifier from RGB only; alpha is ignored. x and y must lie inside the mask.
std::size_t identifierAt(const RGBAImage& mask, std::int64_t x, std::int64_t y) {
    const std::uint8_t* px = mask.pixels.data() + std::size_t((y * mask.width + x) * 4);
    return (std::size_t(px[0]) << 16) | (std::size_t(px[1]) << 8) | std::size_t(px[2]);
}

// The source must be the same size as the mask, because its pixels are indexed with mask
// coordinates.
void sample(const RGBAImage& mask, const RGBAImage& source, std::vector<SnapCandidate>& candidates) {
    if (mask.width < 3 || mask.height < 3)
        return;
    // Border pixels are skipped so that all four neighbours exist for the check below.
    for (std::int64_t y = 1; y <= mask.height - 2; ++y) {
        for (std::int64_t x = 1; x <= mask.width - 2; ++x) {
            const std::uint8_t* src = source.pixels.data() + std::size_t((y * source.width + x) * 4);
            if (src[3] < kSampledAlpha)
                continue;
            const std::size_t k = identifierAt(mask, x, y);
            // Identifier 0 is background or a black shape. Values above the count come from
            // blended edge colours that match no candidate.
            if (k == 0 || k > candidates.size())
                continue;
            SnapCandidate& candidate = candidates[k - 1];
            // Fill pixels count only when all four neighbours share the identifier, which excludes
            // antialiased edges. Strokes accept any matching pixel, since a thin stroke may have
            // no interior.
            const bool inside = identifierAt(mask, x, y - 1) == k && identifierAt(mask, x, y + 1) == k &&
                                identifierAt(mask, x - 1, y) == k && identifierAt(mask, x + 1, y) == k;
            if (!inside && !candidate.isStroke)
                continue;
            for (int c = 0; c < 3; ++c) candidate.samples[std::size_t(c)].push_back(src[c]);
        }
    }
}

// Sorts in place. An even count averages the two middle values, rounding half to even: 10 and 11
// give 10.5, which becomes 10.
int medianChannel(std::vector<std::uint8_t>& values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    if (n % 2 == 1)
        return values[n / 2];
    return int(roundHalfEven((double(values[n / 2 - 1]) + double(values[n / 2])) / 2.0));
}

}  // namespace

SnapResult snapBrandColors(const std::string& svg, const RGBAImage& origRGBA, std::int64_t renderSize,
                           std::int64_t minPixels, double minDelta, double maxDelta) {
    // SVGs with <use> or transforms are first rewritten by normalizeViewBoxSVG. That rewritten
    // text, not the input, is what every early return hands back.
    const std::string workText =
        (containsIgnoringCase(svg, "<use") || containsIgnoringCase(svg, "transform="))
            ? FerroxVecBridge::normalizeViewBoxSVG(svg, true)
            : svg;
    XMLDocument real = parseOrThrow(workText);
    XMLElement realRoot = real.root();
    // A missing root in the real document throws, while a missing root in the reparsed mask just
    // returns unchanged.
    if (!realRoot)
        throw SVGRepairError::missingRoot();
    XMLDocument mask = parseOrThrow(realRoot.serialize());
    const XMLElement maskRoot = mask.root();
    if (!maskRoot)
        return {workText, 0};

    MaskBuilder builder(minPixels);
    builder.walk(realRoot, maskRoot, std::nullopt, std::nullopt, 1.0, false);
    auto& candidates = builder.candidates();
    if (candidates.empty())
        return {workText, 0};

    // The mask is sized like a score's evaluation image.
    const auto [w, h] = Scoring::scaledDimensions(origRGBA.width, origRGBA.height, renderSize);
    // Rendered on black, so empty canvas reads as identifier 0.
    RenderedRGBA rendered = FerroxVecBridge::renderSVGRGBA(maskRoot.serialize(), w, h, "#000000", true);
    RGBAImage maskImage{std::move(rendered.pixels), rendered.width, rendered.height};
    // The render may differ from the requested size. A difference of more than 2 pixels on either
    // side is resized, and smaller differences are kept.
    if (std::abs(maskImage.width - w) > 2 || std::abs(maskImage.height - h) > 2) {
        maskImage = ImageCodec::resizeRGBA(maskImage, w, h, false);
    }
    // Resizes the source only when its size differs from the mask's, so sample can index both
    // images alike.
    if (origRGBA.width == maskImage.width && origRGBA.height == maskImage.height) {
        sample(maskImage, origRGBA, candidates);
    } else {
        sample(maskImage, ImageCodec::resizeRGBA(origRGBA, maskImage.width, maskImage.height, false),
               candidates);
    }

    std::int64_t snapped = 0;
    for (SnapCandidate& candidate : candidates) {
        const std::int64_t n = std::int64_t(candidate.samples[0].size());
        // The n==0 test matters even when requiredPixels is 0 or less, because medianChannel
        // cannot take an empty list.
        if (n == 0 || n < candidate.requiredPixels)
            continue;
        const int r = medianChannel(candidate.samples[0]);
        const int g = medianChannel(candidate.samples[1]);
        const int b = medianChannel(candidate.samples[2]);
        // Euclidean RGB distance. Example: declared #ff0000 with median (250,5,3) gives
        // sqrt(25+25+9) ≈ 7.68, which snaps only if it lies between minDelta and maxDelta.
        const double delta = std::sqrt(double((r - candidate.rgb.red) * (r - candidate.rgb.red) +
                                              (g - candidate.rgb.green) * (g - candidate.rgb.green) +
                                              (b - candidate.rgb.blue) * (b - candidate.rgb.blue)));
        if (delta < minDelta || delta > maxDelta)
            continue;
        // Writes through the candidate's element handle, so the change appears when realRoot is
        // serialised below.
        XMLHelpers::setAttribute(candidate.element, candidate.attr, ColorUtils::rgbToHex(r, g, b));
        ++snapped;
    }
    if (snapped == 0)
        return {workText, 0};
    return {realRoot.serialize(), snapped};
}

}  // namespace qv::Postprocess
