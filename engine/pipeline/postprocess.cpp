/*
 * Turns an SVG written for the whole square model canvas into one sized for the source image, and
 * reports what was done. unpadSVG parses the text, optionally strips a synthetic background while
 * the canvas view box still holds, then rewrites the root's viewBox to the image's rectangle and
 * its width and height to the source's pixel size. postprocessSVG runs that, then colour snapping
 * when asked, then gathers group ids from the final text. Every step hands serialized text to the
 * next, so each later step parses again what the one before produced.
 */
#include "engine/pipeline/postprocess.h"

#include <cmath>
#include <cstdio>

#include "base/json/record_codec.h"
#include "base/json/record_families.h"
#include "base/svg/color_utils.h"
#include "base/svg/postprocess_background.h"
#include "base/svg/svg_repair_error.h"
#include "base/svg/xml_document.h"
#include "base/svg/xml_helpers.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv {
namespace Postprocess {
namespace {

// Parse failures are rethrown as SVGRepairError, so callers of this file see one error type for a
// malformed document.
XMLDocument parseOrThrow(const std::string& text) {
    try {
        return XMLDocument::parse(text);
    } catch (const XMLParseError& error) {
        throw SVGRepairError::xmlParseFailed(error.what());
    }
}

}  // namespace

UnpaddedSVG unpadSVG(const std::string& svg, const CanvasGeometry& geometry,
                     std::optional<bool> stripBackground) {
    XMLDocument document = parseOrThrow(svg);
    XMLElement root = document.root();
    if (!root)
        throw SVGRepairError::missingRoot();

    const ViewBox canvas = ColorUtils::parseViewBox(root);
    const double cs = double(geometry.canvasSize);
    // The pads and fitted sizes are taken as fractions of canvasSize and applied to the view box;
    // e.g. a 2048 canvas, view box 0 0 1024 1024, padLeft 224 and fittedWidth 1600 give minX 112
    // and width 800. Width and height are floored at 1.0.
    const ViewBox image{canvas.minX + canvas.width * (double(geometry.padLeft) / cs),
                        canvas.minY + canvas.height * (double(geometry.padTop) / cs),
                        std::max(canvas.width * (double(geometry.fittedWidth) / cs), 1.0),
                        std::max(canvas.height * (double(geometry.fittedHeight) / cs), 1.0)};

    // Done in the canvas's own units, before the view box changes.
    const bool strip = stripBackground.value_or(geometry.hasAlpha);
    // Stripping must see the old view box, so it runs before viewBox is overwritten; when strip is
    // false the && skips the scan entirely.
    const bool bgStripped = strip && stripSyntheticBackground(root, {canvas, image});

    char viewBox[160];
    std::snprintf(viewBox, sizeof viewBox, "%.2f %.2f %.2f %.2f", image.minX, image.minY, image.width,
                  image.height);
    XMLHelpers::setAttribute(root, "viewBox", viewBox);
    XMLHelpers::setAttribute(root, "width", std::to_string(geometry.origWidth));
    XMLHelpers::setAttribute(root, "height", std::to_string(geometry.origHeight));
    if (XMLHelpers::localName(root) == "svg")
        XMLHelpers::ensureSVGNamespace(root);

    std::string text = document.serializeRoot();
    // Only an origin more than 0.001 from zero costs the extra normalisation pass through the
    // vector bridge.
    if (std::abs(image.minX) > 0.001 || std::abs(image.minY) > 0.001) {
        text = FerroxVecBridge::normalizeViewBoxSVG(text, true);
    }
    // unpadded is the literal true here, since every failure leaves by exception instead.
    return {std::move(text), true, bgStripped};
}

std::vector<std::string> extractLayerNames(const std::string& svg) {
    const XMLDocument document = parseOrThrow(svg);
    const XMLElement root = document.root();
    std::vector<std::string> names;
    if (!root)
        return names;
    for (const XMLElement& element : XMLHelpers::allDescendants(root)) {
        if (XMLHelpers::localName(element) != "g")
            continue;
        auto id = element.attribute("id");
        if (id && !id->empty())
            names.push_back(std::move(*id));
    }
    return names;
}

PostprocessedSVG postprocessSVG(const std::string& svg, const RGBAImage& origRGBA,
                                const CanvasGeometry& geometry, bool colorSnap,
                                std::optional<bool> stripBackground) {
    UnpaddedSVG unpadded = unpadSVG(svg, geometry, stripBackground);
    std::string text = std::move(unpadded.svg);
    // Stays 0 when colorSnap is false, so the report can tell no snapping from snapping that
    // changed nothing only through the flag passed in.
    std::int64_t snapped = 0;
    if (colorSnap) {
        SnapResult snap = snapBrandColors(text, origRGBA, 512, 25, 1.0, 45.0);
        text = std::move(snap.svg);
        snapped = snap.snapped;
    }
    // Names are read after snapping, from the same text that is returned.
    std::vector<std::string> layers = extractLayerNames(text);
    return {std::move(text),
            PostprocessReport{unpadded.unpadded, unpadded.bgStripped, snapped, std::move(layers)}};
}

}  // namespace Postprocess

// Each overload goes through the RecordTable in the header; reading also passes libraryRecords()
// to the record codec.
void to_json(nlohmann::json& j, const PostprocessReport& r) {
    RecordJSON::write(j, r);
}
void to_json(nlohmann::ordered_json& j, const PostprocessReport& r) {
    RecordJSON::write(j, r);
}
void from_json(const nlohmann::json& j, PostprocessReport& r) {
    RecordJSON::read(j, r, libraryRecords());
}
void from_json(const nlohmann::ordered_json& j, PostprocessReport& r) {
    RecordJSON::read(j, r, libraryRecords());
}

}  // namespace qv
