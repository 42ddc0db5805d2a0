/*
 * Builds one colour plate per solid colour the slow way, as a reference for the exporter. collect
 * walks the parsed tree once and gathers the distinct solid colours in document order. plates then
 * serialises the root and parses it again for each colour, and filterPlate prunes that copy in
 * place down to the shapes painted in that colour. Fill and stroke are inherited down the tree as
 * optional strings handed along the recursion. Registration marks are built once from the original
 * root and spliced into every plate's markup.
 */
#include "engine/export/tests/separations_reference.h"

#include <algorithm>
#include <optional>
#include <set>

#include "engine/export/effective_view_box.h"
#include "engine/export/registration_marks.h"
#include "base/svg/color_utils.h"
#include "base/svg/svg_parse.h"
#include "base/svg/svg_path_geometry.h"
#include "base/svg/xml_helpers.h"

namespace qv::separations_reference {
namespace {

using Paint = std::optional<std::string>;

bool hidden(const XMLElement& element) { return element.attribute("display") == "none"; }
bool untouched(const std::string& name) { return SVGPathGeometry::nonRenderedElementNames().count(name) > 0; }
bool shape(const std::string& name) { return SVGPathGeometry::shapeElementNames().count(name) > 0; }

// Resolves an element's own fill or stroke through attributeOrStyle over its parsed style
// attribute. When the element declares nothing, the inherited paint passes through unchanged, and
// that is the whole of inheritance here.
Paint own(const XMLElement& element, const char* property, const Paint& inherited) {
    auto value = SVGPathGeometry::attributeOrStyle(element, property,
                                                   SVGPathGeometry::parseStyleAttribute(element.attribute("style")));
    return value ? value : inherited;
}

// Normalises a paint to rgbToHex's form, so two spellings that parse to the same RGB compare
// equal. An absent paint, or anything parseSolidColor rejects, becomes nullopt and can never name
// a plate.
Paint colorOf(const Paint& paint) {
    auto rgb = ColorUtils::parseSolidColor(paint);
    return rgb ? Paint(ColorUtils::rgbToHex(*rgb)) : std::nullopt;
}

// Each shape adds its fill colour, then its stroke colour, and only on first sight, which fixes
// the plate order. A shape's own children are never visited; any other element passes its resolved
// paints on to its children.
void collect(const XMLElement& element, const Paint& fill, const Paint& stroke, std::vector<std::string>& colors) {
    if (hidden(element) || untouched(XMLHelpers::localName(element))) return;
    const Paint myFill = own(element, "fill", fill);
    const Paint myStroke = own(element, "stroke", stroke);
    if (shape(XMLHelpers::localName(element))) {
        for (const Paint& paint : {colorOf(myFill), colorOf(myStroke)}) {
            if (paint && std::find(colors.begin(), colors.end(), *paint) == colors.end()) colors.push_back(*paint);
        }
        return;
    }
    for (const XMLElement& child : element.childElements()) collect(child, myFill, myStroke, colors);
}

// Removes the property from the style attribute only when style declares it with a non-empty
// value. Otherwise a style declaration would outrank the presentation attribute that filterPlate
// writes right after this.
void stripDeclared(XMLElement& element, const char* property) {
    const auto style = SVGPathGeometry::parseStyleAttribute(element.attribute("style"));
    if (auto found = style.find(property); found != style.end() && !found->second.empty())
        SVGPathGeometry::stripStyleProperties({property}, element);
}

// Returns whether the element stays; the caller removes it on false. A matching shape gets
// explicit paints. For example, a shape with fill red and stroke blue gets fill red and stroke
// "none" on the red plate, and the reverse on the blue plate. A paint that is absent and not
// inherited is left unwritten.
bool filterPlate(XMLElement element, const Paint& fill, const Paint& stroke, const std::string& color,
                 long long& kept) {
    if (hidden(element)) return false;
    const std::string name = XMLHelpers::localName(element);
    // Non-rendered elements are kept as written, with nothing inside them filtered.
    if (untouched(name)) return true;
    const Paint myFill = own(element, "fill", fill);
    const Paint myStroke = own(element, "stroke", stroke);
    if (shape(name)) {
        if (colorOf(myFill) != color && colorOf(myStroke) != color) return false;
        if (myFill) {
            stripDeclared(element, "fill");
            XMLHelpers::setAttribute(element, "fill", colorOf(myFill) == color ? color : "none");
        }
        if (myStroke) {
            stripDeclared(element, "stroke");
            XMLHelpers::setAttribute(element, "stroke", colorOf(myStroke) == color ? color : "none");
        }
        ++kept;
        return true;
    }
    // Children are filtered with this element's resolved paints as their inheritance.
    for (XMLElement child : element.childElements()) {
        if (!filterPlate(child, myFill, myStroke, color, kept)) child.remove();
    }
    // Containers other than g stay even once empty. A group's paints are dropped because its
    // surviving shapes now carry explicit ones, and a group with no children left is removed.
    if (name != "g") return true;
    element.removeAttribute("fill");
    element.removeAttribute("stroke");
    stripDeclared(element, "fill");
    stripDeclared(element, "stroke");
    return !element.childElements().empty();
}

}  // namespace

// The namespace is ensured before any serialising, so every reparsed copy carries it. The marks
// are computed from the untouched root.
std::vector<ReferencePlate> plates(const std::string& svg, bool includeRegistrationMarks) {
    XMLDocument document = svgparse::parseWithRoot(svg);
    XMLElement root = document.root();
    if (XMLHelpers::localName(root) == "svg") XMLHelpers::ensureSVGNamespace(root);
    const std::string marks = includeRegistrationMarks
                                  ? separations::registrationMarksMarkup(root, SVGCodeExporter::effectiveViewBox(root))
                                  : std::string();
    std::vector<std::string> colors;
    collect(root, std::nullopt, std::nullopt, colors);

    std::vector<ReferencePlate> result;
    for (const std::string& color : colors) {
        // A fresh parse for each colour keeps one plate's pruning out of the next.
        XMLDocument copy = XMLDocument::parse(root.serialize());
        XMLElement copyRoot = copy.root();
        // The copy's root is never filtered itself; its own paints seed the inheritance for its
        // children.
        const Paint fill = own(copyRoot, "fill", std::nullopt);
        const Paint stroke = own(copyRoot, "stroke", std::nullopt);
        ReferencePlate plate{color, {}, 0};
        for (XMLElement child : copyRoot.childElements()) {
            if (!filterPlate(child, fill, stroke, color, plate.shapeCount)) child.remove();
        }
        std::string markup = copyRoot.serialize();
        if (!marks.empty()) {
            // The marks go in as the root's last child: just before its end tag, or in
            // place of a self-closed root's "/>".
            const std::string end = "</" + copyRoot.name() + ">";
            // For a self-closed root such as <svg .../>, the two closing bytes are cut, then ">"
            // and the marks are added, and then the end tag.
            if (markup.ends_with("/>")) markup = markup.substr(0, markup.size() - 2) + ">" + marks + end;
            else markup.insert(markup.size() - end.size(), marks);
        }
        plate.markup = std::move(markup);
        result.push_back(std::move(plate));
    }
    return result;
}

}  // namespace qv::separations_reference
