#pragma once
// The normalised SVG tree: styles resolved, references instantiated, units and view boxes
// applied, every shape and every glyph a path. Renderers and geometry consumers read only this.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/imaging/rgba_image.h"
#include "base/svg/css_color.h"
#include "vec/svgdoc/geometry.h"
#include "vec/svgdoc/units.h"

namespace qv::svgdoc {

using Color = CSSColor;

enum class FillRule { nonZero, evenOdd };
enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };
enum class SpreadMethod { pad, reflect, repeat };
enum class Units { userSpaceOnUse, objectBoundingBox };
enum class ShapeRendering { geometricPrecision, crispEdges };
enum class ImageRendering { optimizeQuality, optimizeSpeed };
// Which of a shape's two paints goes down first (markers are not drawn).
enum class PaintOrder { fillThenStroke, strokeThenFill };

struct GradientStop {
    double offset = 0;  // 0..1, never decreasing along the list
    Color color;        // alpha already multiplied by stop-opacity
};

struct Gradient {
    std::string id;
    bool radial = false;
    Units units = Units::objectBoundingBox;
    Transform transform;
    SpreadMethod spread = SpreadMethod::pad;
    std::vector<GradientStop> stops;  // at least two
    double x1 = 0, y1 = 0, x2 = 1, y2 = 0;                        // linear
    double cx = 0.5, cy = 0.5, r = 0.5, fx = 0.5, fy = 0.5, fr = 0;  // radial
};

struct Group;

struct Pattern {
    std::string id;
    Units units = Units::objectBoundingBox;
    Units contentUnits = Units::userSpaceOnUse;
    Transform transform;
    Rect rect;  // the tile; fractions of the bounding box with objectBoundingBox units
    std::optional<Rect> viewBox;  // when set, fitted into the tile and contentUnits is ignored
    PreserveAspectRatio preserveAspectRatio;
    std::shared_ptr<const Group> content;
};

struct Paint {
    Color color;  // used when neither server is set
    std::shared_ptr<const Gradient> gradient;
    std::shared_ptr<const Pattern> pattern;
};

struct Fill {
    Paint paint;
    double opacity = 1;
    FillRule rule = FillRule::nonZero;
};

struct Stroke {
    Paint paint;
    double opacity = 1;
    double width = 1;
    LineCap cap = LineCap::butt;
    LineJoin join = LineJoin::miter;
    double miterLimit = 4;
    std::vector<double> dashes;  // empty: solid; otherwise an even count of non-negative lengths
    double dashOffset = 0;
};

struct PathNode {
    std::string id;
    PathData data;
    std::optional<Fill> fill;
    std::optional<Stroke> stroke;
    ShapeRendering rendering = ShapeRendering::geometricPrecision;
    PaintOrder paintOrder = PaintOrder::fillThenStroke;
};

struct ImageNode {
    std::string id;
    RGBAImage image;
    Rect drawRect;              // where the whole bitmap lands
    std::optional<Rect> clip;   // the viewport, when the fitted bitmap overflows it
    ImageRendering rendering = ImageRendering::optimizeQuality;
};

// A text element kept as text (ParseOptions::keepTextAsMarkup): its markup, carrying its
// computed presentation itself, for writers that put it back where it stood. Its transform,
// opacity, clip and id live on the group around it like any element's; renderers and
// geometry consumers draw nothing for it.
struct TextNode {
    std::string markup;
};

struct ClipPath {
    std::string id;
    Units units = Units::userSpaceOnUse;
    Transform transform;
    std::shared_ptr<const Group> content;  // paths filled with their clip rule
    std::shared_ptr<const ClipPath> clipPath;
};

struct Mask {
    std::string id;
    Units units = Units::objectBoundingBox;
    Units contentUnits = Units::userSpaceOnUse;
    Rect rect;
    std::shared_ptr<const Group> content;
    std::shared_ptr<const Mask> mask;
};

struct Node;

struct Group {
    std::string id;
    // Made for a container element (g, a, switch, svg, use). The groups made for a shape,
    // a text or an image only carry that element's id, transform and effects.
    bool container = false;
    Transform transform;
    double opacity = 1;
    std::shared_ptr<const ClipPath> clipPath;
    std::shared_ptr<const Mask> mask;
    std::string filter;  // kept for consumers; the renderer draws the content unfiltered
    std::vector<Node> children;

    bool isPlain() const { return transform.isIdentity() && opacity == 1 && !clipPath && !mask && filter.empty(); }
};

struct Node {
    std::variant<Group, PathNode, ImageNode, TextNode> content;
};

struct Document {
    double width = 0;   // the document size in pixels
    double height = 0;
    Group root;         // carries the view box transform
};

// Bounds of the content in the group's parent coordinates (the group's own transform applied),
// or nullopt when it draws nothing with an extent.
std::optional<Rect> boundsOf(const Node& node, const Transform& toParent = {});
std::optional<Rect> contentBounds(const Group& group);

}  // namespace qv::svgdoc
