/*
 * Tests the colour-separation export end to end. Each test builds a drawing and passes it to
 * NativeExporters::exportColorSeparationsZIP, and storedEntries unpacks the archive into a map
 * from entry name to content. The tests then check manifest.json and what each plate kept. svgOf,
 * separate and manifestOf build a document, run the export and parse the manifest. PlateView
 * parses one plate and indexes its elements by id, so tests can ask which shapes and attributes
 * survived. The last tests compare every plate byte for byte with separations_reference::plates,
 * which builds each plate from its own copy of the document.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/export/native_exporters.h"
#include "engine/export/stored_zip_writer.h"
#include "engine/export/tests/export_test_support.h"
#include "engine/export/tests/separations_reference.h"
#include "base/svg/svg_repair_error.h"
#include "base/svg/xml_document.h"
#include "base/svg/xml_helpers.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"
#include "tests/support/hostile_documents.h"

namespace qv {
namespace {

using export_test::storedEntries;

// Puts the SVG namespace on the root, with a 100 by 100 viewBox by default. An empty
// rootAttributes gives a root with no size at all, which the registration-mark test uses to reach
// the fallback box.
std::string svgOf(const std::string& body, const std::string& rootAttributes = R"(viewBox="0 0 100 100")") {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" )" + rootAttributes + ">" + body + "</svg>";
}

// Registration marks are off unless asked for. The map keeps entries sorted by name, so the
// numbered plates come before manifest.json.
std::map<std::string, std::string> separate(const std::string& svg, bool marks = false) {
    return storedEntries(NativeExporters::exportColorSeparationsZIP(svg, marks));
}

// at() throws if the archive has no manifest, so every export, even one with no colours, is
// expected to write one.
nlohmann::json manifestOf(const std::map<std::string, std::string>& entries) {
    return nlohmann::json::parse(entries.at("manifest.json"));
}

// One plate read back: the elements with an id, by id.
class PlateView {
  public:
    // Parses once at construction and walks every descendant of the root, keeping only elements
    // that have an id. If an id repeats, the element seen last is the one kept.
    explicit PlateView(const std::string& markup) : document_(XMLDocument::parse(markup)) {
        for (const XMLElement& element : XMLHelpers::allDescendants(document_.root())) {
            if (auto id = element.attribute("id")) byID_[*id] = element;
        }
    }
    bool has(const std::string& id) const { return byID_.count(id) > 0; }
    // at() throws for an id the plate lacks, so callers check has() first or expect the id to be
    // there. The optional is empty when the element lacks the attribute.
    std::optional<std::string> attribute(const std::string& id, const std::string& name) const {
        return byID_.at(id).attribute(name);
    }
    // Returns ids in the map's sorted order, not document order, which is why the expected lists
    // are alphabetical, e.g. {"f", "n", "s"}.
    std::vector<std::string> ids() const {
        std::vector<std::string> ids;
        for (const auto& [id, element] : byID_) ids.push_back(id);
        return ids;
    }
    // Used to check attributes on the root and as the starting point of marksOf's walk.
    XMLElement root() const { return document_.root(); }

  private:
    // Keeps the parsed plate alive next to byID_, whose elements were read out of it.
    XMLDocument document_;
    std::map<std::string, XMLElement> byID_;
};

TEST(ColorSeparationsTest, ThreeColourDrawingIsAnArchiveThatUnzipReads) {
    const std::string svg = svgOf(R"(<rect id="r" fill="#ff0000" width="10" height="10"/>)"
                                  R"(<circle id="g" fill="#00ff00" r="5"/><path id="b" d="M0 0L9 9" stroke="#0000ff"/>)");
    const auto archive = NativeExporters::exportColorSeparationsZIP(svg, true);
    // Two exports of the same input must be byte-identical, so the archive is deterministic.
    EXPECT_EQ(NativeExporters::exportColorSeparationsZIP(svg, true), archive);

    const auto entries = storedEntries(archive);
    std::vector<std::string> names;
    for (const auto& [name, content] : entries) names.push_back(name);
    // Plates are numbered in the order their colours are first met and named by the six hex digits
    // without '#'.
    EXPECT_EQ(names, (std::vector<std::string>{"01_ff0000.svg", "02_00ff00.svg", "03_0000ff.svg", "manifest.json"}));
    // Each plate here holds exactly one shape. unplaced_shapes is 0 because every shape has a
    // solid fill or stroke.
    const nlohmann::json expected = {
        {"color_count", 3},
        {"colors", {"#ff0000", "#00ff00", "#0000ff"}},
        {"registration_marks", true},
        {"unplaced_shapes", 0},
        {"files",
         {{{"index", 1}, {"color", "#ff0000"}, {"filename", "01_ff0000.svg"}, {"elements", 1}},
          {{"index", 2}, {"color", "#00ff00"}, {"filename", "02_00ff00.svg"}, {"elements", 1}},
          {{"index", 3}, {"color", "#0000ff"}, {"filename", "03_0000ff.svg"}, {"elements", 1}}}}};
    EXPECT_EQ(manifestOf(entries), expected);
    // With marks on, the blue plate keeps only path b plus the registration-marks group; r and g
    // are left off it.
    EXPECT_EQ(PlateView(entries.at("03_0000ff.svg")).ids(), (std::vector<std::string>{"b", "registration-marks"}));

    // Without these tools the archive is checked only through storedEntries, and the rest of the
    // test is skipped.
    if (!export_test::toolAvailable("unzip") || !export_test::toolAvailable("zipinfo"))
        GTEST_SKIP() << "unzip is not installed";
    export_test::ScratchFolder folder;
    const auto path = folder.write("separations.zip", archive);
    // unzip -t checks each entry's CRC and prints "No errors detected" only when all of them pass.
    const auto test = export_test::runTool("unzip -t " + path.string());
    EXPECT_NE(test.output.find("No errors detected"), std::string::npos) << test.output;
    const auto listing = export_test::runTool("zipinfo " + path.string());
    // zipinfo shows each entry's method and time field. "stor" means the entry is stored
    // uncompressed, and the time field must match the expected line exactly.
    for (const char* line : {"stor 22-Jan-01 00:00 01_ff0000.svg", "stor 22-Jan-01 00:00 manifest.json"})
        EXPECT_NE(listing.output.find(line), std::string::npos) << listing.output;
}

TEST(ColorSeparationsTest, ColoursAreListedInOrderFillBeforeStroke) {
    const auto entries = separate(svgOf(R"(<rect fill="#00F" stroke="#F00"/><rect fill="#ff0000"/>)"
                                        R"(<rect stroke='rgb(0, 128, 0)'/><rect fill="#0000ff"/>)"));
    // Short hex and rgb() both normalise to lower-case six-digit hex. Blue comes before red
    // because the first rect's fill is read before its stroke, and repeated colours add nothing.
    EXPECT_EQ(manifestOf(entries)["colors"], (nlohmann::json{"#0000ff", "#ff0000", "#008000"}));
    // files[1] is the red plate: the first rect joins it by its stroke and the second by its fill,
    // giving 2.
    EXPECT_EQ(manifestOf(entries)["files"][1]["elements"], 2);
}

// Which shapes each plate keeps, for paint given in every way a document can give it.
TEST(ColorSeparationsTest, PlatesKeepTheShapesOfTheirColour) {
    // One scenario: a label for SCOPED_TRACE, the drawing body, and the exact plates expected.
    struct Case {
        const char* what;
        std::string body;
        std::map<std::string, std::vector<std::string>> plates;  // file name to the ids it holds
    };
    // In the display case, h is hidden, and so is the green rect inside the hidden group, which
    // leaves no green plate. "None" in capitals and display:none given in style do not hide, so
    // cap and st stay on blue. In the defs case, stop-color and the shapes inside defs and
    // clipPath give no colour, but lg, d and cp are still copied to both plates. In the
    // paint-server case, c joins the green plate only through its stroke.
    const std::vector<Case> cases = {
        {"paint in style, by name or rgb() is paint",
         R"(<rect id="s" style="fill:#ff0000"/><rect id="n" fill="red"/><rect id="f" fill='rgb(255,0,0)'/>)"
         R"(<rect id="b" fill="#00f"/>)",
         {{"01_ff0000.svg", {"f", "n", "s"}}, {"02_0000ff.svg", {"b"}}}},
        {"style wins over the attribute", R"(<rect id="o" fill="#0000ff" style="fill: #ff0000"/>)",
         {{"01_ff0000.svg", {"o"}}}},
        {"no solid colour: only a matching stroke puts the shape on a plate",
         R"(<rect id="c" fill="currentColor" stroke="#0f0"/><rect id="u" fill='url(#p)'/><rect id="x" fill="none"/>)",
         {{"01_00ff00.svg", {"c"}}}},
        {"groups hand paint down, in attributes and in style",
         R"(<g id="g1" fill="#123456"><rect id="a"/></g><g id="g2" style="stroke:#654321"><rect id="b"/></g>)",
         {{"01_123456.svg", {"a", "g1"}}, {"02_654321.svg", {"b", "g2"}}}},
        {"groups without a shape of the plate go; text stays on every plate",
         R"(<g id="g"><rect id="r" fill="#f00"/></g><text id="t" fill="#00f">Hi</text><rect id="b" fill="#00f"/>)",
         {{"01_ff0000.svg", {"g", "r", "t"}}, {"02_0000ff.svg", {"b", "t"}}}},
        {"display none hides the element and its colour, only as an attribute written in lower case",
         R"(<rect id="h" display="none" fill="#f00"/><g display="none"><rect fill="#0f0"/></g>)"
         R"(<rect id="cap" display="None" fill="#00f"/><rect id="st" style="display:none" fill="#00f"/>)",
         {{"01_0000ff.svg", {"cap", "st"}}}},
        {"defs and friends are copied to every plate and give no colour",
         R"(<defs><linearGradient id="lg"><stop offset="0" stop-color="#f00"/></linearGradient>)"
         R"(<rect id="d" fill="#0f0"/></defs><clipPath id="cp"><rect fill="#00f"/></clipPath>)"
         R"(<rect id="a" fill="#111111"/><rect id="b" fill="#222222"/>)",
         {{"01_111111.svg", {"a", "cp", "d", "lg"}}, {"02_222222.svg", {"b", "cp", "d", "lg"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto entries = separate(svgOf(c.body));
        // Expects exactly the listed plates plus the manifest. A colour leaking out of defs or a
        // hidden element would add an entry and fail here.
        EXPECT_EQ(entries.size(), c.plates.size() + 1);
        for (const auto& [file, ids] : c.plates) {
            // ASSERT returns from the whole test, so a missing plate also ends the remaining
            // cases, and at() below never runs on it.
            ASSERT_TRUE(entries.count(file)) << file;
            EXPECT_EQ(PlateView(entries.at(file)).ids(), ids) << file;
        }
    }
}

// Colours in order: a's red fill, then a's stroke #654321 inherited from g, then blue from "both",
// then #abcdef, the root fill inherited by "line". The group's own fill #123456 paints no shape,
// because a overrides it.
TEST(ColorSeparationsTest, PlatesCarryTheirPaintAsAttributes) {
    const auto entries = separate(svgOf(R"(<g id="g" fill="#123456" style="stroke:#654321;opacity:0.5">)"
                                        R"(<rect id="a" style="fill:#f00;stroke-width:2"/></g>)"
                                        R"(<rect id="both" fill="#ff0000" stroke="#0000ff"/>)"
                                        R"(<rect id="line" stroke="#0000ff"/><rect id="in"/>)",
                                        R"(viewBox="0 0 9 9" fill="#abcdef")"));
    const PlateView red(entries.at("01_ff0000.svg"));
    // a's fill was given in its style; the plate writes it out as a normalised fill attribute.
    EXPECT_EQ(red.attribute("a", "fill"), "#ff0000");
    // a's stroke, inherited from g's style, belongs to the #654321 plate, so on this plate it is
    // switched off.
    EXPECT_EQ(red.attribute("a", "stroke"), "none");
    // Paint declared in style would override the attributes; other declarations stay.
    EXPECT_EQ(red.attribute("a", "style"), "stroke-width: 2");
    // g keeps no fill attribute on the plate; the paint is written on the shape instead.
    EXPECT_EQ(red.attribute("g", "fill"), std::nullopt);
    // g's style loses its stroke declaration, keeps opacity, and is re-serialised with a space
    // after the colon.
    EXPECT_EQ(red.attribute("g", "style"), "opacity: 0.5");
    // "both" is on the red plate by its fill, so its blue stroke is turned off here.
    EXPECT_EQ(red.attribute("both", "stroke"), "none");

    const PlateView blue(entries.at("03_0000ff.svg"));
    // On the blue plate the same shape is the other way round: fill none, stroke kept.
    EXPECT_EQ(blue.attribute("both", "fill"), "none");
    EXPECT_EQ(blue.attribute("both", "stroke"), "#0000ff");
    // The root's own fill reaches the shape, which so takes "none" on the blue plate.
    EXPECT_EQ(blue.attribute("line", "fill"), "none");
    // The root is not rewritten, and keeps its fill. That is why a shape such as line needs an
    // explicit fill of none to avoid painting the root's colour.
    EXPECT_EQ(blue.root().attribute("fill"), "#abcdef");

    // #abcdef is the fourth colour, first met as line's inherited fill. Both in and line carry it.
    const PlateView rootColour(entries.at("04_abcdef.svg"));
    EXPECT_EQ(rootColour.ids(), (std::vector<std::string>{"in", "line"}));
    // "in" sets no paint of its own. It inherits the root fill, and the plate writes that out on
    // the shape.
    EXPECT_EQ(rootColour.attribute("in", "fill"), "#abcdef");

    // Where nothing in the document sets a fill, the stroke plate adds no fill attribute. This
    // differs from line above, whose inherited fill had to be cancelled.
    const auto strokeOnly = separate(svgOf(R"(<rect id="s" stroke="#0000ff"/>)"));
    EXPECT_EQ(PlateView(strokeOnly.at("01_0000ff.svg")).attribute("s", "fill"), std::nullopt);
}

TEST(ColorSeparationsTest, DocumentWithoutSolidPaintHasOnlyTheManifest) {
    const auto entries = separate(svgOf(R"(<rect fill="none"/><text>words</text>)"), true);
    // Neither a shape painted none nor unpainted text counts as unplaced, and no plate is written.
    // The manifest still records that marks were requested.
    ASSERT_EQ(entries.size(), 1u);
    const nlohmann::json expected = {
        {"color_count", 0}, {"colors", nlohmann::json::array()}, {"registration_marks", true},
        {"unplaced_shapes", 0}, {"files", nlohmann::json::array()}};
    EXPECT_EQ(manifestOf(entries), expected);
}

// Every colour form the renderer paints reaches its plate; what is no solid colour is counted.
TEST(ColorSeparationsTest, EveryCSSColourFormReachesItsPlateAndTheRestIsCounted) {
    const auto entries = separate(svgOf(
        R"X(<rect id="a" fill="hsl(120,100%,50%)"/><rect id="b" fill="#0f08"/><rect id="c" fill="rgb(0 255 0)"/>)X"
        R"X(<rect id="d" style="fill:RGB(0%,100%,0%)"/><rect id="e" fill="#00ff00"/><rect id="f" fill="url(#g)"/>)X"
        R"X(<rect id="h" fill="none" stroke="hsla(0, 100%, 50%, 0.5)"/><rect id="i" fill="none"/>)X"));
    const nlohmann::json manifest = manifestOf(entries);
    // Alpha is dropped. #0f08 joins the opaque green plate, and h's half-transparent hsla stroke
    // gives the red plate. Green is listed first because a is met first.
    EXPECT_EQ(manifest["colors"], (nlohmann::json{"#00ff00", "#ff0000"}));
    // a to e are five spellings of the same green: hsl, hex with alpha, space-separated rgb,
    // upper-case RGB with percentages, and plain hex.
    EXPECT_EQ(manifest["files"][0]["elements"], 5);
    // Only f, painted with a url() reference, counts as unplaced. i is painted none and does not
    // count, and h is placed by its stroke.
    EXPECT_EQ(manifest["unplaced_shapes"], 1);
    const PlateView green(entries.at("01_00ff00.svg"));
    for (const char* id : {"a", "b", "c", "d", "e"}) EXPECT_TRUE(green.has(id)) << id;
    EXPECT_FALSE(green.has("f"));
}

// One registration circle read back from a plate.
struct Mark {
    double cx, cy, r, strokeWidth;
};

// Collects the circles whose parent has id registration-marks, in document order. Every such
// circle is expected to carry numeric cx, cy, r and stroke-width.
std::vector<Mark> marksOf(const std::string& plate) {
    const PlateView view(plate);
    std::vector<Mark> marks;
    for (const XMLElement& element : XMLHelpers::allDescendants(view.root())) {
        if (element.localName() != "circle" || element.parent().attribute("id") != "registration-marks") continue;
        marks.push_back({std::stod(*element.attribute("cx")), std::stod(*element.attribute("cy")),
                         std::stod(*element.attribute("r")), std::stod(*element.attribute("stroke-width"))});
    }
    return marks;
}

TEST(ColorSeparationsTest, RegistrationMarksSitInTheCornersOfTheDocumentBox) {
    const auto wide = separate(svgOf(R"(<rect fill="#f00"/>)", R"(viewBox="0 0 1000 500")"), true);
    const std::string& plate = wide.at("01_ff0000.svg");
    // In the 1000 by 500 box the first mark's numbers all scale from one size of 15. The centre is
    // 12 = 0.8 × 15, the radius 6.75 = 0.45 × 15, the stroke 1.2 = 0.08 × 15, and the cross runs
    // from 2.55 to 21.45, which is 12 ∓ 0.63 × 15.
    EXPECT_NE(plate.find(R"(<circle cx="12.00" cy="12.00" r="6.75" fill="none" stroke="#000000" )"
                         R"(stroke-width="1.20"/><path d="M 2.55 12.00 L 21.45 12.00 M 12.00 2.55 L 12.00 21.45" )"
                         R"(fill="none" stroke="#000000" stroke-width="1.20"/>)"),
              std::string::npos)
        << plate;
    const auto marks = marksOf(plate);
    ASSERT_EQ(marks.size(), 4u);
    // The remaining marks mirror the first in the corners: 988 = 1000 − 12 and 488 = 500 − 12. The
    // order is top right, bottom left, bottom right.
    EXPECT_EQ(std::vector<double>({marks[1].cx, marks[1].cy, marks[2].cx, marks[2].cy, marks[3].cx, marks[3].cy}),
              std::vector<double>({988, 12, 12, 488, 988, 488}));
    // The marks group closes the document, so it comes after the artwork and is painted over it.
    EXPECT_TRUE(plate.ends_with(R"(stroke-width="1.20"/></g></svg>)")) << plate;

    // Without a viewBox the marks go in the box the width and height give.
    const auto sized = separate(svgOf(R"(<rect fill="#f00"/>)", R"(width="200" height="100")"), true);
    // Each circle, radius included, must lie inside the 200 by 100 box given by width and height.
    for (const Mark& mark : marksOf(sized.at("01_ff0000.svg"))) {
        EXPECT_GE(mark.cx - mark.r, 0);
        EXPECT_LE(mark.cx + mark.r, 200);
        EXPECT_GE(mark.cy - mark.r, 0);
        EXPECT_LE(mark.cy + mark.r, 100);
    }
    // With neither, in the 1024 box: marks of 30.72 units.
    const auto bare = separate(svgOf(R"(<rect fill="#f00"/>)", ""), true);
    // Mark 3 is the bottom-right one: 1024 − 0.8 × 30.72 = 999.424. The 0.005 tolerance allows for
    // the two-decimal output.
    EXPECT_NEAR(marksOf(bare.at("01_ff0000.svg")).at(3).cx, 1024 - 0.8 * 30.72, 0.005);
}

TEST(ColorSeparationsTest, MoreColoursThanTheArchiveHoldsFailAtOnce) {
    try {
        // 70000 plates plus the manifest need 70001 entries, more than the 65535 a ZIP archive
        // counts without extensions. The export must throw LimitError.
        NativeExporters::exportColorSeparationsZIP(qv::testing::distinctFills(70000), false);
        // Reached only if the export returned normally.
        FAIL() << "no error";
    } catch (const StoredZipWriter::LimitError& error) {
        EXPECT_STREQ(error.what(),
                     "Too many colours to separate: 70000 plates and the manifest need 70001 entries, and a ZIP "
                     "archive holds at most 65535.");
    }
}

TEST(ColorSeparationsTest, MalformedTextFailsWithTheParserMessage) {
    try {
        // The rect is never closed, so XML parsing fails before any separation starts.
        NativeExporters::exportColorSeparationsZIP("<svg><rect></svg>", false);
        FAIL() << "no error";
    } catch (const SVGRepairError& error) {
        EXPECT_EQ(error.kind(), SVGRepairError::Kind::xmlParseFailed);
        // Only the prefix is fixed; the parser's own detail follows it.
        EXPECT_TRUE(std::string(error.what()).starts_with("SVG XML parse failed: ")) << error.what();
    }
}

// The plates are cut from one serialisation; they must be what filtering a fresh copy
// of the document per colour gives, to the byte.
TEST(ColorSeparationsTest, PlatesMatchCopyingTheDocumentPerColour) {
    // These documents cover cases where cutting plates from one serialisation could drift from
    // per-colour copies. They include whitespace text, markup-like text in comments, processing
    // instructions and CDATA, and a prefixed SVG namespace. Others have an attribute value holding
    // quotes and '>', entities and non-ASCII text, a root that is g or path, a hidden root, stray
    // text, and empty or whitespace-only groups.
    const std::vector<std::string> documents = {
        svgOf("\n  <rect fill=\"#f00\"/>\n  <rect fill=\"#00f\"/>\n"),
        svgOf(R"(<!-- a <rect fill="#f00"/> in a comment --><?pi x > y?><g><![CDATA[ <g> ]]></g>)"
              R"(<g id="e"/><g> <g><rect fill="#0f0"/></g> </g><rect fill="#f00"/>)"),
        R"(<svg:svg xmlns:svg="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">)"
        R"(<svg:g fill="#f00"><svg:rect/><svg:use xlink:href="#a"/></svg:g><svg:rect fill="#00f"/></svg:svg>)",
        R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:q='urn:a">b'><a href="x"><rect fill="#f00"/></a>)"
        R"(<switch><rect fill="#00f"/><rect fill="#f00"/></switch><svg><rect fill="#0f0"/></svg></svg>)",
        svgOf(R"(<text fill="#f00" title="a &amp; b&#10;c">x &lt; y &amp; ü<tspan fill="#00f">z</tspan></text>)"
              R"(<path fill="#00f"><title>t</title></path><rect fill="#f00" style="fill:#0f0;stroke:red"/>)"),
        R"(<g xmlns="http://www.w3.org/2000/svg" fill="#f00"><rect/><rect fill="#00f"/></g>)",
        R"(<path xmlns="http://www.w3.org/2000/svg" fill="#f00"><rect fill="#f00"/><g><rect fill="#00f"/></g></path>)",
        R"(<svg xmlns="http://www.w3.org/2000/svg" display="none"><rect fill="#f00"/></svg>)",
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect fill="#f00"/></svg>)",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><defs/><rect fill="#f00"/>x</svg>)",
        R"(<path xmlns="http://www.w3.org/2000/svg" fill="#f00"/>)",
        svgOf(R"(<a><rect fill="#00f"/></a><g> </g><g/><g><a> <rect fill="#f00"/></a></g><rect fill="#f00"/>)"),
    };
    for (const std::string& svg : documents) {
        // Each document is checked both without and with registration marks.
        for (bool marks : {false, true}) {
            SCOPED_TRACE(svg + (marks ? " with marks" : ""));
            const auto entries = separate(svg, marks);
            const auto expected = separations_reference::plates(svg, marks);
            const nlohmann::json manifest = manifestOf(entries);
            // ASSERT stops before indexing files past the reference's count.
            ASSERT_EQ(manifest["files"].size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                const nlohmann::json& file = manifest["files"][i];
                EXPECT_EQ(file["color"], expected[i].color);
                EXPECT_EQ(file["elements"], expected[i].shapeCount);
                // Markup is compared to the byte, so any difference in escaping or whitespace
                // fails.
                EXPECT_EQ(entries.at(file["filename"]), expected[i].markup);
            }
        }
    }
}

TEST(ColorSeparationsTest, TracedPicturePlatesMatchCopyingTheDocumentPerColour) {
    const int side = 48;
    // 48 by 48 opaque RGBA: red steps every 8 columns, green every 8 rows, and blue along
    // diagonals every 12, which gives the tracer many colours.
    std::vector<std::uint8_t> rgba(side * side * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            std::uint8_t* p = &rgba[(y * side + x) * 4];
            p[0] = static_cast<std::uint8_t>((x / 8) * 50);
            p[1] = static_cast<std::uint8_t>((y / 8) * 50);
            p[2] = static_cast<std::uint8_t>(((x + y) / 12) * 40);
            p[3] = 255;
        }
    }
    const std::string svg = FerroxVecBridge::traceFacetor(rgba, side, side, 4, 6, 16, 2);
    const auto entries = separate(svg, true);
    const auto expected = separations_reference::plates(svg, true);
    // More than five plates, so the comparison covers many colours and not a trivial case.
    ASSERT_GT(expected.size(), 5u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        char name[32];
        // Rebuilds the exporter's plate name from the reference's order and colour without '#',
        // e.g. index 0 with "#ff0000" gives "01_ff0000.svg".
        std::snprintf(name, sizeof name, "%02zu_%s.svg", i + 1, expected[i].color.c_str() + 1);
        EXPECT_EQ(entries.at(name), expected[i].markup) << name;
    }
}

}  // namespace
}  // namespace qv
