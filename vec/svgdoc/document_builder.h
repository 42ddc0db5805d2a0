#pragma once
// Internal: turns the source tree into the normalised document. Its methods are spread over
// document_builder.cpp (structure, references), paint_resolver.cpp (paints) and
// shape_geometry.cpp / text_layout.cpp / image_loader.cpp (what each element draws).

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "vec/svgdoc/document.h"
#include "vec/svgdoc/parse_options.h"
#include "vec/svgdoc/source_tree.h"
#include "vec/svgdoc/style.h"
#include "vec/svgdoc/units.h"

namespace qv::svgdoc {

class DocumentBuilder {
public:
    DocumentBuilder(const SourceTree& tree, const ParseOptions& options);
    Document build();

    // Reading the drawing of one element.
    enum class Mode { normal, clip };

    // Lengths of the element in the current viewport.
    double length(const SourceElement& element, std::string_view attribute, Axis axis, double fallback) const;
    const LengthContext& lengths() const { return lengths_; }
    const ParseOptions& options() const { return options_; }

private:
    // The style the element has where it stands in the document (not through a use).
    const ComputedStyle& styleInPlace(const SourceElement& element);
    const ComputedStyle& rootParentStyle();

    void buildElement(const SourceElement& element, const ComputedStyle& parentStyle, std::vector<Node>& out,
                      Mode mode);
    void buildChildren(const SourceElement& element, const ComputedStyle& style, std::vector<Node>& out, Mode mode);
    void buildUse(const SourceElement& use, const ComputedStyle& style, Group& group, Mode mode);
    // A nested svg or an instantiated symbol: its own viewport, view box and clip.
    void buildViewport(const SourceElement& content, const ComputedStyle& style, Group& group, Mode mode,
                       std::optional<double> useWidth, std::optional<double> useHeight);
    void buildShape(const SourceElement& element, const ComputedStyle& style, std::vector<Node>& out, Mode mode);
    void buildText(const SourceElement& element, const ComputedStyle& style, std::vector<Node>& out, Mode mode);
    void keepTextMarkup(const SourceElement& element, const ComputedStyle& style, Group& group);
    // Whether a glyph whose outline lies within `box` (user space) may touch the canvas.
    bool mayShowOnCanvas(const Rect& box) const;
    void buildImage(const SourceElement& element, const ComputedStyle& style, std::vector<Node>& out);

    bool passesConditions(const SourceElement& element) const;
    const SourceElement* referenced(std::string_view urlOrHref) const;
    std::shared_ptr<const ClipPath> clipPathFor(std::string_view value);
    std::shared_ptr<const Mask> maskFor(std::string_view value);

    // Paints (paint_resolver.cpp).
    std::optional<Fill> fillFor(const ComputedStyle& style, const PathData& path, Mode mode);
    std::optional<Stroke> strokeFor(const ComputedStyle& style, const PathData& path);
    std::optional<Paint> paintFor(std::string_view value, const ComputedStyle& style, const PathData& path);
    std::shared_ptr<const Gradient> gradientFor(const SourceElement& element);
    std::shared_ptr<const Pattern> patternFor(const SourceElement& element);

    // Guards against documents whose references loop or multiply without bound. Content built
    // between the two is not placed on the canvas where it is built.
    bool enter(const SourceElement& element);
    void leave(const SourceElement& element);
    void countNode();

    const SourceTree& tree_;
    const ParseOptions& options_;
    StyleResolver styles_;
    LengthContext lengths_;
    std::map<const SourceElement*, ComputedStyle> inPlaceStyles_;
    std::optional<ComputedStyle> rootParentStyle_;
    std::set<const SourceElement*> active_;
    std::size_t nodes_ = 0;
    // From the user space being built to document pixels, while that is known (outside
    // references, whose content lands elsewhere); text culling reads it.
    std::optional<Transform> toCanvas_;
    std::vector<std::optional<Transform>> savedToCanvas_;
    Rect canvas_;
    // What the document's text has asked of the layout so far (text_layout.cpp bounds both).
    std::size_t textCharacters_ = 0;
    std::size_t textGlyphs_ = 0;
    std::map<const SourceElement*, std::shared_ptr<const Gradient>> gradients_;
    std::map<const SourceElement*, std::shared_ptr<const Pattern>> patterns_;
};

// Geometry of a basic shape or path element; nullopt when it draws nothing.
std::optional<PathData> shapeGeometry(const SourceElement& element, const DocumentBuilder& builder);

// The id in "url(#id)", "url('#id')" or "#id"; empty when the reference is not local.
std::string_view localReference(std::string_view text);

}  // namespace qv::svgdoc
