/*
 * Turns a parsed SVG source tree into the normalised Document. build sizes the canvas from the
 * root svg and then walks the tree through buildElement. buildElement computes each element's
 * style and dispatches to viewport, use, text, image or shape builders, which append nodes to the
 * parent's child list. References to use targets, clip paths and masks go through enter and leave,
 * which refuse cycles and excessive depth and save and restore the canvas transform. lengths_
 * holds the font size and viewport that relative lengths resolve against; it is swapped in around
 * each element and each nested viewport and restored afterwards.
 */
#include "vec/svgdoc/document_builder.h"

#include <algorithm>
#include <array>
#include <sstream>

#include "base/svg/number_scanner.h"
#include "base/svg/svg_path_geometry.h"
#include "base/svg/xml_document.h"

namespace qv::svgdoc {

namespace {

// Instantiated elements allowed per document; a use chain that multiplies beyond this is refused.
constexpr std::size_t kMaxNodes = 1'000'000;
// Nested reference levels (use, clip paths, masks, patterns) followed before giving up.
constexpr std::size_t kMaxReferenceDepth = 64;

bool isShape(std::string_view name) {
    static constexpr std::array names = {"path", "rect", "circle", "ellipse", "line", "polyline", "polygon"};
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Only these names produce nodes. Other elements met while walking, such as symbol, clipPath or
// mask, build nothing in place.
bool isContainerOrGraphic(std::string_view name) {
    static constexpr std::array names = {"g", "a", "switch", "svg", "use", "text", "image"};
    return isShape(name) || std::find(names.begin(), names.end(), name) != names.end();
}

// A missing or unparsable value gives 1. A trailing % divides the value by 100, so "50%" gives
// 0.5. The result is clamped, so 1.5 gives 1 and -2 gives 0.
double parseOpacity(std::optional<std::string_view> text) {
    if (!text) return 1;
    NumberScanner in(trimSpaces(*text));
    auto n = in.number();
    if (!n) return 1;
    double v = *n;
    if (in.peek() == '%') v /= 100;
    return std::clamp(v, 0.0, 1.0);
}

// A missing or unparsable attribute gives the identity transform.
Transform transformAttribute(const SourceElement& element, std::string_view name = "transform") {
    const auto* text = element.attribute(name);
    if (!text) return {};
    return SVGPathGeometry::parseTransformList(*text).value_or(Transform{});
}

// Builds a clip that is one closed rectangle filled with the default non-zero rule. buildViewport
// uses it to cut off overflow.
std::shared_ptr<const ClipPath> rectangleClip(const Rect& rect) {
    auto content = std::make_shared<Group>();
    PathNode path;
    path.data.moveTo({rect.x, rect.y});
    path.data.lineTo({rect.right(), rect.y});
    path.data.lineTo({rect.right(), rect.bottom()});
    path.data.lineTo({rect.x, rect.bottom()});
    path.data.close();
    path.fill = Fill{};
    content->children.push_back(Node{std::move(path)});
    auto clip = std::make_shared<ClipPath>();
    clip->content = std::move(content);
    return clip;
}

// Fraction or percentage for bounding-box units ("10%" and "0.1" are the same).
double unitFraction(const SourceElement& element, std::string_view attribute, double fallback) {
    // A missing or unparsable attribute gives the fallback.
    const auto* text = element.attribute(attribute);
    if (!text) return fallback;
    const auto length = parseLength(*text);
    if (!length) return fallback;
    return length->unit == Length::Unit::percent ? length->value / 100 : length->value;
}

// Only these two exact spellings are recognised; anything else gives the fallback.
Units unitsAttribute(const SourceElement& element, std::string_view attribute, Units fallback) {
    const auto* text = element.attribute(attribute);
    if (!text) return fallback;
    if (*text == "userSpaceOnUse") return Units::userSpaceOnUse;
    if (*text == "objectBoundingBox") return Units::objectBoundingBox;
    return fallback;
}

}  // namespace

// Extracts a fragment id. "#a" and url( "#a" ) both give "a". A reference that does not start with
// '#', or a url( without a closing ')', gives an empty view.
std::string_view localReference(std::string_view text) {
    text = trimSpaces(text);
    if (text.starts_with("url(")) {
        const auto close = text.find(')');
        if (close == std::string_view::npos) return {};
        text = trimSpaces(text.substr(4, close - 4));
        if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front()) {
            text = text.substr(1, text.size() - 2);
        }
    }
    if (!text.starts_with('#')) return {};
    return text.substr(1);
}

DocumentBuilder::DocumentBuilder(const SourceTree& tree, const ParseOptions& options)
    : tree_(tree), options_(options), styles_(tree) {
    // Seeds the length context from the options; build later replaces the font size with the
    // root's computed one.
    lengths_.dpi = options.dpi;
    lengths_.fontSize = options.fontSize;
}

double DocumentBuilder::length(const SourceElement& element, std::string_view attribute, Axis axis,
                               double fallback) const {
    const auto* text = element.attribute(attribute);
    // A missing attribute is passed as nullopt, so the fallback decides the result.
    return lengths_.resolve(text ? std::optional<std::string_view>(*text) : std::nullopt, axis, fallback);
}

// Built once, lazily, and used as the parent of the root element's style. It carries the option
// defaults for font size, font family and crisp edges.
const ComputedStyle& DocumentBuilder::rootParentStyle() {
    if (!rootParentStyle_) {
        ComputedStyle style;
        style.fontSize = options_.fontSize;
        style.values["font-family"] = options_.fontFamily;
        if (options_.shapeRendering == ShapeRendering::crispEdges) style.values["shape-rendering"] = "crispEdges";
        rootParentStyle_ = std::move(style);
    }
    return *rootParentStyle_;
}

// Memoised per element. Each ancestor is computed first, recursively, so a referenced clip path or
// mask inherits from where it stands in the tree, not from the element that uses it.
const ComputedStyle& DocumentBuilder::styleInPlace(const SourceElement& element) {
    if (const auto it = inPlaceStyles_.find(&element); it != inPlaceStyles_.end()) return it->second;
    const ComputedStyle& parent = element.parent ? styleInPlace(*element.parent) : rootParentStyle();
    return inPlaceStyles_.emplace(&element, styles_.compute(element, parent, options_.dpi)).first->second;
}

// Refuses an element that is already being expanded (a reference cycle) or a 65th nested level. On
// success, the outer canvas transform is saved and cleared, so content reached through a reference
// is never culled with the wrong transform. Every true result must be matched by leave.
bool DocumentBuilder::enter(const SourceElement& element) {
    if (active_.size() >= kMaxReferenceDepth || active_.contains(&element)) return false;
    active_.insert(&element);
    savedToCanvas_.push_back(toCanvas_);
    toCanvas_.reset();
    return true;
}

// Undoes enter in last-in, first-out order.
void DocumentBuilder::leave(const SourceElement& element) {
    active_.erase(&element);
    toCanvas_ = savedToCanvas_.back();
    savedToCanvas_.pop_back();
}

void DocumentBuilder::countNode() {
    // Throws on the 1000001st counted element.
    if (++nodes_ > kMaxNodes) throw ParseError("the document expands to more than 1000000 elements");
}

const SourceElement* DocumentBuilder::referenced(std::string_view urlOrHref) const {
    const auto id = localReference(urlOrHref);
    // An empty id gives nullptr without a lookup.
    return id.empty() ? nullptr : tree_.findById(id);
}

// Any requiredExtensions attribute fails the element. A systemLanguage list passes when one item
// equals a wanted language or extends it with '-', so "en-US" matches "en" but "eng" does not.
// When the option list is empty, the attribute always fails; elements without it pass.
bool DocumentBuilder::passesConditions(const SourceElement& element) const {
    if (element.attribute("requiredExtensions")) return false;
    if (const auto* languages = element.attribute("systemLanguage")) {
        std::istringstream in(*languages);
        std::string item;
        while (std::getline(in, item, ',')) {
            const auto language = trimSpaces(item);
            for (const auto& wanted : options_.languages) {
                if (language == wanted || (language.starts_with(wanted) && language.size() > wanted.size() &&
                                           language[wanted.size()] == '-')) {
                    return true;
                }
            }
        }
        return false;
    }
    return true;
}

Document DocumentBuilder::build() {
    const SourceElement& root = tree_.root();
    if (root.name != "svg") throw ParseError("the root element is not an svg element");
    const ComputedStyle& style = styleInPlace(root);
    lengths_.fontSize = style.fontSize;
    lengths_.viewportWidth = options_.defaultWidth;
    lengths_.viewportHeight = options_.defaultHeight;

    // An unparsable viewBox is treated as absent.
    const auto viewBox = root.attribute("viewBox") ? parseViewBox(*root.attribute("viewBox")) : std::nullopt;
    // Resolves width or height. A percentage is taken of the view box side, or of the default size
    // when there is no view box, so 50% with a 100-wide view box gives 50.
    auto side = [&](std::string_view name, double viewBoxSide, double fallback, Axis axis) -> std::optional<double> {
        const auto* text = root.attribute(name);
        const auto parsed = text ? parseLength(*text) : std::nullopt;
        if (!parsed) return std::nullopt;
        if (parsed->unit == Length::Unit::percent) return parsed->value / 100 * (viewBox ? viewBoxSide : fallback);
        return lengths_.resolve(*parsed, axis);
    };
    auto width = side("width", viewBox ? viewBox->width : 0, options_.defaultWidth, Axis::x);
    auto height = side("height", viewBox ? viewBox->height : 0, options_.defaultHeight, Axis::y);
    if (viewBox) {
        // A missing side follows the view box aspect: with viewBox 0 0 100 50 and width 200,
        // height = 200*50/100 = 100.
        if (!width && height) width = *height * viewBox->width / viewBox->height;
        if (!height && width) height = *width * viewBox->height / viewBox->width;
    }
    Document document;
    // With neither side given, the document takes the view box size, else the default size.
    // Negative values become 0.
    document.width = std::max(0.0, width.value_or(viewBox ? viewBox->width : options_.defaultWidth));
    document.height = std::max(0.0, height.value_or(viewBox ? viewBox->height : options_.defaultHeight));
    // An explicit viewport overrides everything derived above.
    if (options_.viewport) {
        document.width = std::max(0.0, options_.viewport->width);
        document.height = std::max(0.0, options_.viewport->height);
    }

    const auto* parText = root.attribute("preserveAspectRatio");
    if (viewBox) {
        document.root.transform = viewBoxTransform(*viewBox, parsePreserveAspectRatio(parText ? *parText : ""),
                                                   document.width, document.height);
        // Inside a view box, percentages resolve against its size rather than the pixel size.
        lengths_.viewportWidth = viewBox->width;
        lengths_.viewportHeight = viewBox->height;
    } else {
        lengths_.viewportWidth = document.width;
        lengths_.viewportHeight = document.height;
    }
    // A hidden root still yields a document with its size but no content.
    if (style.keyword("display") == "none") return document;
    // toCanvas_ is set only when culling off-canvas glyphs is requested; while it is empty,
    // nothing is culled.
    if (options_.skipGlyphsOffCanvas) {
        toCanvas_ = document.root.transform;
        canvas_ = {0, 0, document.width, document.height};
    }
    // The root's opacity, clip and mask go on a wrapper inside the view box transform. A wrapper
    // with no effect is dissolved below.
    Group content;
    content.opacity = parseOpacity(style.get("opacity"));
    if (auto clip = style.get("clip-path")) content.clipPath = clipPathFor(*clip);
    if (auto mask = style.get("mask")) content.mask = maskFor(*mask);
    buildChildren(root, style, content.children, Mode::normal);
    if (content.isPlain()) {
        document.root.children = std::move(content.children);
    } else {
        document.root.children.push_back(Node{std::move(content)});
    }
    return document;
}

void DocumentBuilder::buildChildren(const SourceElement& element, const ComputedStyle& style, std::vector<Node>& out,
                                    Mode mode) {
    for (const auto& child : element.children) {
        // Only element children are built; other child kinds are skipped.
        if (child.element) buildElement(*child.element, style, out, mode);
    }
}

void DocumentBuilder::buildElement(const SourceElement& element, const ComputedStyle& parentStyle,
                                   std::vector<Node>& out, Mode mode) {
    const std::string& name = element.name;
    // The checks run in this order: the name filter, the clip filter, conditions, then counting.
    // Only elements that pass the first three count towards the element cap.
    if (!isContainerOrGraphic(name)) return;
    // Clip content keeps only shapes, text and use.
    if (mode == Mode::clip && !isShape(name) && name != "text" && name != "use") return;
    if (!passesConditions(element)) return;
    countNode();
    const ComputedStyle style = styles_.compute(element, parentStyle, options_.dpi);
    if (style.keyword("display") == "none") return;

    // Em units in this element and its descendants resolve against its own font size until it is
    // restored below.
    const double savedFontSize = lengths_.fontSize;
    lengths_.fontSize = style.fontSize;
    Group group;
    group.id = std::string(element.id());
    // A nested svg's x and y become a translation in buildViewport; its transform attribute is not
    // read.
    if (name != "svg") group.transform = transformAttribute(element);
    group.container = name == "g" || name == "a" || name == "switch" || name == "svg" || name == "use";
    // In clip mode, opacity, mask and filter are dropped; a clip-path is still honoured.
    if (mode == Mode::normal) {
        group.opacity = parseOpacity(style.get("opacity"));
        if (auto mask = style.get("mask")) group.mask = maskFor(*mask);
        if (auto filter = style.get("filter")) group.filter = std::string(localReference(*filter));
    }
    if (auto clip = style.get("clip-path")) group.clipPath = clipPathFor(*clip);

    const std::optional<Transform> outerToCanvas = toCanvas_;
    // A nested viewport's placement is worked out inside it; a clip or mask may be sized by the
    // content's bounds, which must then keep every glyph.
    if (toCanvas_ && name != "svg" && name != "use" && !group.clipPath && !group.mask) {
        toCanvas_ = *toCanvas_ * group.transform;
    } else {
        toCanvas_.reset();
    }
    if (name == "g" || name == "a") {
        buildChildren(element, style, group.children, mode);
    } else if (name == "switch") {
        // Only the first graphic child that passes its conditions is built, even if it yields
        // nothing.
        for (const auto* child : element.childElements()) {
            if (!isContainerOrGraphic(child->name) || !passesConditions(*child)) continue;
            buildElement(*child, style, group.children, mode);
            break;
        }
    } else if (name == "svg") {
        buildViewport(element, style, group, mode, std::nullopt, std::nullopt);
    } else if (name == "use") {
        buildUse(element, style, group, mode);
    } else if (name == "text" && options_.keepTextAsMarkup && mode == Mode::normal) {
        keepTextMarkup(element, style, group);
    } else if (name == "text") {
        buildText(element, style, group.children, mode);
    } else if (name == "image") {
        buildImage(element, style, group.children);
    } else {
        buildShape(element, style, group.children, mode);
    }
    toCanvas_ = outerToCanvas;
    lengths_.fontSize = savedFontSize;

    // A group that produced nothing is dropped, together with its id, clip and mask.
    if (group.children.empty()) return;
    // A group with no effect and no id is dissolved: its children go straight into the parent's
    // list.
    if (group.isPlain() && group.id.empty()) {
        for (auto& child : group.children) out.push_back(std::move(child));
    } else {
        out.push_back(Node{std::move(group)});
    }
}

// Lays out an svg, or a symbol or svg reached through use. x and y are read only on svg. The use's
// width and height override the element's own. A zero or negative size yields nothing.
void DocumentBuilder::buildViewport(const SourceElement& content, const ComputedStyle& style, Group& group, Mode mode,
                                    std::optional<double> useWidth, std::optional<double> useHeight) {
    const bool isSvg = content.name == "svg";
    const double x = isSvg ? length(content, "x", Axis::x, 0) : 0;
    const double y = isSvg ? length(content, "y", Axis::y, 0) : 0;
    const double width = useWidth.value_or(length(content, "width", Axis::x, lengths_.viewportWidth));
    const double height = useHeight.value_or(length(content, "height", Axis::y, lengths_.viewportHeight));
    if (width <= 0 || height <= 0) return;
    const auto* viewBoxText = content.attribute("viewBox");
    const auto viewBox = viewBoxText ? parseViewBox(*viewBoxText) : std::nullopt;
    const auto* parText = content.attribute("preserveAspectRatio");

    group.transform = group.transform * Transform::translate(x, y);
    // Overflow defaults to hidden, giving a clip of 0,0,width,height after the x/y translation. An
    // explicit clip-path on the element takes precedence.
    const auto overflow = style.get("overflow", "hidden");
    if (overflow != "visible" && overflow != "auto" && !group.clipPath) {
        group.clipPath = rectangleClip({0, 0, width, height});
    }
    Group inner;
    // Maps the view box into width by height, honouring preserveAspectRatio.
    if (viewBox) inner.transform = viewBoxTransform(*viewBox, parsePreserveAspectRatio(parText ? *parText : ""), width, height);
    // The whole context is restored, so sibling percentages again use the outer viewport.
    const LengthContext saved = lengths_;
    lengths_.viewportWidth = viewBox ? viewBox->width : width;
    lengths_.viewportHeight = viewBox ? viewBox->height : height;
    buildChildren(content, style, inner.children, mode);
    lengths_ = saved;
    if (inner.children.empty()) return;
    if (inner.isPlain()) {
        for (auto& child : inner.children) group.children.push_back(std::move(child));
    } else {
        group.children.push_back(Node{std::move(inner)});
    }
}

// Instantiates the element named by href, after the use's own transform plus a translation by its
// x and y.
void DocumentBuilder::buildUse(const SourceElement& use, const ComputedStyle& style, Group& group, Mode mode) {
    const auto* href = use.attribute("href");
    const SourceElement* target = href ? referenced(*href) : nullptr;
    if (!target) return;
    // A target that is the use itself or one of its ancestors would instantiate itself.
    for (const SourceElement* ancestor = &use; ancestor; ancestor = ancestor->parent) {
        if (ancestor == target) return;  // a use inside what it instantiates
    }
    if (!enter(*target)) return;
    group.transform = group.transform * Transform::translate(length(use, "x", Axis::x, 0), length(use, "y", Axis::y, 0));
    // Symbol and svg targets become a viewport whose style inherits from the use. Other targets
    // are built like ordinary children, again inheriting the use's style.
    if (target->name == "symbol" || target->name == "svg") {
        const ComputedStyle targetStyle = styles_.compute(*target, style, options_.dpi);
        if (targetStyle.keyword("display") != "none") {
            const auto* w = use.attribute("width");
            const auto* h = use.attribute("height");
            std::optional<double> useWidth, useHeight;
            if (w) useWidth = length(use, "width", Axis::x, lengths_.viewportWidth);
            if (h) useHeight = length(use, "height", Axis::y, lengths_.viewportHeight);
            Group viewport;
            // An svg target's opacity goes on the viewport group; a symbol's transform attribute
            // does.
            if (target->name == "svg") {
                viewport.opacity = parseOpacity(targetStyle.get("opacity"));
            } else {
                viewport.transform = transformAttribute(*target);
            }
            buildViewport(*target, targetStyle, viewport, mode, useWidth, useHeight);
            if (!viewport.children.empty()) group.children.push_back(Node{std::move(viewport)});
        }
    } else {
        // A symbol is reachable only through use, since buildElement ignores the name.
        buildElement(*target, style, group.children, mode);
    }
    leave(*target);
}

// Returns nullptr for a missing reference, a non-clipPath target or a cycle. The content is built
// in clip mode with the clip path's in-place style. A clip-path on the clipPath element is
// followed recursively through the same guard.
std::shared_ptr<const ClipPath> DocumentBuilder::clipPathFor(std::string_view value) {
    const SourceElement* element = referenced(value);
    if (!element || element->name != "clipPath") return nullptr;
    if (!enter(*element)) return nullptr;
    auto clip = std::make_shared<ClipPath>();
    clip->id = std::string(element->id());
    clip->units = unitsAttribute(*element, "clipPathUnits", Units::userSpaceOnUse);
    clip->transform = transformAttribute(*element);
    const ComputedStyle& style = styleInPlace(*element);
    auto content = std::make_shared<Group>();
    buildChildren(*element, style, content->children, Mode::clip);
    clip->content = std::move(content);
    if (auto nested = style.get("clip-path")) clip->clipPath = clipPathFor(*nested);
    leave(*element);
    return clip;
}

std::shared_ptr<const Mask> DocumentBuilder::maskFor(std::string_view value) {
    const SourceElement* element = referenced(value);
    if (!element || element->name != "mask") return nullptr;
    if (!enter(*element)) return nullptr;
    auto mask = std::make_shared<Mask>();
    mask->id = std::string(element->id());
    mask->units = unitsAttribute(*element, "maskUnits", Units::objectBoundingBox);
    mask->contentUnits = unitsAttribute(*element, "maskContentUnits", Units::userSpaceOnUse);
    // Default region is -10% and 120% of the box: fractions -0.1 and 1.2. In user space it scales
    // by the viewport, so a 200-wide viewport gives x = -20, width = 240.
    if (mask->units == Units::objectBoundingBox) {
        mask->rect = {unitFraction(*element, "x", -0.1), unitFraction(*element, "y", -0.1),
                      unitFraction(*element, "width", 1.2), unitFraction(*element, "height", 1.2)};
    } else {
        mask->rect = {length(*element, "x", Axis::x, -0.1 * lengths_.viewportWidth),
                      length(*element, "y", Axis::y, -0.1 * lengths_.viewportHeight),
                      length(*element, "width", Axis::x, 1.2 * lengths_.viewportWidth),
                      length(*element, "height", Axis::y, 1.2 * lengths_.viewportHeight)};
    }
    const ComputedStyle& style = styleInPlace(*element);
    auto content = std::make_shared<Group>();
    // Mask content is built in normal mode, so its opacity, masks and filters are kept.
    buildChildren(*element, style, content->children, Mode::normal);
    mask->content = std::move(content);
    if (auto nested = style.get("mask")) mask->mask = maskFor(*nested);
    leave(*element);
    return mask;
}

Document parseDocument(std::string_view svgText, const ParseOptions& options) {
    SourceTree tree;
    // XML errors are rethrown as ParseError, so callers catch a single error type.
    try {
        tree = SourceTree::parse(svgText);
    } catch (const XMLParseError& error) {
        throw ParseError(error.what());
    }
    DocumentBuilder builder(tree, options);
    return builder.build();
}

}  // namespace qv::svgdoc
