// React TSX and Vue single-file components around the printed SVG.
#include <optional>
#include <set>
#include <string>

#include "engine/export/code_export_p.h"
#include "engine/export/svg_code_exporter.h"
#include "base/svg/svg_repair_error.h"
#include "base/svg/xml_helpers.h"

namespace qv::SVGCodeExporter {

namespace {

constexpr const char* kDefaultComponentName = "TracedGraphic";

// The web options applied and the result read back; a root that is no element both frameworks
// render (a script, an embedded document, a mistyped tag) has nothing a component could show.
XMLDocument preparedDocument(const std::string& svgText, const SVGCodeExportOptions& options) {
    XMLDocument document = internal::webOptionsApplied(svgText, options);
    if (internal::isDroppedElement(document.root()) || !internal::isComponentElement(document.root()))
        throw SVGRepairError::invalidRoot(XMLHelpers::localName(document.root()));
    return document;
}

// One line each, an absent line (a note with nothing to say) left out.
std::string joinedLines(std::initializer_list<std::optional<std::string>> lines) {
    std::string text;
    for (const auto& line : lines) {
        if (line)
            text += *line + "\n";
    }
    return text;
}

// The note on what the component does not draw, so that a reader knows the SVG held more; XML
// names hold nothing that could end a line comment.
std::optional<std::string> leftOutNote(const std::set<std::string>& names) {
    if (names.empty())
        return std::nullopt;
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "<" : ", <") + name + ">";
    return "// Left out, as neither React nor Vue renders them natively: " + list;
}

// A name the module's own import takes would be declared twice.
std::string componentIdentifier(const std::string& componentName) {
    std::string name = sanitizeIdentifier(componentName, kDefaultComponentName);
    if (name == "SVGProps")
        name += "Graphic";
    return name;
}

}  // namespace

std::string toReactTSX(const std::string& svgText, const std::string& componentName,
                       const SVGCodeExportOptions& options) {
    const std::string name = componentIdentifier(componentName);
    const XMLDocument document = preparedDocument(svgText, options);
    const int indent = options.forwardRef ? 6 : 4;
    const internal::PrintedMarkup root = internal::renderJSXElement(document.root(), indent, true, options.forwardRef);
    const auto note = leftOutNote(root.leftOutElements);
    if (!options.forwardRef) {
        return joinedLines({
            "import type { SVGProps } from \"react\";",
            "",
            note,
            "export function " + name + "(props: SVGProps<SVGSVGElement>) {",
            "  return (",
            root.markup,
            "  );",
            "}",
        });
    }
    return joinedLines({
        "import { forwardRef, type SVGProps } from \"react\";",
        "",
        note,
        "export const " + name + " = forwardRef<SVGSVGElement, SVGProps<SVGSVGElement>>(",
        "  function " + name + "(props, ref) {",
        "    return (",
        root.markup,
        "    );",
        "  }",
        ");",
    });
}

std::string toVueSFC(const std::string& svgText, const std::string& componentName,
                     const SVGCodeExportOptions& options) {
    const std::string name = componentIdentifier(componentName);
    const XMLDocument document = preparedDocument(svgText, options);
    const internal::PrintedMarkup root =
        internal::renderHTMLElement(document.root(), 2, true, internal::StyleElements::gathered);
    const auto note = leftOutNote(root.leftOutElements);
    std::string component = joinedLines({
        "<template>",
        root.markup,
        "</template>",
        "",
        "<script setup lang=\"ts\">",
        "// Quorvel Vue SFC: " + name,
        note,
        "defineOptions({",
        "  name: \"" + name + "\",",
        "  inheritAttrs: false,",
        "});",
        "</script>",
    });
    // A template may not hold <style>: the document's style sheets become the component's own,
    // scoped so that they style this drawing and nothing else on the page.
    if (!root.styleSheet.empty())
        component += "\n<style scoped>\n" + root.styleSheet + "</style>\n";
    return component;
}

}  // namespace qv::SVGCodeExporter
