#include "engine/export/separation_plates.h"

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "engine/export/serialized_markup_cursor.h"
#include "base/strings/strings.h"
#include "base/svg/color_utils.h"
#include "base/svg/svg_path_geometry.h"
#include "base/svg/xml_helpers.h"

namespace qv::separations {
namespace {

constexpr std::size_t kNoColor = static_cast<std::size_t>(-1);

// How plates treat an element below the root.
enum class Role { hidden, untouched, shape, group, container };

Role roleOf(const XMLElement& element) {
    if (element.attribute("display") == "none") return Role::hidden;
    const std::string name = XMLHelpers::localName(element);
    if (SVGPathGeometry::nonRenderedElementNames().count(name)) return Role::untouched;
    if (SVGPathGeometry::shapeElementNames().count(name)) return Role::shape;
    return name == "g" ? Role::group : Role::container;
}

// The fill and stroke an element paints with: its own, else what its parent hands down.
struct Paint {
    std::optional<std::string> fill;
    std::optional<std::string> stroke;
};

Paint paintOf(const XMLElement& element, const Paint& inherited, const SVGPathGeometry::StyleMap& style) {
    Paint paint = inherited;
    if (auto fill = SVGPathGeometry::attributeOrStyle(element, "fill", style)) paint.fill = std::move(fill);
    if (auto stroke = SVGPathGeometry::attributeOrStyle(element, "stroke", style)) paint.stroke = std::move(stroke);
    return paint;
}

// Where plates write fill and stroke attributes (shapes) or remove them (groups), the same
// paint declared in style would override them, so it goes too.
void stripStylePaint(XMLElement& element, const SVGPathGeometry::StyleMap& style) {
    std::set<std::string, std::less<>> declared;
    for (const char* property : {"fill", "stroke"}) {
        if (auto found = style.find(property); found != style.end() && !found->second.empty()) declared.insert(property);
    }
    if (!declared.empty()) SVGPathGeometry::stripStyleProperties(declared, element);
}

// A paint that draws: set, and neither "none" nor "transparent".
bool paintsSomething(const std::optional<std::string>& paint) {
    if (!paint) return false;
    const std::string value = strings::toLower(strings::trim(*paint));
    return !value.empty() && value != "none" && value != "transparent";
}

struct ShapeRecord {
    XMLElement element;
    bool hasFill = false;  // a fill value, own or inherited, in whatever form
    bool hasStroke = false;
    std::size_t fillColor = kNoColor;  // index of its solid colour
    std::size_t strokeColor = kNoColor;
};

// A child whose markup depends on the plate.
struct Dynamic {
    enum class Kind { shape, container };
    Kind kind = Kind::shape;
    std::size_t index = 0;        // into the shapes or the containers
    std::size_t fixedBefore = 0;  // length of the container's fixed markup that precedes it
};

// An element with children that differ between plates.
struct Container {
    std::string openTag;   // "<g ...>"
    std::string emptyTag;  // "<g .../>", written when nothing inside remains
    std::string closeTag;  // "</g>"
    // Kept on every plate: any element but a group, and a group with a child element that
    // every plate keeps. Other groups are kept only where a shape inside them is.
    bool keptOnEveryPlate = true;
    std::string fixedMarkup;  // the children every plate has alike, in document order
    std::vector<Dynamic> dynamics;
    std::vector<std::pair<std::size_t, std::size_t>> byColor;  // (colour, dynamic), sorted
    std::vector<std::size_t> onEveryPlate;                     // dynamics kept on every plate
};

}  // namespace

struct PlateLayout::Layout {
    std::vector<std::string> colors;
    std::unordered_map<std::string, std::size_t> colorIndex;
    std::vector<std::int64_t> shapeCounts;
    std::vector<ShapeRecord> shapes;
    std::vector<Container> containers;  // the root's first, when the root has plates
    std::int64_t unplacedShapes = 0;

    // ---- Reading paint ---------------------------------------------------------------

    std::size_t colorOf(const std::optional<std::string>& paint, bool registerNew) {
        const auto rgb = ColorUtils::parseSolidColor(paint);
        if (!rgb) return kNoColor;
        const std::string hex = ColorUtils::rgbToHex(*rgb);
        if (auto found = colorIndex.find(hex); found != colorIndex.end()) return found->second;
        if (!registerNew) return kNoColor;
        colorIndex.emplace(hex, colors.size());
        colors.push_back(hex);
        shapeCounts.push_back(0);
        return colors.size() - 1;
    }

    // Every shape plates may keep, in document order, with its paint; groups hand their
    // paint down to their shapes and keep none themselves.
    void recordShapes(const XMLElement& parent, const Paint& inherited, bool registerColors) {
        for (XMLElement child : parent.childElements()) {
            const Role role = roleOf(child);
            if (role == Role::hidden || role == Role::untouched) continue;
            const auto style = SVGPathGeometry::parseStyleAttribute(child.attribute("style"));
            const Paint paint = paintOf(child, inherited, style);
            if (role == Role::shape) {
                const ShapeRecord shape{child, paint.fill.has_value(), paint.stroke.has_value(),
                                        colorOf(paint.fill, registerColors), colorOf(paint.stroke, registerColors)};
                if (shape.fillColor != kNoColor) ++shapeCounts[shape.fillColor];
                if (shape.strokeColor != kNoColor && shape.strokeColor != shape.fillColor) ++shapeCounts[shape.strokeColor];
                if (shape.fillColor == kNoColor && shape.strokeColor == kNoColor &&
                    (paintsSomething(paint.fill) || paintsSomething(paint.stroke)))
                    ++unplacedShapes;
                shapes.push_back(shape);
                stripStylePaint(child, style);
                continue;
            }
            if (role == Role::group) {
                child.removeAttribute("fill");
                child.removeAttribute("stroke");
                stripStylePaint(child, style);
            }
            recordShapes(child, paint, registerColors);
        }
    }

    // ---- Splitting the serialised markup ------------------------------------------------

    // The element at the cursor as a container. One whose children are alike on every plate
    // is folded into its parent's fixed markup instead.
    std::size_t split(const XMLElement& element, bool isGroup, SerializedMarkupCursor& cursor, std::size_t& nextShape) {
        const std::size_t index = containers.size();
        containers.emplace_back();
        const bool selfClosed = readTags(containers[index], element, cursor);

        std::string fixed;
        bool fixedElement = false;
        std::vector<Dynamic> dynamics;
        for (const XMLNode& node : selfClosed ? std::vector<XMLNode>() : element.children()) {
            if (!node.isElement()) {
                fixed += cursor.nonElement(node.kind());
                continue;
            }
            const XMLElement child = node.asElement();
            const Role role = roleOf(child);
            if (role == Role::group || role == Role::container) {
                const std::size_t inner = split(child, role == Role::group, cursor, nextShape);
                if (!containers[inner].byColor.empty()) {
                    dynamics.push_back({Dynamic::Kind::container, inner, fixed.size()});
                    continue;
                }
                std::string alike;
                if (emit(inner, kNoColor, alike)) {
                    fixed += alike;
                    fixedElement = true;
                }
                containers.pop_back();
                continue;
            }
            // An element without content is its start tag; only others need serialising apart.
            std::string markup;
            if (child.firstChild()) {
                markup = child.serialize();
                cursor.skip(markup);
            } else {
                markup = cursor.startTag();
            }
            if (role == Role::untouched) {
                fixed += markup;
                fixedElement = true;
            } else if (role == Role::shape) {
                if (nextShape >= shapes.size() || !(shapes[nextShape].element == child))
                    throw std::logic_error("Colour separations met a shape out of document order.");
                const ShapeRecord& shape = shapes[nextShape];
                if (shape.fillColor != kNoColor || shape.strokeColor != kNoColor)
                    dynamics.push_back({Dynamic::Kind::shape, nextShape, fixed.size()});
                ++nextShape;
            }
        }
        if (!selfClosed) cursor.skip(containers[index].closeTag);

        Container& container = containers[index];
        container.fixedMarkup = std::move(fixed);
        container.dynamics = std::move(dynamics);
        indexByColor(container);
        container.keptOnEveryPlate = !isGroup || fixedElement || !container.onEveryPlate.empty();
        return index;
    }

    // Start, end and empty tag from the start tag at the cursor; true when it is self-closed.
    static bool readTags(Container& container, const XMLElement& element, SerializedMarkupCursor& cursor) {
        const std::string tag(cursor.startTag());
        const bool selfClosed = tag.ends_with("/>");
        container.closeTag = "</" + element.name() + ">";
        container.emptyTag = selfClosed ? tag : tag.substr(0, tag.size() - 1) + "/>";
        container.openTag = selfClosed ? tag.substr(0, tag.size() - 2) + ">" : tag;
        return selfClosed;
    }

    // Which dynamics each colour's plate writes, and which every plate does.
    void indexByColor(Container& container) const {
        for (std::size_t d = 0; d < container.dynamics.size(); ++d) {
            const Dynamic& dynamic = container.dynamics[d];
            if (dynamic.kind == Dynamic::Kind::shape) {
                const ShapeRecord& shape = shapes[dynamic.index];
                for (std::size_t color : {shape.fillColor, shape.strokeColor})
                    if (color != kNoColor) container.byColor.emplace_back(color, d);
                continue;
            }
            const Container& inner = containers[dynamic.index];
            for (const auto& [color, innerDynamic] : inner.byColor) container.byColor.emplace_back(color, d);
            if (inner.keptOnEveryPlate) container.onEveryPlate.push_back(d);
        }
        std::sort(container.byColor.begin(), container.byColor.end());
        container.byColor.erase(std::unique(container.byColor.begin(), container.byColor.end()), container.byColor.end());
    }

    // ---- Writing one plate ------------------------------------------------------------

    // The container's dynamics the plate of `color` writes, in document order.
    static std::vector<std::size_t> writtenOn(const Container& container, std::size_t color) {
        const auto first = std::lower_bound(container.byColor.begin(), container.byColor.end(),
                                            std::pair<std::size_t, std::size_t>(color, 0));
        std::vector<std::size_t> ofColor;
        for (auto it = first; it != container.byColor.end() && it->first == color; ++it) ofColor.push_back(it->second);
        std::vector<std::size_t> written;
        std::set_union(ofColor.begin(), ofColor.end(), container.onEveryPlate.begin(), container.onEveryPlate.end(),
                       std::back_inserter(written));
        return written;
    }

    std::string shapeMarkup(ShapeRecord& shape, std::size_t color) {
        const std::string& hex = colors[color];
        if (shape.hasFill) XMLHelpers::setAttribute(shape.element, "fill", shape.fillColor == color ? hex : "none");
        if (shape.hasStroke)
            XMLHelpers::setAttribute(shape.element, "stroke", shape.strokeColor == color ? hex : "none");
        return shape.element.serialize();
    }

    // Appends the container as the plate of `color` has it, `trailing` as its last child;
    // false when the plate drops it.
    bool emit(std::size_t index, std::size_t color, std::string& out, std::string_view trailing = {}) {
        const Container& container = containers[index];
        const std::vector<std::size_t> written = writtenOn(container, color);
        if (written.empty() && !container.keptOnEveryPlate) return false;
        if (written.empty() && container.fixedMarkup.empty() && trailing.empty()) {
            out += container.emptyTag;
            return true;
        }
        out += container.openTag;
        std::size_t fixedDone = 0;
        for (std::size_t d : written) {
            const Dynamic& dynamic = container.dynamics[d];
            out.append(container.fixedMarkup, fixedDone, dynamic.fixedBefore - fixedDone);
            fixedDone = dynamic.fixedBefore;
            if (dynamic.kind == Dynamic::Kind::shape) {
                out += shapeMarkup(shapes[dynamic.index], color);
            } else {
                emit(dynamic.index, color, out);
            }
        }
        out.append(container.fixedMarkup, fixedDone);
        out += trailing;
        out += container.closeTag;
        return true;
    }
};

PlateLayout::PlateLayout(const XMLElement& root) : layout_(std::make_unique<Layout>()) {
    const Role role = roleOf(root);
    // A hidden or never-drawn root has no paint to separate.
    if (role == Role::hidden || role == Role::untouched) return;
    // The root is never filtered, so it keeps its own paint; it hands that down.
    const Paint rootPaint = paintOf(root, {}, SVGPathGeometry::parseStyleAttribute(root.attribute("style")));
    // A shape as the root is painted in its own colours only; its children are filtered by them.
    const bool rootIsShape = role == Role::shape;
    if (rootIsShape) {
        layout_->colorOf(rootPaint.fill, true);
        layout_->colorOf(rootPaint.stroke, true);
    }
    layout_->recordShapes(root, rootPaint, !rootIsShape);
    if (layout_->colors.empty()) return;

    const std::string markup = root.serialize();
    SerializedMarkupCursor cursor(markup);
    std::size_t nextShape = 0;
    layout_->split(root, false, cursor, nextShape);
    if (!cursor.atEnd() || nextShape != layout_->shapes.size())
        throw std::logic_error("Colour separations left part of the document's markup unread.");
}

PlateLayout::~PlateLayout() = default;

const std::vector<std::string>& PlateLayout::colors() const { return layout_->colors; }

std::int64_t PlateLayout::unplacedShapeCount() const { return layout_->unplacedShapes; }

Plate PlateLayout::plate(std::size_t index, std::string_view marks) {
    Plate plate;
    // A plate holds the root's fixed markup and little else.
    plate.markup.reserve(layout_->containers[0].fixedMarkup.size() + marks.size() + 4096);
    layout_->emit(0, index, plate.markup, marks);
    plate.shapeCount = layout_->shapeCounts[index];
    return plate;
}

}  // namespace qv::separations
