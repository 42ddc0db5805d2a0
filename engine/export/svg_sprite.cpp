// Icon-library sheets: a sprite of <symbol> elements and the index module of React components.
#include <set>
#include <string>

#include "base/encoding/xml_escape.h"
#include "engine/export/code_export_p.h"
#include "engine/export/svg_code_exporter.h"
#include "base/svg/svg_path_geometry.h"
#include "base/svg/xml_helpers.h"

namespace qv::SVGCodeExporter {

namespace {

// Returns base if it is unused, else the first of base-2, base-3, ... not yet in used, and records
// the choice so later icons avoid it: three icons slugged "star" get "star", "star-2" and
// "star-3".
std::string uniqueSymbolId(const std::string& base, std::set<std::string>& used) {
    std::string id = base;
    for (int suffix = 2; used.contains(id); ++suffix) id = base + "-" + std::to_string(suffix);
    used.insert(id);
    return id;
}

std::string viewBoxText(const XMLElement& root) {
    const ViewBox box = effectiveViewBox(root);
    // Written as "minX minY width height" with the path-number formatter, for the symbol's viewBox
    // attribute.
    return SVGPathGeometry::formatNumber(box.minX) + " " + SVGPathGeometry::formatNumber(box.minY) + " " +
           SVGPathGeometry::formatNumber(box.width) + " " + SVGPathGeometry::formatNumber(box.height);
}

// Only the icon's visible children and its view box reach the symbol.
std::string symbolBlock(const std::string& id, const XMLElement& root) {
    std::string body;
    // Only the root's direct children are tested here; each kept one is printed by
    // renderHTMLElement and joined to the others by newlines.
    for (const XMLElement& child : root.childElements()) {
        if (internal::isElementHidden(child) || internal::isDroppedElement(child) ||
            !internal::isComponentElement(child))
            continue;
        const std::string printed =
            internal::renderHTMLElement(child, 4, false, internal::StyleElements::printed).markup;
        if (!body.empty())
            body += "\n";
        body += printed;
    }
    // The id and the view box are both attribute-escaped, since the id carries the caller's prefix
    // unchanged.
    return "  <symbol id=\"" + XmlText::escapeAttribute(id) + "\" viewBox=\"" +
           XmlText::escapeAttribute(viewBoxText(root)) + "\">\n" + body + "\n  </symbol>";
}

}  // namespace

std::string buildSVGSprite(const std::vector<SVGIconInput>& icons, const std::string& idPrefix,
                           std::optional<double> iconGrid, bool currentColor) {
    // Every icon of a sheet shares one refit: the grid as given with the standard padding.
    const SVGCodeExportOptions options{iconGrid, 2, currentColor, false, false};
    // Ids already given in this sheet; it starts empty on each call, so ids are unique within one
    // sprite only.
    std::set<std::string> usedIds;
    std::string sheet = "<svg xmlns=\"" + std::string(kSVGNamespace) + "\" style=\"display:none\">\n";
    for (const SVGIconInput& icon : icons) {
        // The slug falls back to "icon" for a name that yields none, and the prefix is put in
        // front before uniqueness is checked.
        const std::string id = uniqueSymbolId(idPrefix + internal::sanitizeSlug(icon.name, "icon"), usedIds);
        // Each icon first goes through the sheet's shared options and is then parsed again, so
        // symbolBlock reads the refitted root.
        const XMLDocument document =
            internal::parseSVGDocument(internal::applyWebExporterOptions(icon.svgText, options));
        sheet += symbolBlock(id, document.root()) + "\n";
    }
    return sheet + "</svg>\n";
}

std::string buildTSXBarrel(const std::vector<std::string>& componentNames) {
    std::set<std::string> written;
    std::string barrel;
    for (const std::string& name : componentNames) {
        // The empty fallback makes names that give no valid identifier come back empty, so they
        // are left out; the set drops a later name that reduces to the same identifier, as "My
        // Icon" does after "my-icon".
        const std::string id = sanitizeIdentifier(name, "");
        if (id.empty() || !written.insert(id).second)
            continue;
        barrel += "export { " + id + " } from \"./" + id + "\";\n";
    }
    return barrel;
}

}  // namespace qv::SVGCodeExporter
