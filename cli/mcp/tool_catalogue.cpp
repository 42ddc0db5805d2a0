/*
 * Builds the JSON tool list from three small helpers: property makes a typed, described field,
 * enumerated limits a string field to fixed values, and tool wraps a property map into an object
 * input schema under a name and description. Each tool function fills one entry, and
 * buildToolDefinitions gathers them into one array in a fixed order. Nothing here checks
 * arguments: the schemas only tell the client what to send, and the handlers read the values
 * leniently on their own.
 */
#include "cli/mcp/tool_catalogue.h"

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace qv::MCPTools {
namespace {

using nlohmann::json;

// Offered as the mode enumeration of both conversion tools, in this order. Each entry must be a
// text the mode parser accepts, or a choice the schema lists would be refused by the handler.
const std::vector<std::string> kModes{"auto", "accurate", "fast", "facetor"};
// Shared description of the svg_or_path field of the three SVG tools, so their wording stays
// identical.
const char* const kSVGOrPath = "Raw SVG markup or file path to an .svg file.";

// A JSON Schema leaf, for example {"type": "boolean", "description": "..."}.
json property(const char* type, const char* description) {
    return {{"type", type}, {"description", description}};
}

// A string property whose enum list holds the given values in the given order.
json enumerated(const std::vector<std::string>& values, const char* description) {
    json schema = property("string", description);
    schema["enum"] = values;
    return schema;
}

// The required key is left out when the list is empty, as for list_presets, rather than sent as an
// empty array. vectorize_batch passes two names, so its schema gets "required": ["input_dir",
// "output_dir"].
json tool(const char* name, const char* description, json properties, std::vector<std::string> required) {
    json schema{{"type", "object"}, {"properties", std::move(properties)}};
    if (!required.empty())
        schema["required"] = std::move(required);
    return {{"name", name}, {"description", description}, {"inputSchema", std::move(schema)}};
}

// Only image_path is required. The defaults stated in the descriptions (accurate mode, color_snap
// true, current_color false) are the ones the handler applies when a value is absent or of the
// wrong kind.
json vectorizeImage() {
    return tool(
        "vectorize_image",
        "Convert a raster image (PNG, JPG, WebP, TIFF) into clean semantic SVG layers on the local CPU (reuses warm "
        "Quorvel studio daemon when available).",
        {{"image_path", property("string", "Absolute or ~-relative path to input raster image.")},
         {"mode", enumerated(kModes, "Tracing mode (default: accurate).")},
         {"preset", property("string",
                             "Optional preset ID (cricut_vinyl, lightburn_laser, screenprint_dtf, embroidery_prep, "
                             "journal_patent, cut-ready).")},
         {"color_snap", property("boolean", "Snap traced gradients/noise to crisp brand colors (default: true).")},
         {"strip_background",
          property("boolean", "Optional override to remove full-canvas background rectangles.")},
         {"current_color",
          property("boolean", "Replace foreground fill/stroke colors with CSS currentColor (default: false).")},
         {"output_path", property("string", "Optional output SVG file path; if omitted, returns inline svg_text.")}},
        {"image_path"});
}

// The handler also takes formats as one comma-separated string and uses svg when none is given.
// Unknown format names reach the format parser, which throws, so the call fails before any image
// is read.
json vectorizeBatch() {
    json formats = property("array", "Output formats: svg, cut-svg, dxf, eps, pdf, png, tsx, vue, swift, separations.");
    // Without items the array would not say what its elements are; here each one is a string.
    formats["items"] = {{"type", "string"}};
    return tool("vectorize_batch",
                "Batch-vectorize a directory of images into SVGs, fabrication presets, CAD, or code components.",
                {{"input_dir", property("string", "Input directory path.")},
                 {"output_dir", property("string", "Output directory path.")},
                 {"recursive", property("boolean", "Recursively traverse subfolders (default: false).")},
                 {"mode", enumerated(kModes, "Tracing mode (default: accurate).")},
                 {"preset", property("string", "Optional vertical preset ID or cut-ready.")},
                 {"formats", std::move(formats)},
                 {"min_ssim", property("number", "Optional minimum SSIM gate.")},
                 {"auto_fallback",
                  property("boolean", "Fallback to Facetor when on-device model SSIM < min_ssim (default: false).")}},
                {"input_dir", "output_dir"});
}

json inspectSVG() {
    return tool("inspect_svg",
                "Inspect SVG dimensions, viewBox, byte size, semantic <g id> layers, hex palette colors, and <text> "
                "elements.",
                {{"svg_or_path", property("string", kSVGOrPath)}}, {"svg_or_path"});
}

json preflightFabrication() {
    return tool("preflight_fabrication",
                "Audit an SVG for Cricut/laser/print cut-readiness (open paths, live text, unexpanded strokes, "
                "overlaps, non-zero viewBox origin) and recommend fixes.",
                {{"svg_or_path", property("string", kSVGOrPath)},
                 {"preset", property("string",
                                     "Optional target preset ID (cricut_vinyl, lightburn_laser, screenprint_dtf, "
                                     "embroidery_prep, journal_patent).")}},
                {"svg_or_path"});
}

// Both the source and the target format are required. The format list is the catalogue's only
// enumeration that does not come from kModes.
json exportCodeComponent() {
    return tool(
        "export_code_component",
        "Compile an SVG into cross-platform SwiftUI Shape/View (zero AppKit), React TSX (optional forwardRef & 1em), "
        "Vue SFC, or minified SVG.",
        {{"svg_or_path", property("string", kSVGOrPath)},
         {"format", enumerated({"react_tsx", "vue_sfc", "swiftui_shape", "swiftui_view", "svg_minified"},
                               "Target code format.")},
         {"component_name", property("string", "Generated component or struct name (default: TracedGraphic).")},
         {"icon_grid",
          property("number", "Optional square icon grid normalization size (e.g. 24 for 24x24 viewBox).")},
         {"current_color", property("boolean", "Use currentColor / Color.primary (default: false).")},
         {"forward_ref", property("boolean", "Use React.forwardRef in react_tsx output (default: false).")},
         {"em_sizing", property("boolean", "Set width=\"1em\" height=\"1em\" on web SVG output (default: false).")},
         {"output_path", property("string", "Optional file path to write the generated component.")}},
        {"svg_or_path", "format"});
}

// Takes no arguments: an empty properties object and, through tool, no required key.
json listPresets() {
    return tool("list_presets",
                "List Quorvel's 5 vertical machine/press presets alongside supported code and fabrication export "
                "formats.",
                json::object(), {});
}

}  // namespace

// This order is the listing order clients receive. Adding a tool means adding its function here
// and a branch in the dispatcher, and the two names must match exactly.
json buildToolDefinitions() {
    return json::array(
        {vectorizeImage(), vectorizeBatch(), inspectSVG(), preflightFabrication(), exportCodeComponent(), listPresets()});
}

}  // namespace qv::MCPTools
