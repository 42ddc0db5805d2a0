// Refitting artwork into a square icon grid: measure what is visible, then bake one grid
// transform and every element transform into plain path data.
#include <algorithm>
#include <cmath>

#include "engine/export/code_export_p.h"
#include "engine/export/svg_code_exporter.h"
#include "base/svg/svg_path_geometry.h"
#include "base/svg/xml_helpers.h"

namespace qv::SVGCodeExporter {

namespace {

using internal::isElementHidden;
using internal::shapeElementNames;
using internal::skippedContainerNames;

// The smallest grid worth refitting into.
constexpr double kMinGrid = 4;
// Padding may take at most this share of the grid a side, so some artwork always remains.
constexpr double kMaxPaddingShare = 0.4;
// The artwork's extent never counts as smaller than this, so a single point still scales finitely.
constexpr double kMinExtent = 0.001;

// The attributes that only a basic shape's own geometry reads; path data replaces them.
const internal::NameSet& shapeGeometryAttributes() {
    static const internal::NameSet names = {"x",  "y", "width",  "height", "rx", "ry", "cx",
                                            "cy", "r", "points", "x1",     "y1", "x2", "y2"};
    return names;
}

AffineTransform ownTransform(const XMLElement& element, const SVGPathGeometry::StyleMap& style) {
    return SVGPathGeometry::parseTransform(SVGPathGeometry::attributeOrStyle(element, "transform", style));
}

AffineTransform currentTransform(const XMLElement& element, const AffineTransform& parent) {
    return ownTransform(element, SVGPathGeometry::parseStyleAttribute(element.attribute("style")))
        .then(parent);
}

void unite(std::optional<PathRect>& bounds, const PathRect& box) {
    if (!bounds) {
        bounds = box;
        return;
    }
    const double left = std::min(bounds->x, box.x), top = std::min(bounds->y, box.y);
    const double right = std::max(bounds->right(), box.right()),
                 bottom = std::max(bounds->bottom(), box.bottom());
    bounds = PathRect{left, top, right - left, bottom - top};
}

// The union of the visible shapes' bounds in root coordinates.
void measureWalk(const XMLElement& element, const AffineTransform& parent, std::optional<PathRect>& bounds) {
    const std::string name = XMLHelpers::localName(element);
    if (isElementHidden(element) || skippedContainerNames().contains(name))
        return;
    if (shapeElementNames().contains(name)) {
        if (const auto box = SVGPathGeometry::boundingBox(element, parent))
            unite(bounds, *box);
    }
    const AffineTransform current = currentTransform(element, parent);
    for (const XMLElement& child : element.childElements()) measureWalk(child, current, bounds);
}

// The grid refit of one run: where the artwork goes and by how much its lengths grow.
struct GridFit {
    AffineTransform transform;
    double scale = 1;
};

// A "path" in place of a basic shape, keeping its other attributes (in order) and children.
XMLElement replaceWithPath(XMLElement shape) {
    XMLElement parent = shape.parent();
    const std::string prefix = shape.prefix();
    XMLElement path = parent.insertElementBefore(prefix.empty() ? "path" : prefix + ":path", shape);
    for (const XMLAttribute& attribute : shape.attributes()) {
        if (!shapeGeometryAttributes().contains(attribute.name))
            path.setAttribute(attribute.name, attribute.value);
    }
    for (const XMLNode& child : shape.children()) path.appendChild(child);
    shape.remove();
    return path;
}

void removeStyleProperty(XMLElement& element, const SVGPathGeometry::StyleMap& style,
                         const std::string& property) {
    if (style.contains(property))
        SVGPathGeometry::stripStyleProperties({property}, element);
}

XMLElement rewriteShape(XMLElement element, const AffineTransform& parent, const GridFit& fit) {
    const auto path = SVGPathGeometry::cgPath(element, parent);
    if (path) {
        const std::string data = SVGPathGeometry::svgPathData(path->transformed(fit.transform));
        if (!data.empty()) {
            if (XMLHelpers::localName(element) != "path")
                element = replaceWithPath(element);
            element.setAttribute("d", data);
        }
    }
    const auto style = SVGPathGeometry::parseStyleAttribute(element.attribute("style"));
    const double strokeWidth =
        SVGPathGeometry::parseCSSLength(SVGPathGeometry::attributeOrStyle(element, "stroke-width", style), 0);
    if (strokeWidth > 0) {
        element.setAttribute("stroke-width", internal::formatScalar(strokeWidth * fit.scale, 3));
        removeStyleProperty(element, style, "stroke-width");
    }
    return element;
}

void rewriteWalk(XMLElement element, const AffineTransform& parent, const GridFit& fit) {
    const std::string name = XMLHelpers::localName(element);
    if (isElementHidden(element)) {
        element.remove();
        return;
    }
    if (skippedContainerNames().contains(name))
        return;
    const AffineTransform current = currentTransform(element, parent);
    if (shapeElementNames().contains(name))
        element = rewriteShape(element, parent, fit);
    if (XMLHelpers::localName(element) != "svg") {
        element.removeAttribute("transform");
        removeStyleProperty(element, SVGPathGeometry::parseStyleAttribute(element.attribute("style")),
                            "transform");
    }
    for (const XMLElement& child : element.childElements()) rewriteWalk(child, current, fit);
}

GridFit fitIntoGrid(const XMLElement& root, double grid, double pad) {
    std::optional<PathRect> bounds;
    measureWalk(root, AffineTransform{}, bounds);
    const double inner = std::max(grid - 2 * pad, 1.0);
    double centreX, centreY, size;
    if (bounds) {
        centreX = bounds->x + bounds->width * 0.5;
        centreY = bounds->y + bounds->height * 0.5;
        size = std::max({bounds->width, bounds->height, kMinExtent});
    } else {
        const ViewBox box = effectiveViewBox(root);
        centreX = box.minX + box.width * 0.5;
        centreY = box.minY + box.height * 0.5;
        size = std::max({box.width, box.height, kMinExtent});
    }
    const double scale = inner / size;
    const AffineTransform transform = AffineTransform::translate(-centreX, -centreY)
                                          .then(AffineTransform::scale(scale, scale))
                                          .then(AffineTransform::translate(grid * 0.5, grid * 0.5));
    return {transform, scale};
}

}  // namespace

std::string normalizeIconSVG(const std::string& svgText, double gridSize, double padding) {
    const std::string outlined = internal::outlineLiveTextIfAny(svgText);
    // A grid that is no number cannot be drawn into; the smallest one stands in for it.
    const double grid = std::isfinite(gridSize) ? std::max(gridSize, kMinGrid) : kMinGrid;
    const double pad = std::max(0.0, std::isnan(padding) ? 0.0 : std::min(grid * kMaxPaddingShare, padding));
    const std::string normalized = internal::normalizedViewBoxOrUnchanged(outlined);

    XMLDocument document = internal::parseSVGDocument(normalized);
    XMLElement root = document.root();
    XMLHelpers::ensureSVGNamespace(root);
    const GridFit fit = fitIntoGrid(root, grid, pad);
    for (const XMLElement& child : root.childElements()) rewriteWalk(child, AffineTransform{}, fit);

    const std::string side = SVGPathGeometry::formatNumber(grid);
    root.setAttribute("width", side);
    root.setAttribute("height", side);
    root.setAttribute("viewBox", "0 0 " + side + " " + side);
    return root.serialize();
}

}  // namespace qv::SVGCodeExporter
