// The one entry point of the code exporters: a format identifier to a writer and a file name.
#include <string>

#include "engine/export/svg_code_exporter.h"
#include "base/files/file_name_component.h"
#include "base/strings/strings.h"

namespace qv::SVGCodeExporter {

namespace {

// The stem used when the name is empty or blank once it has been made safe and trimmed.
constexpr const char* kDefaultName = "TracedGraphic";

// One path component the caller can join to its own folder. Spaces and every other character stay.
std::string safeFileStem(std::string_view name) {
    const std::string stem = Files::safeFileNameComponent(name);
    const std::string_view trimmed = strings::trim(stem);
    return trimmed.empty() ? kDefaultName : std::string(trimmed);
}

// Lists the accepted identifiers in table order, e.g. 'Unknown code format "kt". Use one of:
// react_tsx, tsx, ..., min_svg.'
std::string unknownFormatMessage(const std::string& format) {
    std::string message = "Unknown code format \"" + format + "\". Use one of: ";
    const auto& identifiers = codeFormatIdentifiers();
    for (std::size_t i = 0; i < identifiers.size(); ++i) message += (i > 0 ? ", " : "") + identifiers[i];
    return message + ".";
}

}  // namespace

const std::vector<std::string>& codeFormatIdentifiers() {
    // A function-local static, built once on first use; the language makes its initialisation
    // thread-safe.
    static const std::vector<std::string> identifiers = {"react_tsx",     "tsx",          "vue_sfc",
                                                         "vue",           "swiftui",      "swiftui_view",
                                                         "swiftui_shape", "svg_minified", "min_svg"};
    return identifiers;
}

NativeExportCodeResponse exportCode(const std::string& svgText, const std::string& format,
                                    const std::string& name, const SVGCodeExportOptions& options) {
    const std::string stem = safeFileStem(strings::trim(name));
    // Identifiers compare trimmed and lower-cased, so " TSX " selects the React writer.
    const std::string id = strings::toLower(strings::trim(format));
    if (id == "react_tsx" || id == "tsx")
        return {toReactTSX(svgText, stem, options), stem + ".tsx"};
    if (id == "vue_sfc" || id == "vue")
        return {toVueSFC(svgText, stem, options), stem + ".vue"};
    if (id == "swiftui_shape") {
        // Avoids a doubled suffix, with the check ignoring case: the stem "StarShape" gives
        // "StarShape.swift", and the stem "Star" also gives "StarShape.swift".
        const bool named = strings::toLower(stem).ends_with("shape");
        return {toSwiftUIShape(svgText, stem, options), (named ? stem : stem + "Shape") + ".swift"};
    }
    // The minified SVG takes neither the stem nor the options; only its file name uses the stem.
    if (id == "svg_minified" || id == "min_svg")
        return {minifySVG(svgText), stem + ".min.svg"};
    if (id == "swiftui" || id == "swiftui_view")
        return {toSwiftUICode(svgText, stem, options), stem + ".swift"};
    // The message quotes the format as the caller gave it, trimmed but not lower-cased.
    throw SVGCodeExportError(unknownFormatMessage(std::string(strings::trim(format))));
}

}  // namespace qv::SVGCodeExporter
