/*
 * Maps a tsx, vue or swift output to the code exporter's identifier and returns only the generated
 * component text, dropping the file name the exporter suggests.
 */
#include "engine/export/code_component_artifact.h"

#include "engine/export/native_exporters.h"

namespace qv::BatchArtifactRenderer {
namespace {

std::string_view formatIdentifier(BatchOutputFormat format) {
    switch (format) {
        case BatchOutputFormat::tsx: return "react_tsx";
        case BatchOutputFormat::vue: return "vue_sfc";
        // Every format other than tsx and vue lands here, so any non-code format passed in would
        // also get the SwiftUI view writer.
        default: return "swiftui";
    }
}

}  // namespace

std::string codeComponentText(BatchOutputFormat format, const std::string& svg, const std::string& stem) {
    const SVGCodeExportOptions options{std::nullopt, /*iconPadding=*/2.0, /*currentColor=*/false,
                                       /*forwardRef=*/false, /*emSizing=*/false};
    return NativeExporters::exportCode(svg, std::string(formatIdentifier(format)), stem, options).code;
}

}  // namespace qv::BatchArtifactRenderer
