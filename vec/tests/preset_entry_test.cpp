// The preset entry points through the C interface: the request read from its options text,
// the bundle JSON beside the archive, and nothing stored unless the whole call succeeds.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "vec/include/quorvel_vec.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;

const std::string kArt =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
    "<rect x=\"10\" y=\"10\" width=\"40\" height=\"40\" fill=\"#ff8000\"/></svg>";

// Holds copies of what one call hands back, so the library's buffers can be freed before any
// assertion runs; status starts at -1 so a result that was never filled in cannot pass a check for
// 0.
struct Applied {
    int32_t status = -1;
    std::string json;
    std::string message;
    std::vector<uint8_t> zip;
};

// Starts every output pointer at null, copies the bundle text, the message and exactly length
// archive bytes, and then frees all three through the library's free functions, whichever of them
// came back.
Applied apply(const std::string& svg, const char* options) {
    char* json = nullptr;
    char* err = nullptr;
    uint8_t* zip = nullptr;
    size_t length = 0;
    Applied applied;
    applied.status = qv_vec_apply_preset(svg.c_str(), options, &json, &zip, &length, &err);
    if (json) applied.json = json;
    if (err) applied.message = err;
    if (zip) applied.zip.assign(zip, zip + length);
    qv_vec_free_string(json);
    qv_vec_free_string(err);
    qv_vec_free_bytes(zip, length);
    return applied;
}

// A member given as null counts as missing, so choke_pt, trap_pt and max_colors all take the
// preset's defaults.
TEST(PresetEntry, AppliesTheDefaultsOfMissingMembers) {
    const Applied applied = apply(kArt, "{\"preset_id\":\"screenprint_dtf\",\"max_colors\":null}");
    ASSERT_EQ(applied.status, 0) << applied.message;
    const auto bundle = nlohmann::json::parse(applied.json);
    EXPECT_EQ(bundle["metadata"]["choke_pt"], 0.5);
    EXPECT_EQ(bundle["metadata"]["trap_pt"], 0.0);
    EXPECT_EQ(bundle["metadata"]["max_colors"], 4);
    // The parsed comparison would also accept a bare 0, so the raw text is checked to make sure
    // the writer prints trap_pt with a decimal point.
    EXPECT_THAT(applied.json, HasSubstr("\"trap_pt\":0.0"));

    // Null, empty and whitespace-only options, including a no-break space, all select
    // cricut_vinyl, and the bundle opens with its id and then its name.
    for (const char* blank : {static_cast<const char*>(nullptr), "", " \n\u00a0"}) {
        const Applied defaults = apply(kArt, blank);
        ASSERT_EQ(defaults.status, 0) << defaults.message;
        EXPECT_THAT(defaults.json, StartsWith("{\"preset_id\":\"cricut_vinyl\",\"preset_name\":\"Cricut / Vinyl Cutter\","));
    }
}

TEST(PresetEntry, WritesTheBundleCompactInRecordOrderWithSortedMetadata) {
    const Applied applied = apply(kArt, "{\"preset_id\":\"lightburn_laser\"}");
    ASSERT_EQ(applied.status, 0) << applied.message;
    // ordered_json keeps members in the order they were written, so the key list tests the
    // writer's record order rather than sorting.
    const auto bundle = nlohmann::ordered_json::parse(applied.json);
    std::vector<std::string> keys;
    for (const auto& [key, value] : bundle.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"preset_id", "preset_name", "preview_svg", "audit", "warnings", "files",
                                              "color_specs", "metadata"}));
    // Inside metadata the members come out alphabetically: layers is first, each layer writes hex
    // before id, and physical_width_mm closes the object.
    EXPECT_THAT(applied.json, HasSubstr("\"metadata\":{\"layers\":[{\"hex\":\"#000000\",\"id\":\"C00\","));
    EXPECT_THAT(applied.json, HasSubstr("\"physical_width_mm\":100.0}"));
    const auto& spec = bundle["color_specs"][0];
    // A colour spec keeps record order, with hex before cmyk, unlike the sorted metadata.
    EXPECT_EQ(spec.dump().substr(0, 30), "{\"hex\":\"#000000\",\"cmyk\":[0.0,0");
    std::vector<std::string> pantone_keys;
    for (const auto& [key, value] : spec["pantone_pms"].items()) pantone_keys.push_back(key);
    EXPECT_EQ(pantone_keys, (std::vector<std::string>{"code", "name", "hex", "cmyk", "delta_e", "note"}));
    EXPECT_EQ(bundle["files"], nlohmann::ordered_json({"lightburn_laser.svg", "lightburn_laser_r12.dxf", "layer_map.json"}));
    // An empty ZIP archive is a 22-byte end record alone, so more than 22 bytes that begin with
    // the local-file-header signature means at least one entry was stored.
    ASSERT_GT(applied.zip.size(), 22u);
    EXPECT_EQ(std::string(applied.zip.begin(), applied.zip.begin() + 4), "PK\x03\x04");
}

TEST(PresetEntry, AFailureStoresNothing) {
    // These sentinel values, along with length 77, must come back untouched after a failure, which
    // shows the call writes its outputs only when it succeeds.
    char* json = reinterpret_cast<char*>(0x1);
    uint8_t* zip = reinterpret_cast<uint8_t*>(0x2);
    size_t length = 77;
    char* err = nullptr;
    // The id is trimmed and lowercased before lookup, as the message shows, but it still fails
    // because a hyphen does not match the underscore.
    EXPECT_EQ(qv_vec_apply_preset(kArt.c_str(), "{\"preset_id\":\" Cricut-Vinyl \"}", &json, &zip, &length, &err), 1);
    EXPECT_STREQ(err,
                 "Unknown preset_id 'cricut-vinyl'. Expected one of: cricut_vinyl, lightburn_laser, screenprint_dtf, "
                 "embroidery_prep, journal_patent.");
    EXPECT_EQ(json, reinterpret_cast<char*>(0x1));
    EXPECT_EQ(zip, reinterpret_cast<uint8_t*>(0x2));
    EXPECT_EQ(length, 77u);
    qv_vec_free_string(err);

    // An escaped NUL inside the id appears in the message as a space.
    EXPECT_EQ(apply(kArt, "{\"preset_id\":\"a\\u0000b\"}").message,
              "Unknown preset_id 'a b'. Expected one of: cricut_vinyl, lightburn_laser, screenprint_dtf, "
              "embroidery_prep, journal_patent.");
    EXPECT_EQ(apply("<svg", "{\"preset_id\":\"lightburn_laser\"}").message.rfind("SVG parse failed: ", 0), 0u);
    // A null length pointer is rejected with the same message used for any other null output.
    EXPECT_EQ(qv_vec_apply_preset(kArt.c_str(), nullptr, &json, &zip, nullptr, &err), 1);
    EXPECT_STREQ(err, "Output pointers must not be null");
    qv_vec_free_string(err);
}

// The registry is a compact JSON array of five preset records, each written in record order.
TEST(PresetEntry, ListsTheRegistryAsCompactRecords) {
    char* json = nullptr;
    char* err = nullptr;
    ASSERT_EQ(qv_vec_list_presets(&json, &err), 0);
    const std::string text = json;
    qv_vec_free_string(json);
    EXPECT_THAT(text, StartsWith("[{\"id\":\"cricut_vinyl\",\"name\":\"Cricut / Vinyl Cutter\",\"category\":\"Craft & "
                                 "Sign\",\"summary\":\"Outlined text, "));
    EXPECT_THAT(text, HasSubstr("\"default_width\":100.0,\"default_units\":\"mm\",\"outputs\":[\"lightburn_laser.svg\""));
    EXPECT_EQ(nlohmann::json::parse(text).size(), 5u);
    // A null output pointer fails with status 1 and sets only the message.
    EXPECT_EQ(qv_vec_list_presets(nullptr, &err), 1);
    EXPECT_STREQ(err, "Output string pointer must not be null");
    qv_vec_free_string(err);
}

}  // namespace
