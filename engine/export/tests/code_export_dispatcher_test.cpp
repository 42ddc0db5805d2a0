/*
 * Tests for exportCode. A format string, matched here regardless of case and surrounding
 * whitespace, picks the writer and the file extension. The file name comes from the caller's name,
 * cleaned down to a single path component. The minifier ignores the options. An unknown format
 * throws an error that lists every accepted spelling, while unparsable SVG fails with the repair
 * error.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/export/svg_code_exporter.h"
#include "base/svg/svg_repair_error.h"

namespace qv {
namespace {

using namespace SVGCodeExporter;

// No icon grid, padding 2, and the currentColor, forwardRef and emSizing flags all off, in that
// field order.
const SVGCodeExportOptions kPlain{std::nullopt, 2, false, false, false};
constexpr const char* kSVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><path fill="red" d="M0 0L10 10L0 10Z"/></svg>)";

// The file name keeps the raw name "my icon", while the code uses the identifier MyIcon. A blank
// name falls back to TracedGraphic, and the shape writer adds "Shape" to the file name only when
// the name lacks it.
TEST(CodeExportDispatcherTest, FormatsPickTheirWriterAndFileName) {
    struct Case {
        const char* format;
        const char* name;
        const char* filename;
        const char* codeStart;
    };
    const std::vector<Case> cases = {
        {"tsx", "my icon", "my icon.tsx",
         "import type { SVGProps } from \"react\";\n\nexport function MyIcon("},
        {" TSX\n", "Logo", "Logo.tsx", "import type"},
        {"react_tsx", "   ", "TracedGraphic.tsx",
         "import type { SVGProps } from \"react\";\n\nexport function TracedGraphic("},
        {"Vue", "logo", "logo.vue", "<template>\n"},
        {"vue_sfc", "logo", "logo.vue", "<template>\n"},
        {"swiftui", "logo", "logo.swift", "import SwiftUI\n\nstruct Logo: View {"},
        {"SwiftUI_View", "logo", "logo.swift", "import SwiftUI\n\nstruct Logo: View {"},
        {"swiftui_shape", "Logo", "LogoShape.swift", "import SwiftUI\n\nstruct LogoShape: Shape {"},
        {"swiftui_shape", "logo_shape", "logo_shape.swift", "import SwiftUI\n\nstruct LogoShape: Shape {"},
        {"swiftui_shape", "BadgeShape", "BadgeShape.swift", "import SwiftUI\n\nstruct BadgeShape: Shape {"},
        {"min_svg", "logo", "logo.min.svg", "<svg xmlns="},
        {"svg_minified", "logo", "logo.min.svg", "<svg xmlns="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.name);
        const NativeExportCodeResponse response = exportCode(kSVG, c.format, c.name, kPlain);
        EXPECT_EQ(response.filename, c.filename);
        EXPECT_TRUE(response.code.starts_with(c.codeStart)) << response.code;
    }
}

TEST(CodeExportDispatcherTest, TheMinifierIgnoresTheOptions) {
    SVGCodeExportOptions options{24.0, 2, true, true, true};
    EXPECT_EQ(exportCode(kSVG, "min_svg", "a", options).code, minifySVG(kSVG));
}

TEST(CodeExportDispatcherTest, UnknownFormatsFailWithTheKnownOnes) {
    // "svg" and "shape" are rejected like any other unknown string; only the listed spellings are
    // accepted.
    for (const char* format : {"shape", "svg", "unknown", ""}) {
        SCOPED_TRACE(format);
        try {
            exportCode(kSVG, format, "a", kPlain);
            FAIL() << "no error";
        } catch (const SVGCodeExportError& error) {
            EXPECT_EQ(
                std::string(error.what()),
                "Unknown code format \"" + std::string(format) +
                    "\". Use one of: react_tsx, tsx, vue_sfc, vue, swiftui, swiftui_view, swiftui_shape, "
                    "svg_minified, min_svg.");
        }
    }
    // The format is valid here, so the failure comes from parsing and has the repair error's type.
    EXPECT_THROW(exportCode("<svg", "tsx", "a", kPlain), SVGRepairError);
}

// Directory parts and leading dots are stripped and control bytes dropped. A name left empty, or
// naming only a directory, falls back to TracedGraphic.
TEST(CodeExportDispatcherTest, FileNamesStayOneComponentOfTheCallersFolder) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"../../x", "x.tsx"},          {"..\\..\\evil", "evil.tsx"},
        {"/etc/passwd", "passwd.tsx"}, {"..", "TracedGraphic.tsx"},
        {"a/..", "TracedGraphic.tsx"}, {".hidden", "hidden.tsx"},
        {"x/", "TracedGraphic.tsx"},   {std::string("na\0me\n\x7f", 7), "name.tsx"},
        {"my icon", "my icon.tsx"},
    };
    for (const auto& [name, filename] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(exportCode(kSVG, "tsx", name, kPlain).filename, filename);
    }
}

}  // namespace
}  // namespace qv
