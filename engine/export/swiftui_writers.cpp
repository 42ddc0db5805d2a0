// SwiftUI source: a view of stacked per-layer shapes, or one shape of all the geometry. Points
// are written as fractions of the drawing rectangle so the shapes scale with their frame.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/export/code_export_p.h"
#include "engine/export/svg_code_exporter.h"
#include "engine/export/swiftui_paths_p.h"

namespace qv::SVGCodeExporter {

namespace {

using internal::CollectedVectorPath;
using internal::formatScalar;
using internal::SwiftUILayerStyle;

// Below this a view-box side counts as empty: its reciprocal is capped instead of overflowing.
constexpr double kTinySide = 0.000001;
// Equals 1 / kTinySide, so a side just below the threshold gets the same scale as a side exactly
// at it.
constexpr double kTinySideScale = 1000000;
// The narrowest aspect ratio a view is given.
constexpr double kMinAspectRatio = 0.001;
// A SwiftUI view builder takes at most this many children.
constexpr std::size_t kMaxBuilderChildren = 10;

// One allocation for the whole text: a drawing's code runs to megabytes.
std::string joined(const std::vector<std::string>& lines) {
    // Starts at one byte per line to leave room for the newline separators. There are only n − 1
    // of them, so the reservation is always enough.
    std::size_t size = lines.size();
    for (const std::string& line : lines)
        size += line.size();
    std::string text;
    text.reserve(size);
    // Lines are separated, not terminated. A caller that wants a final line break ends its list
    // with an empty string.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += "\n";
        text += lines[i];
    }
    return text;
}

// Writes "rect.minX + 0.25 * rect.width" for a fraction of 0.25. A fraction that rounds to "0" at
// five decimals, including tiny negatives, shortens to the bare origin.
std::string coordinate(double fraction, const char* origin, const char* extent) {
    const std::string text = formatScalar(fraction, 5);
    if (text == "0")
        return std::string("rect.") + origin;
    return std::string("rect.") + origin + " + " + text + " * rect." + extent;
}

void appendSwiftUIPathStatements(const SVGPath& path, const ViewBox& box, const std::string& indent,
                                 std::vector<std::string>& lines) {
    // The reciprocal of a view-box side turns user units into fractions. For example, with minX
    // 10, width 200 and x 60, the fraction is (60 − 10) / 200 = 0.25. A side under kTinySide uses
    // the capped scale instead of dividing by nearly zero.
    const double sx = box.width < kTinySide ? kTinySideScale : 1 / box.width;
    const double sy = box.height < kTinySide ? kTinySideScale : 1 / box.height;
    const auto point = [&](PathPoint p) {
        return "CGPoint(x: " + coordinate((p.x - box.minX) * sx, "minX", "width") +
               ", y: " + coordinate((p.y - box.minY) * sy, "minY", "height") + ")";
    };
    // An element stores its control points first and its end point last. That is why a quad curve
    // ends at p[1] and a cubic ends at p[2], while SwiftUI takes the end point first.
    for (const SVGPath::Element& element : path.elements()) {
        const auto& p = element.points;
        switch (element.kind) {
            case SVGPath::Kind::MoveTo:
                lines.push_back(indent + "path.move(to: " + point(p[0]) + ")");
                break;
            case SVGPath::Kind::LineTo:
                lines.push_back(indent + "path.addLine(to: " + point(p[0]) + ")");
                break;
            case SVGPath::Kind::QuadCurveTo:
                lines.push_back(indent + "path.addQuadCurve(to: " + point(p[1]) +
                                ", control: " + point(p[0]) + ")");
                break;
            case SVGPath::Kind::CurveTo:
                lines.push_back(indent + "path.addCurve(to: " + point(p[2]) + ", control1: " + point(p[0]) +
                                ", control2: " + point(p[1]) + ")");
                break;
            case SVGPath::Kind::CloseSubpath:
                lines.push_back(indent + "path.closeSubpath()");
                break;
        }
    }
}

// A layer name inside a line comment: a line break (or a character some readers take for one)
// would end the comment and turn the rest of the name into code.
std::string commentSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        const auto third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
        // ASCII controls and DEL are replaced one byte at a time. For the two multi-byte cases,
        // the whole sequence becomes one space and i skips its continuation bytes. next and third
        // are 0 past the end, so a sequence cut short at the end of the text is copied as it is.
        if (byte < 0x20 || byte == 0x7f) {
            out += ' ';
        } else if (byte == 0xc2 && next >= 0x80 && next <= 0x9f) {  // C1 controls, U+0085 among them
            out += ' ';
            i += 1;
        } else if (byte == 0xe2 && next == 0x80 && (third == 0xa8 || third == 0xa9)) {  // U+2028, U+2029
            out += ' ';
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Computes width / height, with the height floored at kTinySide and the result floored at
// kMinAspectRatio. A 200 by 100 box gives "2"; a zero-width box gives "0.001".
std::string aspectRatioText(const ViewBox& box) {
    return formatScalar(std::max(box.width / std::max(box.height, kTinySide), kMinAspectRatio), 5);
}

// paths points into the collected vector, so that vector must outlive the layer. toSwiftUICode
// keeps it alive for the whole export.
struct Layer {
    SwiftUILayerStyle style;
    std::vector<const CollectedVectorPath*> paths;
};

// Adjacent paths of equal style share a layer.
std::vector<Layer> layersOf(const std::vector<CollectedVectorPath>& paths) {
    // Only neighbours merge, which keeps the painting order. Styles A, A, B, A give three layers,
    // not two.
    std::vector<Layer> layers;
    for (const CollectedVectorPath& path : paths) {
        if (layers.empty() || !(layers.back().style == path.style))
            layers.push_back({path.style, {}});
        layers.back().paths.push_back(&path);
    }
    return layers;
}

// Reserves one line per path element plus the seven fixed lines: the comment, the struct and func
// headers, the var, the return and two braces.
std::string layerStruct(const Layer& layer, const std::string& shapeName, const ViewBox& box) {
    std::vector<std::string> lines;
    std::size_t statements = 0;
    for (const CollectedVectorPath* path : layer.paths)
        statements += path->path.elements().size();
    lines.reserve(statements + 7);
    // A name that is absent or empty writes no comment line.
    if (layer.style.layerName && !layer.style.layerName->empty()) {
        lines.push_back("// Layer: " + commentSafe(*layer.style.layerName));
    }
    lines.push_back("private struct " + shapeName + ": Shape {");
    lines.push_back("    func path(in rect: CGRect) -> Path {");
    lines.push_back("        var path = Path()");
    for (const CollectedVectorPath* path : layer.paths)
        appendSwiftUIPathStatements(path->path, box, "        ", lines);
    lines.push_back("        return path");
    lines.push_back("    }");
    lines.push_back("}");
    return joined(lines);
}

// The fill comes before the stroke, so the stroke is painted on top. A layer with neither paint
// yields no children, but toSwiftUICode still writes its struct. strokeScale exists only inside
// the GeometryReader that bodyLines opens whenever any layer has a stroke.
std::vector<std::string> layerChildren(const Layer& layer, const std::string& shapeName) {
    std::vector<std::string> children;
    const SwiftUILayerStyle& style = layer.style;
    if (style.fill) {
        children.push_back(shapeName + "().fill(" + style.fill->swiftExpr() +
                           (style.eoFill ? ", style: FillStyle(eoFill: true))" : ")"));
    }
    if (style.stroke) {
        children.push_back(shapeName + "().stroke(" + style.stroke->color.swiftExpr() +
                           ", style: StrokeStyle(lineWidth: " + formatScalar(style.stroke->lineWidth, 3) +
                           " * strokeScale, lineCap: ." + style.stroke->lineCap + ", lineJoin: ." +
                           style.stroke->lineJoin + "))");
    }
    return children;
}

// Runs of ten items as "Group { ... }" entries.
std::vector<std::string> grouped(const std::vector<std::string>& items, const std::string& indent) {
    // Each entry is one multi-line string. For example, 23 items give groups of 10, 10 and 3, with
    // each item indented four spaces past indent.
    std::vector<std::string> entries;
    for (std::size_t start = 0; start < items.size(); start += kMaxBuilderChildren) {
        std::vector<std::string> lines{indent + "Group {"};
        const std::size_t end = std::min(items.size(), start + kMaxBuilderChildren);
        for (std::size_t i = start; i < end; ++i) lines.push_back(indent + "    " + items[i]);
        lines.push_back(indent + "}");
        entries.push_back(joined(lines));
    }
    return entries;
}

// The stack's children, nested in groups so that no view builder holds more than ten.
std::vector<std::string> formatViewBuilderChildren(const std::vector<std::string>& children,
                                                   const std::string& indent) {
    // Ten or fewer children go in directly, one indented line each. Otherwise each grouping pass
    // divides the count by ten, rounded up: 150 children make 15 groups, then 2, and the loop
    // ends.
    if (children.size() <= kMaxBuilderChildren) {
        std::vector<std::string> prefixed;
        for (const std::string& child : children) prefixed.push_back(indent + child);
        return prefixed;
    }
    std::vector<std::string> entries = grouped(children, indent);
    while (entries.size() > kMaxBuilderChildren) entries = grouped(entries, indent);
    return entries;
}

std::vector<std::string> bodyLines(const std::vector<Layer>& layers, const std::vector<std::string>& children,
                                   const ViewBox& box) {
    const std::string aspect = "        .aspectRatio(" + aspectRatioText(box) + ", contentMode: .fit)";
    const bool stroked =
        std::any_of(layers.begin(), layers.end(), [](const Layer& l) { return l.style.stroke; });
    // Without a stroke there is no strokeScale to define, so a plain ZStack is enough. With a
    // stroke, strokeScale is the rendered width over the view-box width, with the width floored at
    // 1 and the scale at 0.01. For a 200-wide box drawn 100 points wide the scale is 0.5, so a
    // 4-unit stroke draws 2 points wide.
    if (!stroked) {
        std::vector<std::string> lines{"        ZStack {"};
        for (auto& entry : formatViewBuilderChildren(children, std::string(12, ' '))) lines.push_back(entry);
        lines.push_back("        }");
        lines.push_back(aspect);
        return lines;
    }
    // Stroke widths follow the rendered width as the view box's own widths would.
    std::vector<std::string> lines{"        GeometryReader { geometry in",
                                   "            let strokeScale = max(0.01, geometry.size.width / " +
                                       formatScalar(std::max(box.width, 1.0), 2) + ")",
                                   "            ZStack {"};
    for (auto& entry : formatViewBuilderChildren(children, std::string(16, ' '))) lines.push_back(entry);
    lines.push_back("            }");
    lines.push_back("        }");
    lines.push_back(aspect);
    return lines;
}

// A struct named like a keyword or a type the generated code uses would not compile, or would
// shadow that type for the code below it.
std::string swiftStructName(const std::string& raw, const std::string& fallback) {
    // The check runs on the sanitized name, so any input that sanitizes to "Path" becomes
    // "PathGraphic". The set's std::less<> comparator allows lookups without building a key
    // string.
    static const std::set<std::string, std::less<>> taken = {
        "Any",      "Bool",  "CGFloat",     "CGPoint", "CGRect", "Color", "Double",        "FillStyle",
        "GeometryReader", "Group", "Int", "Never", "Path", "Protocol", "Self", "Shape", "String",
        "StrokeStyle", "SwiftUI", "Type", "View", "ZStack"};
    std::string name = sanitizeIdentifier(raw, fallback);
    if (taken.contains(name))
        name += "Graphic";
    return name;
}

}  // namespace

std::string toSwiftUICode(const std::string& svgText, const std::string& structName,
                          const SVGCodeExportOptions& options) {
    const std::string name = swiftStructName(structName, "TracedGraphicView");
    const auto collected = internal::collectVectorPaths(svgText, options);
    const ViewBox& box = collected.viewBox;
    // With nothing to draw, a clear color still keeps the view box's proportions, and no shape
    // structs are written.
    if (collected.paths.empty()) {
        return joined({"import SwiftUI", "", "struct " + name + ": View {", "    var body: some View {",
                       "        Color.clear",
                       "            .aspectRatio(" + aspectRatioText(box) + ", contentMode: .fit)", "    }",
                       "}"}) +
               "\n";
    }
    const std::vector<Layer> layers = layersOf(collected.paths);
    std::vector<std::string> structs;
    std::vector<std::string> children;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        // The layer index keeps each shape struct's name unique within the file, for example
        // "LogoLayer0Shape".
        const std::string shapeName = name + "Layer" + std::to_string(i) + "Shape";
        structs.push_back(layerStruct(layers[i], shapeName, box));
        for (auto& child : layerChildren(layers[i], shapeName)) children.push_back(std::move(child));
    }
    // The view struct comes first, then a blank line, then the shape structs separated by blank
    // lines.
    std::vector<std::string> lines{"import SwiftUI", "", "struct " + name + ": View {",
                                   "    var body: some View {"};
    for (auto& line : bodyLines(layers, children, box)) lines.push_back(std::move(line));
    lines.push_back("    }");
    lines.push_back("}");
    lines.push_back("");
    for (std::size_t i = 0; i < structs.size(); ++i) {
        if (i > 0)
            lines.push_back("");
        lines.push_back(std::move(structs[i]));
    }
    // The empty last entry makes joined end the text with "\n".
    lines.emplace_back();  // the closing line break
    return joined(lines);
}

std::string toSwiftUIShape(const std::string& svgText, const std::string& structName,
                           const SVGCodeExportOptions& options) {
    // "Logo" becomes "LogoShape", while "BadgeShape" stays as it is. A taken name such as "Shape"
    // becomes "ShapeGraphic" and then "ShapeGraphicShape".
    std::string name = swiftStructName(structName, "TracedGraphicShape");
    if (!name.ends_with("Shape"))
        name += "Shape";
    const auto collected = internal::collectVectorPaths(svgText, options);
    std::vector<std::string> lines{"import SwiftUI", "", "struct " + name + ": Shape {",
                                   "    func path(in rect: CGRect) -> Path {", "        var path = Path()"};
    // All paths go into one Path and their paint is dropped. An empty collection gives a path with
    // no statements.
    for (const CollectedVectorPath& path : collected.paths) {
        appendSwiftUIPathStatements(path.path, collected.viewBox, "        ", lines);
    }
    lines.push_back("        return path");
    lines.push_back("    }");
    lines.push_back("}");
    lines.emplace_back();  // the closing line break
    return joined(lines);
}

}  // namespace qv::SVGCodeExporter
