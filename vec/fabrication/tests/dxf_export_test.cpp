// DXF export, read back with ezdxf: releases, units, layers and their colours, entities,
// the R12 header and its line ends.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "external_tool.h"
#include "vec/fabrication/dxf_export.h"
#include "vec/fabrication/fabrication_document.h"

namespace qv::fabrication {
namespace {

using ::testing::HasSubstr;

// Wraps a body in a root element sized in document pixels; the default 96 by 48 becomes 25.4 by
// 12.7 mm in the exports below, so a 96-pixel width maps to 25.4 mm.
std::string svg(const std::string& body, int width = 96, int height = 48) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\">" + body + "</svg>";
}

// Only the release name and the spline flag are set; every other field keeps the DXFExportOptions
// default.
DXFExportOptions with(std::string version, bool splines = false) {
    DXFExportOptions options;
    options.version = std::move(version);
    options.use_splines = splines;
    return options;
}

// ezdxf's reading of each drawing, in order.
std::vector<nlohmann::json> read_back(const std::vector<std::string>& drawings) {
    // One python run reads every file, named drawing0.dxf, drawing1.dxf and so on in input order,
    // so element i of the probe's JSON array belongs to drawings[i].
    testing::ScratchFolder folder;
    // QV_SOURCE_DIR must expand to a string literal, since it is joined to its neighbours at
    // compile time.
    std::string command = "/usr/bin/python3 " QV_SOURCE_DIR "/vec/fabrication/tests/dxf_probe.py";
    for (std::size_t i = 0; i < drawings.size(); ++i)
        command += " " + folder.write("drawing" + std::to_string(i) + ".dxf", drawings[i]).string();
    const auto result = testing::run_tool(command);
    EXPECT_EQ(result.status, 0) << command;
    // On a failed run the result still holds one null per input, so later indexing stays in range;
    // the EXPECT above has already failed the test.
    if (result.status != 0) return std::vector<nlohmann::json>(drawings.size());
    // The probe's standard output must be a single JSON array; parse throws on anything else.
    return nlohmann::json::parse(result.out).get<std::vector<nlohmann::json>>();
}

// The single-drawing form sends a one-element list and takes its only reading.
nlohmann::json read_back(const std::string& drawing) { return read_back(std::vector{drawing}).front(); }

// The square covers the default 96 by 48 canvas exactly, so its corners are the drawing's extents.
const std::string kSquare = "<path d=\"M 0 0 L 96 0 L 96 48 L 0 48 Z\" fill=\"#ff0000\"/>";

TEST(DxfExport, DefaultDrawingIsR2000InMillimetresAndPassesTheAudit) {
    // The defaults must give release R2000 (AC1015), units code 4 (millimetres) and the metric
    // measurement flag 1.
    const auto drawing = read_back(export_dxf(svg(kSquare), dxf_options_default()));
    EXPECT_EQ(drawing["version"], "AC1015");
    EXPECT_EQ(drawing["insunits"], 4);
    EXPECT_EQ(drawing["measurement"], 1);
    // 96 px at 25.4 mm per 96 px gives 25.4 mm; the height of 48 px gives 12.7 mm.
    EXPECT_NEAR(drawing["extmax"][0].get<double>(), 25.4, 1e-9);
    EXPECT_NEAR(drawing["extmax"][1].get<double>(), 12.7, 1e-9);
    EXPECT_EQ(drawing["extmax"][2], 0.0);
    EXPECT_EQ(drawing["audit_errors"].size(), 0u) << drawing["audit_errors"];
    EXPECT_EQ(drawing["audit_fixes"], 0);
    ASSERT_EQ(drawing["entities"].size(), 1u);
    const auto& square = drawing["entities"][0];
    EXPECT_EQ(square["type"], "LWPOLYLINE");
    EXPECT_TRUE(square["closed"].get<bool>());
    ASSERT_EQ(square["points"].size(), 4u);
    // document (96, 0) is the drawing's top right corner
    EXPECT_NEAR(square["points"][1][0].get<double>(), 25.4, 1e-9);
    EXPECT_NEAR(square["points"][1][1].get<double>(), 12.7, 1e-9);
}

TEST(DxfExport, R12HeaderEndsWithItsUnitsAndEveryLineEndsInCrLf) {
    const std::string bytes = export_dxf(svg(kSquare), with("R12"));
    // Counts line feeds that have no carriage return right before them; the i == 0 test keeps
    // bytes[i - 1] from reading before the start.
    std::size_t bare_line_feeds = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) ++bare_line_feeds;
    EXPECT_EQ(bare_line_feeds, 0u);
    // The size check keeps the substr below in range.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    // The first ENDSEC group is taken to be the header's end.
    const std::size_t header_end = bytes.find("  0\r\nENDSEC");
    // Group codes are right-aligned in three characters and integer values in six; code 9 names a
    // header variable and code 70 carries its value.
    const std::string units_last = "  9\r\n$INSUNITS\r\n 70\r\n     4\r\n  9\r\n$MEASUREMENT\r\n 70\r\n     1\r\n";
    ASSERT_NE(header_end, std::string::npos);
    // The units must be the header's last two variables, $INSUNITS and then $MEASUREMENT, ending
    // right where the section closes.
    EXPECT_EQ(bytes.substr(header_end - units_last.size(), units_last.size()), units_last);

    const auto drawing = read_back(bytes);
    EXPECT_EQ(drawing["version"], "AC1009");
    EXPECT_EQ(drawing["insunits"], 4);
    EXPECT_EQ(drawing["audit_errors"].size(), 0u) << drawing["audit_errors"];
    ASSERT_EQ(drawing["entities"].size(), 1u);
    // R12 has no LWPOLYLINE, so the square comes back as a closed POLYLINE with its four corners,
    // without a repeated first vertex.
    EXPECT_EQ(drawing["entities"][0]["type"], "POLYLINE");
    EXPECT_TRUE(drawing["entities"][0]["closed"].get<bool>());
    EXPECT_EQ(drawing["entities"][0]["points"].size(), 4u);
}

TEST(DxfExport, UnitsReleaseAndScaleAreReadLeniently) {
    DXFExportOptions inches;
    // A physical width of 200 inches scales the 96 by 48 document to 200 by 100, so the aspect
    // ratio is kept.
    inches.physical_width = 200;
    // Surrounding spaces and upper case are ignored: this still means inches, code 1 with the
    // imperial measurement flag 0.
    inches.units = "  INCHES ";
    DXFExportOptions zero_width;
    // A zero width falls back to the document's own size, so the extent stays at 25.4 mm.
    zero_width.physical_width = 0;
    DXFExportOptions centimetres;
    // "cm" is written with the millimetre code 4.
    centimetres.units = "cm";
    const auto drawings = read_back({export_dxf(svg(kSquare), inches), export_dxf(svg(kSquare), zero_width),
                                     export_dxf(svg(kSquare), centimetres), export_dxf(svg(kSquare), with("r12")),
                                     export_dxf(svg(kSquare), with("ac1009")), export_dxf(svg(kSquare), with("R2004"))});
    EXPECT_EQ(drawings[0]["insunits"], 1);
    EXPECT_EQ(drawings[0]["measurement"], 0);
    EXPECT_NEAR(drawings[0]["extmax"][0].get<double>(), 200, 1e-9);
    EXPECT_NEAR(drawings[0]["extmax"][1].get<double>(), 100, 1e-9);
    EXPECT_NEAR(drawings[1]["extmax"][0].get<double>(), 25.4, 1e-9);
    EXPECT_EQ(drawings[2]["insunits"], 4);
    EXPECT_EQ(drawings[3]["version"], "AC1009");
    EXPECT_EQ(drawings[4]["version"], "AC1009");
    EXPECT_EQ(drawings[5]["version"], "AC1015");
    for (const auto& d : drawings) EXPECT_EQ(d["audit_errors"].size(), 0u) << d["audit_errors"];
}

TEST(DxfExport, SubpathsBecomeClosedOrOpenPolylines) {
    // The first subpath closes with Z, the second returns to its start without Z, and the third
    // begins with a lone moveto followed by an open run of three points.
    const std::string shapes =
        "<path d=\"M 10 10 L 20 10 L 20 20 L 10 20 Z\"/>"
        "<path d=\"M 30 10 L 40 10 L 40 20 L 30 20 L 30 10\"/>"
        "<path d=\"M 1 1 M 50 10 L 60 10 L 60 20\" fill=\"none\" stroke=\"#000\"/>";
    const auto drawing = read_back(export_dxf(svg(shapes), dxf_options_default()));
    // Three entities, not four, so the lone "M 1 1" produces none.
    ASSERT_EQ(drawing["entities"].size(), 3u);
    for (int i : {0, 1}) {
        EXPECT_TRUE(drawing["entities"][i]["closed"].get<bool>()) << i;
        // The second path's repeated start point is dropped, so it also has four points.
        EXPECT_EQ(drawing["entities"][i]["points"].size(), 4u) << i;
    }
    EXPECT_FALSE(drawing["entities"][2]["closed"].get<bool>());
    EXPECT_EQ(drawing["entities"][2]["points"].size(), 3u);
}

TEST(DxfExport, CircleIsOneClosedSplineOnlyWhenSplinesAreWritten) {
    const std::string circle = svg("<circle cx=\"48\" cy=\"24\" r=\"20\"/>");
    // The same circle is written as R2000 with splines, as R12 with splines requested and as R2000
    // without splines.
    const auto drawings = read_back({export_dxf(circle, with("R2000", true)), export_dxf(circle, with("R12", true)),
                                     export_dxf(circle, with("R2000", false))});
    for (const auto& d : drawings) {
        ASSERT_EQ(d["entities"].size(), 1u);
        EXPECT_TRUE(d["entities"][0]["closed"].get<bool>());
        EXPECT_EQ(d["audit_errors"].size(), 0u) << d["audit_errors"];
    }
    const auto& spline = drawings[0]["entities"][0];
    EXPECT_EQ(spline["type"], "SPLINE");
    EXPECT_EQ(spline["degree"], 3);
    // A chain of n cubic segments has 3n + 1 control points, so n = (count − 1) / 3;
    // control_points is read here as a count.
    const auto segments = (spline["control_points"].get<std::size_t>() - 1) / 3;
    EXPECT_GE(segments, 4u);
    // Knots equal control points plus degree plus one: for n = 4 that is 13 + 3 + 1 = 17 = 3 · 4 +
    // 5.
    EXPECT_EQ(spline["knots"].size(), 3 * segments + 5);
    // R12 has no SPLINE entity, so the circle is flattened to a POLYLINE even with splines on.
    EXPECT_EQ(drawings[1]["entities"][0]["type"], "POLYLINE");

    // every flattened vertex lies on the circle within the 0.1 mm tolerance
    const auto& polyline = drawings[2]["entities"][0];
    EXPECT_EQ(polyline["type"], "LWPOLYLINE");
    // Millimetres per document pixel, used to place the circle's centre and radius in drawing
    // units.
    const double mm = 25.4 / 96;
    for (const auto& p : polyline["points"]) {
        const double radius = std::hypot(p[0].get<double>() - 48 * mm, p[1].get<double>() - 24 * mm);
        EXPECT_NEAR(radius, 20 * mm, 0.1);
    }
}

TEST(DxfExport, LayersTakeTheirFirstShapesColourAndEntitiesTheirOwn) {
    // Forty characters is more than the 31 that layer names are cut to.
    const std::string forty(40, 'a');
    const std::string body = "<g id=\"Cut Line #2\"><rect width=\"10\" height=\"10\" fill=\"#ff0000\"/>"
                             "<rect x=\"20\" width=\"10\" height=\"10\" fill=\"#0000ff\"/></g>"
                             "<g id=\"" + forty + "\"><rect y=\"20\" width=\"5\" height=\"5\" fill=\"#000000\"/></g>"
                             "<g id=\"" + forty.substr(0, 31) + "bbbbbbbbb\"><rect x=\"40\" y=\"20\" width=\"5\" "
                             "height=\"5\" fill=\"#ff7f00\"/></g>";
    // "Cut Line #2" becomes "Cut_Line_2", each run of other characters (" " and " #") turning into
    // one underscore.
    const auto drawing = read_back(export_dxf(svg(body), dxf_options_default()));
    EXPECT_EQ(drawing["audit_errors"].size(), 0u) << drawing["audit_errors"];
    const auto& layers = drawing["layers"];
    // A layer's colour comes from its first shape: red is index 1, even though the group's second
    // shape is blue.
    EXPECT_EQ(layers["Cut_Line_2"], 1);
    // The 40-character id is cut to 31 characters, and black maps to 250, not 7.
    EXPECT_EQ(layers[forty.substr(0, 31)], 250);
    // The third id also cuts to the same 31 characters, so the clash is resolved by cutting to 29
    // and appending "_2", which keeps the name at 31.
    EXPECT_EQ(layers[forty.substr(0, 29) + "_2"], 30);
    ASSERT_EQ(drawing["entities"].size(), 4u);
    const std::vector<std::pair<std::string, int>> expected{
        {"Cut_Line_2", 1}, {"Cut_Line_2", 5}, {forty.substr(0, 31), 250}, {forty.substr(0, 29) + "_2", 30}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(drawing["entities"][i]["layer"], expected[i].first) << i;
        EXPECT_EQ(drawing["entities"][i]["color"], expected[i].second) << i;
        EXPECT_TRUE(layers.contains(expected[i].first)) << i;
    }
}

TEST(DxfExport, LiveTextArrivesAsOutlinesOnItsGroupsLayer) {
    const std::string body = "<g id=\"Title\"><text x=\"5\" y=\"40\" font-family=\"DejaVu Sans\" font-size=\"30\" "
                             "fill=\"#00ff00\">H</text></g>";
    // Text in DejaVu Sans is turned into outline entities, so the font must be installed where the
    // test runs.
    const auto drawing = read_back(export_dxf(svg(body), dxf_options_default()));
    ASSERT_FALSE(drawing["entities"].empty());
    for (const auto& entity : drawing["entities"]) {
        EXPECT_EQ(entity["layer"], "Title");
        // Every outline takes the group's layer and the fill's colour, green being index 3.
        EXPECT_EQ(entity["color"], 3);
    }
}

TEST(DxfExport, EmptyDocumentIsAValidDrawingAndBadOnesFailWithTheParsersMessage) {
    // An empty document must still give an entity-free drawing that passes the audit, in both
    // R2000 and R12.
    const auto drawings = read_back({export_dxf(svg(""), dxf_options_default()), export_dxf(svg(""), with("R12"))});
    for (const auto& d : drawings) {
        EXPECT_TRUE(d["entities"].empty());
        EXPECT_EQ(d["audit_errors"].size(), 0u) << d["audit_errors"];
    }
    try {
        export_dxf("<svg", dxf_options_default());
        // Reached only if export_dxf returns instead of throwing.
        ADD_FAILURE() << "no failure";
    } catch (const FabricationError& error) {
        // Parser failures surface as FabricationError with this fixed prefix ahead of the parser's
        // own message.
        EXPECT_THAT(error.what(), ::testing::StartsWith("SVG parse failed: "));
    }
}

TEST(DxfColorIndex, NearestOfThirteenEarlierRowOnTies) {
    // Expected indices into the thirteen-colour table, chosen by nearest squared RGB distance.
    const std::vector<std::pair<RGB, int>> cases{
        {{0, 0, 0}, 250},     {{255, 0, 0}, 1},    {{255, 127, 0}, 30},   {{128, 128, 128}, 8},
        {{255, 255, 255}, 7}, {{0, 0, 250}, 5},    {{40, 140, 80}, 94},   {{10, 132, 255}, 150},
        // halfway between red (1) and yellow (2) by squared distance: the earlier row
        {{255, 128, 0}, 30},  {{255, 63, 0}, 1},
    };
    // int() makes each channel print as a number rather than as a character.
    for (const auto& [color, index] : cases)
        EXPECT_EQ(dxf_color_index(color), index) << int(color.r) << "," << int(color.g) << "," << int(color.b);
}

TEST(DxfLayerName, RunsOfOtherCharactersBecomeOneUnderscore) {
    // Space becomes one underscore, " (" one more and the trailing ")" a last one, while letters,
    // digits and "-" stay as they are.
    EXPECT_EQ(dxf_layer_name("Layer 1 (copy)"), "Layer_1_copy_");
    EXPECT_EQ(dxf_layer_name("layer-0"), "layer-0");
    // An empty name becomes layer "0".
    EXPECT_EQ(dxf_layer_name(""), "0");
    // Each run of non-ASCII bytes counts as other characters, so two two-byte runs become two
    // underscores.
    EXPECT_EQ(dxf_layer_name("\xC3\xA9t\xC3\xA9"), "_t_");
    // Names longer than 31 characters are cut to 31.
    EXPECT_EQ(dxf_layer_name(std::string(40, 'x')), std::string(31, 'x'));
}

}  // namespace
}  // namespace qv::fabrication
