/*
 * Checks the tool catalogue returned by buildToolDefinitions: exactly six tools in a fixed order,
 * each with only description, inputSchema and name, and each schema an object type. Every property
 * must have a type and a non-empty description and must not carry a default. Every required name
 * must be a declared property, and a few enums and descriptions are pinned word for word.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/mcp/tool_catalogue.h"

namespace qv::MCPTools {
namespace {

using nlohmann::json;
using testing::ElementsAre;

// Collects keys in the order nlohmann::json iterates an object, which is sorted by key, so the
// comparisons below are alphabetical rather than in insertion order.
std::vector<std::string> keys(const json& object) {
    std::vector<std::string> names;
    for (const auto& [key, value] : object.items()) names.push_back(key);
    return names;
}

TEST(ToolCatalogueTest, SixToolsInListingOrderWithTheirRequiredArguments) {
    const json tools = buildToolDefinitions();
    std::vector<std::string> names;
    for (const json& tool : tools) {
        names.push_back(tool["name"]);
        // ElementsAre demands exactly these three keys, so any extra top-level field fails.
        EXPECT_THAT(keys(tool), ElementsAre("description", "inputSchema", "name")) << tool["name"];
        EXPECT_EQ(tool["inputSchema"]["type"], "object");
    }
    EXPECT_THAT(names, ElementsAre("vectorize_image", "vectorize_batch", "inspect_svg", "preflight_fabrication",
                                   "export_code_component", "list_presets"));
    EXPECT_EQ(tools[0]["inputSchema"]["required"], json::array({"image_path"}));
    EXPECT_EQ(tools[1]["inputSchema"]["required"], json::array({"input_dir", "output_dir"}));
    EXPECT_EQ(tools[4]["inputSchema"]["required"], json::array({"svg_or_path", "format"}));
    // list_presets takes no arguments: its schema has empty properties and no required array at
    // all.
    EXPECT_EQ(tools[5]["inputSchema"], (json{{"type", "object"}, {"properties", json::object()}}));
}

TEST(ToolCatalogueTest, EveryPropertyHasATypeAndADescriptionAndTheRightExtras) {
    const json tools = buildToolDefinitions();
    for (const json& tool : tools) {
        for (const auto& [name, schema] : tool["inputSchema"]["properties"].items()) {
            EXPECT_TRUE(schema["type"].is_string()) << name;
            EXPECT_FALSE(schema["description"].get<std::string>().empty()) << name;
            // Defaults are stated inside descriptions instead of as schema defaults, as the
            // em_sizing text below shows.
            EXPECT_FALSE(schema.contains("default")) << name;
        }
        // Tools without a required array fall back to an empty one here, so only tools that do
        // list names are checked against their properties.
        for (const json& required : tool["inputSchema"].value("required", json::array()))
            EXPECT_TRUE(tool["inputSchema"]["properties"].contains(required)) << required;
    }
    // Both conversion tools must offer the same four mode names, in this order.
    const json modes = json::array({"auto", "accurate", "fast", "facetor"});
    EXPECT_EQ(tools[0]["inputSchema"]["properties"]["mode"]["enum"], modes);
    EXPECT_EQ(tools[1]["inputSchema"]["properties"]["mode"]["enum"], modes);
    EXPECT_EQ(tools[1]["inputSchema"]["properties"]["formats"]["items"], (json{{"type", "string"}}));
    EXPECT_EQ(tools[1]["inputSchema"]["properties"]["min_ssim"]["type"], "number");
    EXPECT_EQ(tools[4]["inputSchema"]["properties"]["format"]["enum"],
              json::array({"react_tsx", "vue_sfc", "swiftui_shape", "swiftui_view", "svg_minified"}));
    EXPECT_EQ(tools[4]["inputSchema"]["properties"]["em_sizing"]["description"],
              "Set width=\"1em\" height=\"1em\" on web SVG output (default: false).");
}

}  // namespace
}  // namespace qv::MCPTools
