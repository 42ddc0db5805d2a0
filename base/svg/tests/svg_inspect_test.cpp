/*
 * Runs inspectSVG on small documents and checks the size, view box text, byte size, element
 * counts, layers, colour uses, text nodes and retype state it reports. It also checks the parse
 * error on malformed input and the JSON form of the result, both writing and reading it back.
 */
#include "base/svg/svg_edit.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qv {
namespace {

// Collects layer ids in report order.
std::vector<std::string> layerIds(const SVGInspectionResult& result) {
    std::vector<std::string> ids;
    for (const auto& layer : result.layers) ids.push_back(layer.id);
    return ids;
}

TEST(SVGInspection, SizeTextsAndCounts) {
    // Width and height attributes are reported verbatim, even when blank or a percentage, and the
    // view box is formatted with two decimals.
    auto explicitSize = SVGEdit::inspectSVG("<svg width=\"100%\" height=\"\" viewBox=\"0 0 24 24\"/>");
    EXPECT_EQ(explicitSize.width, "100%");
    EXPECT_EQ(explicitSize.height, "");
    EXPECT_EQ(explicitSize.viewBox, "0.00 0.00 24.00 24.00");

    std::string text = "<svg viewBox=\"0 0 99.5 100.5\"><g><rect/></g></svg>";
    // Without size attributes the size comes from the view box, where 99.5 and 100.5 both give
    // "100". elementCount includes the root.
    auto derived = SVGEdit::inspectSVG(text);
    EXPECT_EQ(derived.width, "100");
    EXPECT_EQ(derived.height, "100");
    EXPECT_EQ(derived.viewBox, "0.00 0.00 99.50 100.50");
    EXPECT_EQ(derived.byteSize, static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(derived.elementCount, 3);

    // A view box width too large to convert gives "0".
    EXPECT_EQ(SVGEdit::inspectSVG("<svg viewBox=\"0 0 1e300 10\"/>").width, "0");
    // A root of another name is inspected all the same.
    EXPECT_EQ(SVGEdit::inspectSVG("<html><g id=\"x\"/></html>").layers.size(), 1u);
}

TEST(SVGInspection, LayersAtAnyDepthOutsideDefinitions) {
    // Groups with ids count as layers at any depth, but not inside defs, clipPath or mask. A
    // repeated id is listed once.
    auto result = SVGEdit::inspectSVG(
        "<svg><g id=\"empty\"/><g id=\"one\"><path/></g><g id=\"outer\"><g id=\"inner\"><path/><path/></g></g>"
        "<g id=\"one\" display=\"none\"/><g id=\"caps\" display=\"None\" style=\"display:none\"/>"
        "<g id=\"hidden\" display=\"none\"><path fill=\"#abc\"/></g><g><g id=\"unnamed-parent\"/></g>"
        "<defs><g id=\"d\"/></defs><clipPath><g id=\"c\"/></clipPath><mask><g id=\"m\"/></mask></svg>");
    EXPECT_EQ(layerIds(result), (std::vector<std::string>{"empty", "one", "outer", "inner", "caps", "hidden",
                                                          "unnamed-parent"}));
    // elementCount counts descendants: "outer" holds "inner" and two paths, giving 3. The empty
    // group still reports 1.
    EXPECT_EQ(result.layers[0].elementCount, 1);
    EXPECT_EQ(result.layers[1].elementCount, 1);
    EXPECT_TRUE(result.layers[1].visible); // the first group with the id describes the layer
    EXPECT_EQ(result.layers[2].elementCount, 3);
    // Only an exact display="none" attribute hides a layer; "None" and a style display do not.
    // sampleColor comes from a hex fill inside the group and is absent when there is none.
    EXPECT_TRUE(result.layers[4].visible);
    EXPECT_FALSE(result.layers[5].visible);
    EXPECT_EQ(result.layers[5].sampleColor, "#aabbcc");
    EXPECT_EQ(result.layers[0].sampleColor, std::nullopt);
}

TEST(SVGInspection, ColourUsesAndOrder) {
    // Fill and stroke on one element count twice, and named and rgb() colours normalise to hex.
    // none, url() and currentColor are not counted, and neither are the rect in defs or the tspan,
    // but the gradient stop in defs is.
    auto result = SVGEdit::inspectSVG(
        "<svg><rect fill=\"#00F\"/>"
        "<g fill=\"#F00\"><path/><path/><path fill=\"none\"/><tspan fill=\"#123456\"/></g>"
        "<path fill=\"red\"/><path fill=\"rgb(255,0,0)\"/><path fill=\"url(#g)\"/><path fill=\"currentColor\"/>"
        "<path fill=\" #FFF \"/><path fill=\"#ffffff\"/><path fill=\"#000\" stroke=\"#000\"/>"
        "<use fill=\"#0000ff\"/><text stroke=\"#00ff00\">t</text>"
        "<defs><rect fill=\"#111111\"/><linearGradient><stop stop-color=\"#222\"/></linearGradient></defs>"
        "<stop stop-color=\"#00ff00\"/></svg>");
    std::vector<std::pair<std::string, std::int64_t>> colors;
    for (const auto& color : result.colors) colors.emplace_back(color.hex, color.count);
    EXPECT_EQ(colors, (std::vector<std::pair<std::string, std::int64_t>>{
                          {"#0000ff", 2}, {"#ff0000", 2}, {"#ffffff", 2}, {"#000000", 2}, {"#00ff00", 2},
                          {"#222222", 1}}));
}

TEST(SVGInspection, TextsFontsAndRetypeState) {
    // The text in the backup group and the one in defs are not listed, so four texts remain.
    auto result = SVGEdit::inspectSVG(
        "<svg font-weight=\"300\">"
        "<text id=\"t0\" x=\"1\" y=\"2\" font-family=\"Attr\" style=\"font-family: Styled; font-size:12px\">"
        "  Hello <tspan font-family=\"Inner\">world</tspan>\n</text>"
        "<text id=\"retype-text-3\" data-retype-fonts='[\"Avenir\", \"  \", \"Futura \"]'/>"
        "<text data-retype-fonts=\"Avenir, Futura,,\" data-retype-backup-id=\"b1\"></text>"
        "<text id=\"plain\"/>"
        "<g id=\"retype-orig-3\" data-retype-backup=\"TRUE\" data-retype-for=\"plain\"><path fill=\"#f00\"/><text>x</text></g>"
        "<g id=\"b1\" data-retype-backup=\"true\"/>"
        "<defs><text>never</text></defs></svg>");
    ASSERT_EQ(result.texts.size(), 4u);
    const auto& first = result.texts[0];
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(first.id, "t0");
    // Content joins the tspan text, with whitespace collapsed and trimmed. The style family wins
    // over the attribute, and the weight is inherited from the root.
    EXPECT_EQ(first.content, "Hello world");
    EXPECT_EQ(first.x, "1");
    EXPECT_EQ(first.fontFamily, "Styled");
    EXPECT_EQ(first.fontSize, "12px");
    EXPECT_EQ(first.fontWeight, "300");
    EXPECT_FALSE(first.hasRetypeBackup);
    // A JSON list drops blank entries but keeps the others untrimmed. A comma list is trimmed and
    // its empty entries dropped.
    EXPECT_EQ(result.texts[1].fontCandidates, (std::vector<std::string>{"Avenir", "Futura "}));
    // The backup is found through the matching retype id suffix here, through
    // data-retype-backup-id for the next text, and through data-retype-for for the last. "TRUE"
    // also marks a backup group.
    EXPECT_TRUE(result.texts[1].hasRetypeBackup);
    EXPECT_EQ(result.texts[2].fontCandidates, (std::vector<std::string>{"Avenir", "Futura"}));
    EXPECT_TRUE(result.texts[2].hasRetypeBackup);
    EXPECT_EQ(result.texts[2].content, "");
    EXPECT_EQ(result.texts[2].id, std::nullopt);
    EXPECT_TRUE(result.texts[3].hasRetypeBackup); // named by data-retype-for
    EXPECT_TRUE(result.colors.empty());           // the backup's paths are not inspected
    EXPECT_EQ(result.elementCount, 12);           // but they are counted
}

TEST(SVGInspection, ParseErrors) {
    try {
        // A mismatched close tag fails parsing with xmlParseFailed.
        SVGEdit::inspectSVG("<svg><g></svg>");
        FAIL();
    } catch (const SVGRepairError& error) {
        EXPECT_EQ(error.kind(), SVGRepairError::Kind::xmlParseFailed);
    }
}

TEST(SVGInspection, JsonKeysOrderAndOptionalFields) {
    auto result = SVGEdit::inspectSVG("<svg viewBox=\"0 0 2 2\"><g id=\"a\"><path fill=\"#fff\"/></g><text>hi</text></svg>");
    // Ordered JSON keeps field order, and keys are snake_case. Absent optional fields are omitted,
    // and byte_size 77 is the input's length.
    nlohmann::ordered_json json = result;
    EXPECT_EQ(json.dump(),
              "{\"width\":\"2\",\"height\":\"2\",\"view_box\":\"0.00 0.00 2.00 2.00\",\"byte_size\":77,"
              "\"element_count\":4,\"layers\":[{\"id\":\"a\",\"element_count\":1,\"visible\":true,"
              "\"sample_color\":\"#ffffff\"}],\"colors\":[{\"hex\":\"#ffffff\",\"count\":1}],"
              "\"texts\":[{\"index\":0,\"content\":\"hi\",\"font_candidates\":[],\"has_retype_backup\":false}]}");
    nlohmann::json plain = result;
    EXPECT_EQ(plain.get<SVGInspectionResult>(), result);

    // Only index and content are required; the candidate list defaults to empty and the backup
    // flag to false.
    auto text = nlohmann::json::parse(R"({"index": 2, "content": "x"})").get<SVGTextNodeInfo>();
    EXPECT_EQ(text.index, 2);
    EXPECT_TRUE(text.fontCandidates.empty());
    EXPECT_FALSE(text.hasRetypeBackup);
    EXPECT_THROW(nlohmann::json::parse(R"({"index": 2})").get<SVGTextNodeInfo>(), nlohmann::json::exception);
    plain.erase("texts");
    // The texts list is required on reading, so its absence throws.
    EXPECT_THROW(plain.get<SVGInspectionResult>(), nlohmann::json::exception);
}

} // namespace
} // namespace qv
