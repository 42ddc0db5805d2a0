/*
 * Turns an image element into an image node. Only data URIs with a raster image media type are
 * decoded. The decoded pixel size fills in a missing width or height, and preserveAspectRatio
 * places the picture inside the x/y/width/height box. An undecodable or zero-sized image, or a box
 * without area, drops the element without an error.
 */
#include "base/imaging/image_codec.h"
#include "vec/svgdoc/data_uri.h"
#include "vec/svgdoc/document_builder.h"

namespace qv::svgdoc {

void DocumentBuilder::buildImage(const SourceElement& element, const ComputedStyle& style, std::vector<Node>& out) {
    const auto visibility = style.keyword("visibility", "visible");
    if (visibility == "hidden" || visibility == "collapse") return;
    const auto* href = element.attribute("href");
    // Only embedded bitmaps: a document must not make the renderer open files or URLs.
    const auto data = href ? decodeDataUri(*href) : std::nullopt;
    if (!data || !data->mediaType.starts_with("image/") || data->mediaType == "image/svg+xml") return;
    ImageNode node;
    try {
        node.image = ImageCodec::loadStraightRGBA(data->bytes, "embedded image");
    } catch (const ImageCodecError&) {
        return;  // an undecodable image draws nothing, as in browsers
    }
    const double imageWidth = static_cast<double>(node.image.width);
    const double imageHeight = static_cast<double>(node.image.height);
    if (imageWidth <= 0 || imageHeight <= 0) return;
    const double x = length(element, "x", Axis::x, 0), y = length(element, "y", Axis::y, 0);
    // A fallback of -1 marks a size as missing; a negative value that is given is treated the same
    // way. A missing side follows the image's aspect ratio: a 200×100 image with only height 50
    // gets width 50 × 200 / 100 = 100.
    double width = length(element, "width", Axis::x, -1), height = length(element, "height", Axis::y, -1);
    if (width < 0 && height < 0) width = imageWidth, height = imageHeight;
    else if (width < 0) width = height * imageWidth / imageHeight;
    else if (height < 0) height = width * imageHeight / imageWidth;
    // The negated comparisons also reject NaN as well as zero.
    if (!(width > 0) || !(height > 0)) return;
    const auto* parText = element.attribute("preserveAspectRatio");
    const auto par = parsePreserveAspectRatio(parText ? *parText : "");
    // fit maps image pixel space onto the box. drawRect uses only its scale (a, d) and translation
    // (e, f). For example, under xMidYMid meet, a 200×100 image in a 100×100 box scales by 0.5 and
    // shifts down 25, giving (x, y + 25, 100, 50).
    const Transform fit = viewBoxTransform({0, 0, imageWidth, imageHeight}, par, width, height);
    node.id = std::string(element.id());
    node.drawRect = {x + fit.e, y + fit.f, imageWidth * fit.a, imageHeight * fit.d};
    // With slice the scaled image covers the box and overflows it, so it is clipped back to the
    // element's box.
    if (par.slice) node.clip = Rect{x, y, width, height};
    const auto rendering = style.keyword("image-rendering", "auto");
    if (rendering == "optimizespeed" || rendering == "pixelated" || rendering == "crisp-edges") {
        node.rendering = ImageRendering::optimizeSpeed;
    }
    out.push_back(Node{std::move(node)});
}

}  // namespace qv::svgdoc
