#include "core/export/separation_plates.h"

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "core/svg/color_utils.h"
#include "core/svg/svg_path_geometry.h"
#include "core/svg/xml_helpers.h"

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

struct ShapeRecord {
    XMLElement element;
    bool hasFill = false;  // a fill value, own or inherited, in whatever form
    bool hasStroke = false;
    std::size_t fillColor = kNoColor;  // index of its solid colour
    std::size_t strokeColor = kNoColor;

    bool isOn(std::size_t color) const { return fillColor == color || strokeColor == color; }
};

// A stretch of an element's serialised content.
struct Piece {
    enum class Kind { fixed, shape, container };
    Kind kind = Kind::fixed;
    std::string markup;         // fixed: the same on every plate
    bool holdsElement = false;  // fixed: the markup holds an element, not only text
    std::size_t index = 0;      // shape or container: its record
};

struct Container {
    std::string openTag;   // "<g ...>"
    std::string emptyTag;  // "<g .../>", written when nothing inside remains
    std::string closeTag;  // "</g>"
    bool isGroup = false;  // a group left without a child element is dropped
    bool holdsFixedElement = false;
    std::vector<Piece> pieces;
    std::vector<std::size_t> colors;  // of the shapes inside, sorted
};

[[noreturn]] void failToFollowMarkup() {
    throw std::runtime_error("Colour separations could not follow the document's serialised markup.");
}

}  // namespace

struct PlateLayout::Layout {
    std::vector<std::string> colors;
    std::unordered_map<std::string, std::size_t> colorIndex;
    std::vector<std::int64_t> shapeCounts;
    std::vector<ShapeRecord> shapes;
    std::vector<Container> containers;  // the root's first, when the root has plates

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

    struct Cursor {
        const std::string& markup;
        std::size_t position = 0;
        std::size_t nextShape = 0;

        bool startsWith(std::string_view text) const { return markup.compare(position, text.size(), text) == 0; }
        void expect(std::string_view text) {
            if (!startsWith(text)) failToFollowMarkup();
            position += text.size();
        }
        // Past the first '>' outside quotes: attribute values escape '>', but a namespace
        // name is written as it stands, within quotes.
        std::string startTag() {
            const std::size_t start = position;
            char quote = 0;
            for (; position < markup.size(); ++position) {
                const char c = markup[position];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    ++position;
                    return markup.substr(start, position - start);
                }
            }
            failToFollowMarkup();
        }
        void skipUntilAfter(std::string_view end) {
            const std::size_t found = markup.find(end, position);
            if (found == std::string::npos) failToFollowMarkup();
            position = found + end.size();
        }
        // Text, CDATA, a comment or a processing instruction, as the serialiser writes them.
        void skipNode(XMLNode::Kind kind) {
            switch (kind) {
            case XMLNode::Kind::Text:  // '<' is always escaped in text
                position = markup.find('<', position);
                if (position == std::string::npos) failToFollowMarkup();
                return;
            case XMLNode::Kind::CData: expect("<![CDATA["); skipUntilAfter("]]>"); return;
            case XMLNode::Kind::Comment: expect("<!--"); skipUntilAfter("-->"); return;
            case XMLNode::Kind::ProcessingInstruction: expect("<?"); skipUntilAfter("?>"); return;
            default: failToFollowMarkup();
            }
        }
    };

    static void appendFixed(std::vector<Piece>& pieces, std::string_view markup, bool holdsElement) {
        if (markup.empty()) return;
        if (pieces.empty() || pieces.back().kind != Piece::Kind::fixed) pieces.push_back({});
        pieces.back().markup += markup;
        pieces.back().holdsElement |= holdsElement;
    }

    // The container starting at the cursor, split into its pieces. A container without
    // shapes inside is the same on every plate and is folded into its parent's markup.
    std::size_t split(const XMLElement& element, bool isGroup, Cursor& cursor) {
        const std::size_t index = containers.size();
        containers.push_back({});
        containers[index].isGroup = isGroup;
        std::string tag = cursor.startTag();
        containers[index].closeTag = "</" + element.name() + ">";
        const bool empty = tag.ends_with("/>");
        containers[index].emptyTag = empty ? tag : tag.substr(0, tag.size() - 1) + "/>";
        containers[index].openTag = empty ? tag.substr(0, tag.size() - 2) + ">" : tag;
        if (empty) return index;

        std::vector<Piece> pieces;
        std::vector<std::size_t> colors;
        for (const XMLNode& node : element.children()) {
            const std::size_t start = cursor.position;
            if (!node.isElement()) {
                cursor.skipNode(node.kind());
                appendFixed(pieces, std::string_view(cursor.markup).substr(start, cursor.position - start), false);
                continue;
            }
            const XMLElement child = node.asElement();
            const Role role = roleOf(child);
            if (role == Role::group || role == Role::container) {
                const std::size_t inner = split(child, role == Role::group, cursor);
                if (!containers[inner].colors.empty()) {
                    colors.insert(colors.end(), containers[inner].colors.begin(), containers[inner].colors.end());
                    pieces.push_back({Piece::Kind::container, {}, false, inner});
                    continue;
                }
                std::string same;
                if (emit(inner, kNoColor, same)) appendFixed(pieces, same, true);
                containers.pop_back();
                continue;
            }
            const std::string markup = child.serialize();
            cursor.expect(markup);
            if (role == Role::untouched) appendFixed(pieces, markup, true);
            if (role != Role::shape) continue;
            if (cursor.nextShape >= shapes.size() || !(shapes[cursor.nextShape].element == child)) failToFollowMarkup();
            const ShapeRecord& shape = shapes[cursor.nextShape];
            for (std::size_t color : {shape.fillColor, shape.strokeColor})
                if (color != kNoColor) colors.push_back(color);
            pieces.push_back({Piece::Kind::shape, {}, false, cursor.nextShape++});
        }
        cursor.expect(containers[index].closeTag);

        std::sort(colors.begin(), colors.end());
        colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
        Container& container = containers[index];
        container.pieces = std::move(pieces);
        container.colors = std::move(colors);
        container.holdsFixedElement = std::any_of(container.pieces.begin(), container.pieces.end(), [](const Piece& p) {
            return p.kind == Piece::Kind::fixed && p.holdsElement;
        });
        return index;
    }

    // ---- Writing one plate ------------------------------------------------------------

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
        if (container.isGroup && !container.holdsFixedElement &&
            !std::binary_search(container.colors.begin(), container.colors.end(), color)) {
            return false;
        }
        const std::size_t start = out.size();
        out += container.openTag;
        bool wroteNode = !trailing.empty();
        bool wroteElement = wroteNode;
        for (const Piece& piece : container.pieces) {
            bool wrote = false;
            switch (piece.kind) {
            case Piece::Kind::fixed:
                out += piece.markup;
                wroteNode = true;
                wroteElement |= piece.holdsElement;
                break;
            case Piece::Kind::shape:
                if (shapes[piece.index].isOn(color)) {
                    out += shapeMarkup(shapes[piece.index], color);
                    wrote = true;
                }
                break;
            case Piece::Kind::container: wrote = emit(piece.index, color, out); break;
            }
            wroteNode |= wrote;
            wroteElement |= wrote;
        }
        out += trailing;
        if (container.isGroup && !wroteElement) {
            out.resize(start);
            return false;
        }
        if (wroteNode) {
            out += container.closeTag;
        } else {
            out.resize(start);
            out += container.emptyTag;
        }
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
    Layout::Cursor cursor{markup};
    layout_->split(root, false, cursor);
    if (cursor.position != markup.size() || cursor.nextShape != layout_->shapes.size()) failToFollowMarkup();
}

PlateLayout::~PlateLayout() = default;

const std::vector<std::string>& PlateLayout::colors() const { return layout_->colors; }

Plate PlateLayout::plate(std::size_t index, std::string_view marks) {
    Plate plate;
    layout_->emit(0, index, plate.markup, marks);
    plate.shapeCount = layout_->shapeCounts[index];
    return plate;
}

}  // namespace qv::separations
