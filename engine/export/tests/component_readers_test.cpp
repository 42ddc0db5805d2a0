// The generated components read by the real tools: the TypeScript compiler in strict mode, the
// Vue compiler, and the React and Vue server renderers for what a hostile document turns into.
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/export/svg_code_exporter.h"
#include "engine/export/tests/export_test_support.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using export_test::runTool;

const fs::path kReaders = QV_COMPONENT_READERS_DIR;

// A folder below the installed packages, so that imports of "react" and "vue" resolve.
class ComponentFolder {
  public:
    explicit ComponentFolder(const std::string& name)
        : path_(kReaders / "work" / (name + "-" + std::to_string(getpid()))) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ComponentFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    fs::path write(const std::string& name, const std::string& text) const {
        std::ofstream(path_ / name, std::ios::binary) << text;
        return path_ / name;
    }

  private:
    fs::path path_;
};

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

export_test::ToolRun node(const std::string& arguments) {
    return runTool("cd " + quoted(kReaders) + " && " + quoted(QV_NODE) + " " + arguments);
}

SVGCodeExportOptions options(bool forwardRef = false, bool currentColor = false, bool emSizing = false,
                             std::optional<double> iconGrid = std::nullopt) {
    return {iconGrid, 2, currentColor, forwardRef, emSizing};
}

// Discs of a few colours on a gradient-free ground, traced with the default settings.
std::string tracedDocument() {
    const int side = 40;
    std::vector<std::uint8_t> rgba(side * side * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            std::uint8_t* p = &rgba[(y * side + x) * 4];
            const bool disc = std::hypot(x % 20 - 10, y % 20 - 10) < 7;
            p[0] = disc ? static_cast<std::uint8_t>(60 + x * 4) : 240;
            p[1] = disc ? 40 : 240;
            p[2] = disc ? static_cast<std::uint8_t>(200 - y * 4) : 230;
            p[3] = 255;
        }
    }
    return FerroxVecBridge::traceFacetor(rgba, side, side, 4, 6, 16, 2);
}

// What icon editors leave in a file: styles with custom properties, editor metadata under
// foreign prefixes, XLink and XML attributes, accessibility and data attributes.
constexpr const char* kEditorIcon = R"X(<svg xmlns="http://www.w3.org/2000/svg"
    xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape"
    xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd"
    width="24" height="24" viewBox="0 0 24 24" aria-label="Bell" role="img" xml:space="preserve"
    style="--accent: #0a84ff; color: var(--accent); -webkit-user-select: none">
  <sodipodi:namedview pagecolor="#ffffff"/>
  <title>Bell &amp; ring</title>
  <defs><linearGradient id="g" gradientUnits="userSpaceOnUse"><stop offset="0" stop-color="#fff" style="stop-opacity:1"/></linearGradient>
    <clipPath id="c"><rect width="24" height="24"/></clipPath></defs>
  <g inkscape:label="Layer 1" inkscape:groupmode="layer" class="bell" clip-path="url(#c)" data-Layer="1">
    <path d="M12 2a7 7 0 0 1 7 7v5l2 3H3l2-3V9a7 7 0 0 1 7-7z" style="fill:url(#g);stroke:#333;stroke-width:1.5;stroke-linecap:round" fill-rule="evenodd"/>
    <use xlink:href="#dot" x="1" xlink:title="dot"/>
    <circle id="dot" cx="12" cy="21" r="1.5" fill="currentColor" aria-hidden="true"/>
    <text x="2" y="22" font-family="Liberation Sans" font-size="3" text-anchor="start">ring</text>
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

struct Generated {
    std::string name;
    std::string svg;
    SVGCodeExportOptions options;
};

std::vector<Generated> generatedComponents() {
    const std::string traced = tracedDocument();
    return {
        {"Traced", traced, options()},
        {"TracedRef", traced, options(true)},
        {"EditorIcon", kEditorIcon, options()},
        {"EditorIconRef", kEditorIcon, options(true, true, true)},
        {"EditorIconGrid", kEditorIcon, options(false, true, false, 24.0)},
        {"Hostile", kHostile, options()},
        {"HostileRef", kHostile, options(true)},
    };
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

TEST(ComponentReadersTest, GeneratedTSXPassesTheStrictTypeScriptCompiler) {
    const ComponentFolder folder("tsx");
    std::string files;
    for (const Generated& component : generatedComponents()) {
        files += " " + quoted(folder.write(
                           component.name + ".tsx",
                           SVGCodeExporter::toReactTSX(component.svg, component.name, component.options)));
    }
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
    const auto run = node("check_components.mjs vue-compile" + files);
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

void expectInert(const std::string& markup) {
    EXPECT_NE(markup.find("{{ 6*7 }} and {globalThis.x}"), std::string::npos) << markup;
    EXPECT_EQ(markup.find("42"), std::string::npos) << markup;
    const std::string lower = lowered(markup);
    for (const char* live : {"<script", "pwned", "onload", "onclick", "javascript", "alert", "<iframe",
                             "foreignobject", "<b>", "v-html"}) {
        EXPECT_EQ(lower.find(live), std::string::npos) << live << " in " << markup;
    }
    EXPECT_NE(markup.find("<rect"), std::string::npos) << markup;
}

TEST(ComponentReadersTest, AHostileDocumentRendersInertWithReact) {
    const ComponentFolder folder("react-render");
    const auto file =
        folder.write("Hostile.tsx", SVGCodeExporter::toReactTSX(kHostile, "Hostile", options()));
    const auto run = node("check_components.mjs render-react " + quoted(file));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    expectInert(run.output);
}

TEST(ComponentReadersTest, AHostileDocumentRendersInertWithVue) {
    const ComponentFolder folder("vue-render");
    const auto file = folder.write("Hostile.vue", SVGCodeExporter::toVueSFC(kHostile, "Hostile", options()));
    const auto run = node("check_components.mjs render-vue " + quoted(file));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    expectInert(run.output);
}

}  // namespace
}  // namespace qv
