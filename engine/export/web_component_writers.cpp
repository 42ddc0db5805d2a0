// React TSX and Vue single-file components around the printed SVG.
#include <string>

#include "engine/export/code_export_p.h"
#include "engine/export/svg_code_exporter.h"
#include "base/svg/svg_repair_error.h"
#include "base/svg/xml_helpers.h"

namespace qv::SVGCodeExporter {

namespace {

constexpr const char* kDefaultComponentName = "TracedGraphic";

// The web options applied and the result read back; a root that is itself a script or an
// embedded document has nothing a component could show.
XMLDocument preparedDocument(const std::string& svgText, const SVGCodeExportOptions& options) {
    XMLDocument document = internal::webOptionsApplied(svgText, options);
    if (internal::isDroppedElement(document.root())) {
        throw SVGRepairError::invalidRoot(XMLHelpers::localName(document.root()));
    }
    return document;
}

std::string joinedLines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace

std::string toReactTSX(const std::string& svgText, const std::string& componentName,
                       const SVGCodeExportOptions& options) {
    const std::string name = sanitizeIdentifier(componentName, kDefaultComponentName);
    const XMLDocument document = preparedDocument(svgText, options);
    if (!options.forwardRef) {
        return joinedLines({
            "import type { SVGProps } from \"react\";",
            "",
            "export function " + name + "(props: SVGProps<SVGSVGElement>) {",
            "  return (",
            internal::renderJSXElement(document.root(), 4, true, false),
            "  );",
            "}",
        });
    }
    return joinedLines({
        "import { forwardRef, type SVGProps } from \"react\";",
        "",
        "export const " + name + " = forwardRef<SVGSVGElement, SVGProps<SVGSVGElement>>(",
        "  function " + name + "(props, ref) {",
        "    return (",
        internal::renderJSXElement(document.root(), 6, true, true),
        "    );",
        "  }",
        ");",
    });
}

std::string toVueSFC(const std::string& svgText, const std::string& componentName,
                     const SVGCodeExportOptions& options) {
    const std::string name = sanitizeIdentifier(componentName, kDefaultComponentName);
    const XMLDocument document = preparedDocument(svgText, options);
    return joinedLines({
        "<template>",
        internal::renderHTMLElement(document.root(), 2, true),
        "</template>",
        "",
        "<script setup lang=\"ts\">",
        "// Quorvel Vue SFC: " + name,
        "defineOptions({",
        "  name: \"" + name + "\",",
        "  inheritAttrs: false,",
        "});",
        "</script>",
    });
}

}  // namespace qv::SVGCodeExporter
