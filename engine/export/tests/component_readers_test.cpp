// The generated components read by the real tools: the TypeScript compiler in strict mode, the
// Vue compiler, the React and Vue server renderers, an HTML5 parser for what a browser builds from
// what they render, and rsvg-convert to compare that with the SVG it came from.
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/imaging/image_codec.h"
#include "engine/export/svg_code_exporter.h"
#include "engine/pipeline/scoring.h"
#include "engine/export/tests/export_test_support.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using export_test::runTool;

// Folder holding the installed reader packages and check_components.mjs, taken from a compile
// definition.
const fs::path kReaders = QV_COMPONENT_READERS_DIR;

// A folder below the installed packages, so that imports of "react" and "vue" resolve.
class ComponentFolder {
  public:
    // The process id in the folder name keeps concurrent test processes apart. remove_all clears
    // anything left from an earlier run before the folder is created again.
    explicit ComponentFolder(const std::string& name)
        : path_(kReaders / "work" / (name + "-" + std::to_string(getpid()))) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    // The error_code overload keeps the destructor from throwing if removal fails.
    ~ComponentFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // Writes in binary so text reaches the tools unchanged. An existing file of the same name is
    // overwritten, and the full path comes back for the command line.
    fs::path write(const std::string& name, const std::string& text) const {
        std::ofstream(path_ / name, std::ios::binary) << text;
        return path_ / name;
    }

  private:
    fs::path path_;
};

// Single quotes keep a path with spaces as one shell argument in the commands runTool runs.
std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// Changes into kReaders first so relative paths such as check_components.mjs and
// node_modules/typescript resolve there. QV_NODE names the node binary.
export_test::ToolRun node(const std::string& arguments) {
    return runTool("cd " + quoted(kReaders) + " && " + quoted(QV_NODE) + " " + arguments);
}

// Aggregate initialisation follows the field order of SVGCodeExportOptions, not this parameter
// order, so the brace list must follow that field order. The second field is fixed at 2.
SVGCodeExportOptions options(bool forwardRef = false, bool currentColor = false, bool emSizing = false,
                             std::optional<double> iconGrid = std::nullopt) {
    return {iconGrid, 2, currentColor, forwardRef, emSizing};
}

// Discs of a few colours on a gradient-free ground, traced with the default settings.
std::string tracedDocument() {
    // 40 by 40 pixels in tiles of 20, with one disc in each tile, so four discs. Disc colours
    // shift with x and y over a light ground.
    const int side = 40;
    std::vector<std::uint8_t> rgba(side * side * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            std::uint8_t* p = &rgba[(y * side + x) * 4];
            // Distance from the tile centre at (10, 10): pixel (13, 14) gives hypot(3, 4) = 5 < 7,
            // so it is inside a disc.
            const bool disc = std::hypot(x % 20 - 10, y % 20 - 10) < 7;
            p[0] = disc ? static_cast<std::uint8_t>(60 + x * 4) : 240;
            p[1] = disc ? 40 : 240;
            p[2] = disc ? static_cast<std::uint8_t>(200 - y * 4) : 230;
            p[3] = 255;
        }
    }
    return FerroxVecBridge::traceFacetor(rgba, side, side, 4, 6, 16, 2);
}

// What one vector editor leaves in a file: a style sheet of classes, the old background
// declaration, an XML space switch, a title, blend modes and text set in pieces.
constexpr const char* kIllustratorStyle = R"X(<?xml version="1.0" encoding="utf-8"?>
<!-- Generator: vector editor, SVG export plug-in -->
<svg version="1.1" id="Layer_1" xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"
    x="0px" y="0px" width="160px" height="80px" viewBox="0 0 160 80" style="enable-background:new 0 0 160 80;"
    xml:space="preserve">
<style type="text/css">
	.st0{fill:#E30613;}
	.st1{fill:none;stroke:#1D1D1B;stroke-width:3;stroke-miterlimit:10;}
	.st2{fill:#1D1D1B;font-family:'Liberation Sans';font-size:15px;}
	.st3{fill:#00A0E9;}
</style>
<title>Badge &amp; ring</title>
<rect x="6" y="6" class="st0" width="60" height="60"/>
<circle class="st1" cx="110" cy="36" r="24"/>
<g style="mix-blend-mode:multiply" title="blue">
	<path class="st3" fill-rule="EvenOdd" d="M90 50h40v20H90z M100 55h20v10h-20z"/>
</g>
<text transform="matrix(1 0 0 1 10 76)" class="st2">Hi <tspan>there</tspan> &amp; &lt;you&gt;</text>
</svg>
)X";

// What another editor leaves: editor metadata under foreign prefixes, custom properties, XLink
// and XML attributes, accessibility and data attributes, text in lines of tspans.
constexpr const char* kInkscapeStyle = R"X(<svg xmlns="http://www.w3.org/2000/svg"
    xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape"
    xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd"
    width="96" height="96" viewBox="0 0 24 24" aria-label="Bell" role="img"
    style="--accent: #0a84ff; color: var(--accent); -webkit-user-select: none">
  <sodipodi:namedview pagecolor="#ffffff" inkscape:zoom="2"/>
  <title>Bell</title>
  <defs><linearGradient id="g" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="24" y2="0"><stop offset="0" stop-color="#ffcc00"/><stop offset="1" stop-color="#ff6600"/></linearGradient>
    <clipPath id="c"><rect width="24" height="24"/></clipPath></defs>
  <g inkscape:label="Layer 1" inkscape:groupmode="layer" class="bell" clip-path="url(#c)" data-Layer="1">
    <path d="M12 2a7 7 0 0 1 7 7v5l2 3H3l2-3V9a7 7 0 0 1 7-7z" style="fill:url(#g);stroke:#333;stroke-width:1.5;stroke-linecap:round" fill-rule="evenodd"/>
    <use xlink:href="#dot" x="1" xlink:title="dot"/>
    <circle id="dot" cx="12" cy="21" r="1.5" fill="currentColor" aria-hidden="true"/>
    <text xml:space="preserve" x="2" y="13" font-family="Liberation Serif" font-size="4" sodipodi:linespacing="1.25"><tspan sodipodi:role="line" x="2" y="13">Ring</tspan> <tspan font-weight="bold">bell</tspan></text>
  </g>
</svg>)X";

// Everything a component must never make live.
constexpr const char* kHostile =
    R"X(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"
    viewBox="0 0 100 100" onload="globalThis.pwned = 1">
  <script>globalThis.pwned = 2</script>
  <foreignObject width="10" height="10"><iframe xmlns="http://www.w3.org/1999/xhtml" src="https://example.invalid"/></foreignObject>
  <g id="evil&#10;import Darwin">
    <a href=" JavaScript:alert(1)" xlink:href="java&#9;script:alert(2)"><rect width="10" height="10" onclick="alert(3)"/></a>
    <text x="5" y="50" v-html="'&lt;b&gt;x&lt;/b&gt;'">{{ 6*7 }} and {globalThis.x}</text>
  </g>
</svg>)X";

// One component to generate: its name, used as both component name and file stem, the source SVG,
// and the options.
struct Generated {
    std::string name;
    std::string svg;
    SVGCodeExportOptions options;
};

// The traced drawing is made once and shared by two entries. Each fixture appears once with
// default options and once with forwardRef on, the editor fixtures also with currentColor and em
// sizing. The grid entry sets an icon grid of 24 with currentColor.
std::vector<Generated> generatedComponents() {
    const std::string traced = tracedDocument();
    return {
        {"Traced", traced, options()},
        {"TracedRef", traced, options(true)},
        {"IllustratorStyle", kIllustratorStyle, options()},
        {"IllustratorStyleRef", kIllustratorStyle, options(true, true, true)},
        {"InkscapeStyle", kInkscapeStyle, options()},
        {"InkscapeStyleRef", kInkscapeStyle, options(true, true, true)},
        {"InkscapeStyleGrid", kInkscapeStyle, options(false, true, false, 24.0)},
        {"Hostile", kHostile, options()},
        {"HostileRef", kHostile, options(true)},
    };
}

// Casts to unsigned char so std::tolower never sees a negative char value. Used for the
// case-insensitive searches below.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The JSON the checker prints on its last line, one entry per file.
nlohmann::json readersSay(const std::string& mode, const std::vector<fs::path>& files) {
    // check_components.mjs takes a mode and then the quoted files.
    std::string arguments = "check_components.mjs " + mode;
    for (const fs::path& file : files) arguments += " " + quoted(file);
    const auto run = node(arguments);
    // A failing exit is recorded, but the output is still parsed so the message reaches the log.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::string_view output = run.output;
    while (!output.empty() && output.back() == '\n') output.remove_suffix(1);
    // Trailing newlines are trimmed first. If the output is a single line, rfind gives npos, npos
    // + 1 wraps to 0, and the whole output is taken.
    const auto lastLine = output.substr(output.rfind('\n') + 1);
    // With exceptions off, bad JSON yields a discarded value. That is not an array, so it falls
    // into the failure branch.
    const nlohmann::json said = nlohmann::json::parse(lastLine, nullptr, false);
    // The count must match the files so callers can pair each result with its file by position.
    if (!said.is_array() || said.size() != files.size()) {
        ADD_FAILURE() << "the checker said: " << run.output;
        // The empty array makes the callers' size ASSERTs fail cleanly instead of indexing into
        // nothing.
        return nlohmann::json::array();
    }
    return said;
}

TEST(ComponentReadersTest, GeneratedTSXPassesTheStrictTypeScriptCompiler) {
    // All components are compiled in one tsc run, so a type error in any of them fails the test.
    const ComponentFolder folder("tsx");
    std::string files;
    for (const Generated& component : generatedComponents()) {
        files += " " + quoted(folder.write(
                           component.name + ".tsx",
                           SVGCodeExporter::toReactTSX(component.svg, component.name, component.options)));
    }
    // --noEmit only type-checks. react-jsx makes each file import its JSX runtime from react,
    // which resolves because the folder sits below kReaders.
    const auto run = node(
        "node_modules/typescript/bin/tsc --noEmit --strict --jsx react-jsx --target es2020 --module esnext "
        "--moduleResolution bundler" +
        files);
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST(ComponentReadersTest, EveryVueComponentParsesAndCompiles) {
    const ComponentFolder folder("vue");
    std::string files;
    for (const Generated& component : generatedComponents()) {
        files += " " + quoted(folder.write(
                           component.name + ".vue",
                           SVGCodeExporter::toVueSFC(component.svg, component.name, component.options)));
    }
    // Only the exit code is checked: the checker must parse and compile every Vue file.
    const auto run = node("check_components.mjs vue-compile" + files);
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

// The injections, each through every writer whose markup a page can hold; what a browser would
// build from it is read by an HTML5 parser.
struct Injection {
    // Label used in failure messages, and the markup placed inside the test SVG.
    const char* name;
    std::string body;
};

const std::vector<Injection>& injections() {
    // Built once and shared, so the same index names the same case across every loop of a test.
    // The cases cover script elements and dynamic components, is attributes in upper case or with
    // the vue: prefix, and text that closes its own style or title element. They also cover event
    // handlers in mixed case, javascript: links written with spaces, tabs or capitals, animations
    // that set href, embedded documents, teleport and slots, and template interpolation in text.
    static const std::vector<Injection> cases = {
        {"script element", R"X(<script>alert(1)</script>)X"},
        {"dynamic component", R"X(<component is="script">alert(1)</component>)X"},
        {"vue-prefixed is", R"X(<g is="vue:script"><path d="M0 0h9v9z"/></g>)X"},
        {"upper-case is and template", R"X(<g IS="script">alert(1)</g><TEMPLATE><script>alert(1)</script></TEMPLATE>)X"},
        {"style text ending its element", R"X(<style>&lt;/style&gt;&lt;script&gt;alert(1)&lt;/script&gt;</style>)X"},
        {"CDATA style ending its element", R"X(<style><![CDATA[</style><img src=x onerror=alert(1)>]]></style>)X"},
        {"title text ending its element", R"X(<title>&lt;/title&gt;&lt;script&gt;alert(1)&lt;/script&gt;</title>)X"},
        {"event handlers", R"X(<rect onclick="alert(1)" OnMouseOver="alert(1)" width="9" height="9"/>)X"},
        {"javascript links", R"X(<a href=" java&#9;script:alert(1)"><rect width="9" height="9"/></a>)X"
                             R"X(<a xmlns:xlink="http://www.w3.org/1999/xlink" xlink:href="JAVASCRIPT:alert(1)"/>)X"},
        {"animated link", R"X(<a><set attributeName="href" to="javascript:alert(1)"/><animate attributeName="href" values="javascript:alert(1)"/></a>)X"},
        {"embedded documents", R"X(<foreignObject><iframe xmlns="http://www.w3.org/1999/xhtml" srcdoc="&lt;script&gt;alert(1)&lt;/script&gt;"/></foreignObject>)X"},
        {"teleport and slots", R"X(<teleport to="body"><script>alert(1)</script></teleport><slot/><keep-alive/>)X"},
        {"interpolation in text", R"X(<text x="5" y="50">{{ alert(1) }} {alert(1)}</text>)X"},
    };
    return cases;
}

// Every case ends with a known path, so the check can tell that sanitising kept the drawing.
std::string injected(const Injection& injection) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20">)" + injection.body +
           R"(<path d="M1 1h5v5z"/></svg>)";
}

void expectNothingLive(const nlohmann::json& dom, const std::string& what) {
    // A missing "live" key reads as empty and passes. A missing "svg" key reads as "" and fails
    // the path check below.
    EXPECT_TRUE(dom.value("live", nlohmann::json::array()).empty()) << what << ": " << dom.dump();
    const std::string svg = dom.value("svg", "");
    EXPECT_NE(svg.find("M1 1h5v5z"), std::string::npos) << what << ": " << svg;
    // Lower-cased first so a script tag in any case is caught.
    EXPECT_EQ(lowered(svg).find("<script"), std::string::npos) << what << ": " << svg;
}

TEST(ComponentReadersTest, NoInjectionRunsThroughAnyWriter) {
    const ComponentFolder folder("injections");
    std::vector<fs::path> tsx, vue, pages;
    for (std::size_t i = 0; i < injections().size(); ++i) {
        const std::string svg = injected(injections()[i]);
        const std::string name = "Case" + std::to_string(i);
        tsx.push_back(folder.write(name + ".tsx", SVGCodeExporter::toReactTSX(svg, name, options())));
        vue.push_back(folder.write(name + ".vue", SVGCodeExporter::toVueSFC(svg, name, options())));
        // Each case is also written as two plain pages, the minified SVG and a one-symbol sprite,
        // both parsed as HTML later.
        pages.push_back(folder.write(name + "-min.html", SVGCodeExporter::minifySVG(svg)));
        pages.push_back(folder.write(name + "-sprite.html",
                                     SVGCodeExporter::buildSVGSprite({{name, svg}}, "i-", std::nullopt, false)));
        // SwiftUI has no reader here: what the text could inject is a line of its own.
        const std::string swift = SVGCodeExporter::toSwiftUICode(svg, name, options());
        // The Swift output is only checked for the text alert, which most cases carry.
        EXPECT_EQ(swift.find("alert"), std::string::npos) << injections()[i].name << "\n" << swift;
    }
    const nlohmann::json reactSaid = readersSay("render-react", tsx);
    const nlohmann::json vueSaid = readersSay("render-vue", vue);
    // Checked before the loop below indexes both results by case.
    ASSERT_EQ(reactSaid.size(), injections().size());
    ASSERT_EQ(vueSaid.size(), injections().size());
    for (std::size_t i = 0; i < injections().size(); ++i) {
        const std::string name = "Case" + std::to_string(i);
        // These pages are added after every min and sprite page, so the pages list is not in case
        // order.
        pages.push_back(folder.write(name + "-react.html", reactSaid[i]["markup"].get<std::string>()));
        pages.push_back(folder.write(name + "-vue.html", vueSaid[i]["markup"].get<std::string>()));
    }
    const nlohmann::json doms = readersSay("browser-dom", pages);
    ASSERT_EQ(doms.size(), pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string page = pages[i].filename().string();
        // The case number comes from the file name, not from its position: "Case12-sprite.html"
        // gives substr(4, 2), which is "12".
        const std::size_t number = std::stoul(page.substr(4, page.find('-') - 4));
        expectNothingLive(doms[i], std::string(injections()[number].name) + " in " + page);
    }
}

void expectInert(const std::string& markup) {
    // The template text must survive literally, and 42, the value of 6*7, must not appear. Neither
    // the Vue braces nor the JSX braces may have been evaluated.
    EXPECT_NE(markup.find("{{ 6*7 }} and {globalThis.x}"), std::string::npos) << markup;
    EXPECT_EQ(markup.find("42"), std::string::npos) << markup;
    const std::string lower = lowered(markup);
    // These strings are searched in the lower-cased markup, so attributes and tags in any case
    // count.
    for (const char* live : {"<script", "pwned", "onload", "onclick", "javascript", "alert", "<iframe",
                             "foreignobject", "<b>", "v-html"}) {
        EXPECT_EQ(lower.find(live), std::string::npos) << live << " in " << markup;
    }
    // A rect must remain, so the check does not pass on empty output.
    EXPECT_NE(markup.find("<rect"), std::string::npos) << markup;
}

TEST(ComponentReadersTest, AHostileDocumentRendersInertWithReactAndVue) {
    const ComponentFolder folder("hostile-render");
    // Each reader gets a single file, so each answer holds exactly one entry.
    const auto react = readersSay("render-react", {folder.write("Hostile.tsx", SVGCodeExporter::toReactTSX(kHostile, "Hostile", options()))});
    const auto vue = readersSay("render-vue", {folder.write("Hostile.vue", SVGCodeExporter::toVueSFC(kHostile, "Hostile", options()))});
    ASSERT_EQ(react.size(), 1u);
    ASSERT_EQ(vue.size(), 1u);
    expectInert(react[0]["markup"].get<std::string>());
    expectInert(vue[0]["markup"].get<std::string>());
}

// The PNG rsvg-convert draws of an SVG, at a fixed size on white.
RGBAImage drawn(const fs::path& svg) {
    // The PNG goes next to its SVG under the same name plus .png.
    const fs::path png = svg.string() + ".png";
    // Both images are drawn at 240 by 240 on white, so they match in size and transparent areas
    // compare as white.
    const auto run = runTool("rsvg-convert -w 240 -h 240 -b white -o " + quoted(png) + " " + quoted(svg));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return ImageCodec::loadStraightRGBA(png);
}

double similarity(const RGBAImage& a, const RGBAImage& b) {
    // Drops alpha and widens the three colour channels to floats for SSIM.
    auto rgb = [](const RGBAImage& image) {
        std::vector<float> channels;
        for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
            for (std::size_t c = 0; c < 3; ++c) channels.push_back(image.pixels[i + c]);
        }
        return channels;
    };
    // Uses a's size for both images; the caller has already asserted that the widths match.
    return Scoring::computeSSIM(rgb(a), rgb(b), a.width, a.height, 3);
}

// What a page draws from the rendered components is what the SVG draws: the markup React and
// Vue render, parsed as a browser parses it, with a Vue component's own scoped style sheet.
TEST(ComponentReadersTest, RenderedComponentsLookLikeTheirSVG) {
    // Without rsvg-convert there is nothing to compare, so the test is skipped.
    if (!export_test::toolAvailable("rsvg-convert")) GTEST_SKIP() << "rsvg-convert is not installed";
    const ComponentFolder folder("pictures");
    const std::vector<std::pair<std::string, std::string>> fixtures = {
        {"Traced", tracedDocument()}, {"IllustratorStyle", kIllustratorStyle}, {"InkscapeStyle", kInkscapeStyle}};
    std::vector<fs::path> tsx, vue;
    for (const auto& [name, svg] : fixtures) {
        tsx.push_back(folder.write(name + ".tsx", SVGCodeExporter::toReactTSX(svg, name, options())));
        vue.push_back(folder.write(name + ".vue", SVGCodeExporter::toVueSFC(svg, name, options())));
    }
    const nlohmann::json react = readersSay("render-react", tsx);
    const nlohmann::json vueSaid = readersSay("render-vue", vue);
    ASSERT_EQ(react.size(), fixtures.size());
    ASSERT_EQ(vueSaid.size(), fixtures.size());
    std::vector<fs::path> pages;
    for (std::size_t i = 0; i < fixtures.size(); ++i) {
        pages.push_back(folder.write(fixtures[i].first + "-react.html", react[i]["markup"].get<std::string>()));
        pages.push_back(folder.write(fixtures[i].first + "-vue.html", vueSaid[i]["markup"].get<std::string>()));
        // The Vue renderer's style sheet is saved under the page's stem, e.g. Traced-vue.css next
        // to Traced-vue.html.
        folder.write(fixtures[i].first + "-vue.css", vueSaid[i]["css"].get<std::string>());
    }
    const nlohmann::json doms = readersSay("browser-dom", pages);
    ASSERT_EQ(doms.size(), pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Pages alternate React then Vue for each fixture, so i / 2 gives the fixture.
        const auto& [name, svg] = fixtures[i / 2];
        SCOPED_TRACE(pages[i].filename().string());
        // The source SVG is written and drawn again for each page, under the fixture's name.
        const RGBAImage source = drawn(folder.write(name + ".svg", svg));
        // The SVG the HTML parser built from the page is drawn with the same settings, e.g. as
        // Traced-react.svg.
        const RGBAImage page = drawn(folder.write(pages[i].stem().string() + ".svg", doms[i]["svg"].get<std::string>()));
        ASSERT_EQ(page.width, source.width);
        // SSIM of at least 0.99 lets the page's drawing differ from the source only slightly.
        EXPECT_GE(similarity(source, page), 0.99) << doms[i]["svg"].get<std::string>();
    }
}

}  // namespace
}  // namespace qv
