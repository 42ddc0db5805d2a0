// The fabrication entry points through the C interface: option texts, result JSON and the
// placement of carried-over text.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vec/compact_json.h"
#include "vec/ffi_frame.h"
#include "vec/include/quorvel_vec.h"

namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

// Holds one entry point's status together with whichever text it produced.
struct Result {
    int32_t status;
    std::string text;  // the output on success, the message otherwise
};

// Keeps out when the status is 0 and err otherwise, with a NULL pointer read as empty text; both
// pointers are then freed.
Result take(int32_t status, char* out, char* err) {
    Result r{status, status == 0 ? std::string(out ? out : "") : std::string(err ? err : "")};
    qv_vec_free_string(out);
    qv_vec_free_string(err);
    return r;
}

Result cut_ready(const std::string& svg, const char* options) {
    char *out = nullptr, *err = nullptr;
    const int32_t status = qv_vec_prepare_cut_ready(svg.c_str(), options, &out, &err);
    return take(status, out, err);
}

Result audit(const std::string& svg) {
    char *out = nullptr, *err = nullptr;
    const int32_t status = qv_vec_analyze_fabrication(svg.c_str(), &out, &err);
    return take(status, out, err);
}

Result editability(const std::string& svg) {
    char *out = nullptr, *err = nullptr;
    const int32_t status = qv_vec_compute_editability(svg.c_str(), &out, &err);
    return take(status, out, err);
}

// The message of a byte-result entry point, which fails after reading its options.
std::string bytes_message(int32_t (*entry)(const char*, const char*, uint8_t**, size_t*, char**), const char* options) {
    uint8_t* bytes = nullptr;
    size_t length = 0;
    char* err = nullptr;
    // The minimal document is valid, so any failure comes from reading the options.
    const int32_t status = entry("<svg xmlns=\"http://www.w3.org/2000/svg\"/>", options, &bytes, &length, &err);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(bytes, nullptr);
    const std::string message = err ? err : "";
    qv_vec_free_string(err);
    return message;
}

// An open path with a stroke, so both closing and stroke expansion leave visible marks in the
// output.
const std::string kOpenPath =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
    "<path d=\"M0 0 L10 0 L10 10\" stroke=\"#000\"/></svg>";

// With default options the open path comes back closed, ending in Z.
TEST(CutReadyOptions, AbsentAndBlankTextsAllGiveTheDefaults) {
    const Result reference = cut_ready(kOpenPath, nullptr);
    ASSERT_EQ(reference.status, 0) << reference.text;
    EXPECT_THAT(reference.text, HasSubstr("d=\"M 0 0 L 10 0 L 10 10 Z\""));
    // Every text here must give output identical to no options at all: blank or whitespace-only
    // text, an empty object, and unknown members at any depth.
    for (const char* options : {"", "{}", "   ", "\n", "\xE3\x80\x80", " \xC2\xA0{}\r\n\t", "{\"unknown\":[1,{\"a\":[]}]}"}) {
        const Result r = cut_ready(kOpenPath, options);
        EXPECT_EQ(r.status, 0) << options << r.text;
        EXPECT_EQ(r.text, reference.text) << options;
    }
}

// Turning off closing keeps the path open, and expanding strokes drops the stroke attribute.
TEST(CutReadyOptions, KnownMembersSetTheirFields) {
    const Result r = cut_ready(kOpenPath, "{\"close_open_paths\":false,\"expand_strokes\":true}");
    ASSERT_EQ(r.status, 0) << r.text;
    EXPECT_THAT(r.text, HasSubstr("d=\"M 0 0 L 10 0 L 10 10\""));
    EXPECT_THAT(r.text, testing::Not(HasSubstr("stroke=")));
}

TEST(CutReadyOptions, FaultsNameTheirPlace) {
    struct Case {
        const char* options;
        std::string message;
    };
    const Case cases[] = {
        {"{\"strip_background\":true,\n \"strip_background\":false}",
         "Invalid options JSON: duplicate field `strip_background` at line 2 column 19"},
        {"null", "Invalid options JSON: invalid type: null, expected struct FabricationOptions at line 1 column 4"},
        {"[true]", "Invalid options JSON: invalid type: sequence, expected struct FabricationOptions at line 1 column 1"},
        {"{\"close_open_paths\":1}", "Invalid options JSON: invalid type: integer `1`, expected a boolean at line 1 column 21"},
        {"{\"simplify_tolerance\":\"0.5\"}",
         "Invalid options JSON: invalid type: string \"0.5\", expected f64 at line 1 column 27"},
        {"{\"outline_text\":null}", "Invalid options JSON: invalid type: null, expected a boolean at line 1 column 20"},
    };
    for (const auto& c : cases) {
        const Result r = cut_ready(kOpenPath, c.options);
        EXPECT_EQ(r.status, 1) << c.options;
        EXPECT_EQ(r.text, c.message) << c.options;
    }
    // For malformed JSON only the prefix and the trailing position are fixed, since the parser's
    // wording differs by fault.
    for (const char* malformed : {"{} x", "{\"a\":", "{\"a\" 1}", "{'a':1}", "  \n {\"a\":1e999}"}) {
        const Result r = cut_ready(kOpenPath, malformed);
        EXPECT_EQ(r.status, 1) << malformed;
        EXPECT_THAT(r.text, StartsWith("Invalid options JSON: ")) << malformed;
        EXPECT_THAT(r.text, testing::ContainsRegex(" at line [0-9]+ column [0-9]+$")) << malformed;
    }
    EXPECT_EQ(cut_ready(kOpenPath, "  \n {\"a\":1e999}").text,
              "Invalid options JSON: number overflow parsing '1e999' at line 2 column 12");
    EXPECT_EQ(cut_ready(kOpenPath, "{} x").text,
              "Invalid options JSON: syntax error while parsing value - invalid literal; last read: '{} x'; expected end of "
              "input at line 1 column 4");
}

// The byte-result counterpart of Result.
struct BytesResult {
    int32_t status;
    std::string bytes;  // the file on success, the message otherwise
};

// Calls one of the byte-result entry points with the given SVG and options and frees what it
// returned.
BytesResult export_bytes(int32_t (*entry)(const char*, const char*, uint8_t**, size_t*, char**), const std::string& svg,
                         const char* options) {
    uint8_t* bytes = nullptr;
    size_t length = 0;
    char* err = nullptr;
    const int32_t status = entry(svg.c_str(), options, &bytes, &length, &err);
    // The bytes are copied with their length, so NUL bytes in the file survive.
    BytesResult r{status, status == 0 ? std::string(reinterpret_cast<const char*>(bytes), length) : std::string(err ? err : "")};
    // The length given back is passed again when releasing.
    qv_vec_free_bytes(bytes, length);
    qv_vec_free_string(err);
    return r;
}

// A red-filled closed path on a 96 by 48 canvas.
const std::string kRedSquare =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"96\" height=\"48\">"
    "<path d=\"M 0 0 L 48 0 L 48 48 Z\" fill=\"#ff0000\"/></svg>";

// The default DXF carries the AC1015 version marker; blank or empty options, or an explicit R2000
// with extra members, must give the same bytes.
TEST(CadExportEntries, AbsentBlankAndEmptyOptionsAllGiveTheDefaultDrawing) {
    const BytesResult reference = export_bytes(qv_vec_export_dxf, kRedSquare, nullptr);
    ASSERT_EQ(reference.status, 0) << reference.bytes;
    EXPECT_THAT(reference.bytes, HasSubstr("AC1015"));
    EXPECT_THAT(reference.bytes, HasSubstr("LWPOLYLINE"));
    for (const char* options : {"", " \r\n\t ", "{}", "{\"version\":\"R2000\",\"other\":null}"})
        EXPECT_EQ(export_bytes(qv_vec_export_dxf, kRedSquare, options).bytes, reference.bytes) << options;
    // R12 switches the marker to AC1009; a null member is accepted there.
    const BytesResult r12 = export_bytes(qv_vec_export_dxf, kRedSquare, "{\"version\":\"R12\",\"physical_width\":null}");
    EXPECT_THAT(r12.bytes, HasSubstr("AC1009"));
    EXPECT_THAT(export_bytes(qv_vec_export_dxf, "<svg", nullptr).bytes, StartsWith("SVG parse failed: "));
}

// EPS output writes the red fill as an RGB colour by default and as CMYK when cmyk is true;
// unknown members are ignored.
TEST(CadExportEntries, EpsReadsCmykAndIgnoresOtherMembers) {
    const BytesResult rgb = export_bytes(qv_vec_export_eps, kRedSquare, "{} \n ");
    ASSERT_EQ(rgb.status, 0) << rgb.bytes;
    EXPECT_THAT(rgb.bytes, StartsWith("%!PS-Adobe-3.0 EPSF-3.0\n"));
    EXPECT_THAT(rgb.bytes, HasSubstr("1.0000 0.0000 0.0000 setrgbcolor"));
    const BytesResult cmyk = export_bytes(qv_vec_export_eps, kRedSquare, "{\"cmyk\":true,\"extra\":[1,{\"b\":2}]}");
    ASSERT_EQ(cmyk.status, 0) << cmyk.bytes;
    EXPECT_THAT(cmyk.bytes, HasSubstr("0.0000 1.0000 1.0000 0.0000 setcmykcolor"));
    EXPECT_THAT(export_bytes(qv_vec_export_eps, "<svg", nullptr).bytes, StartsWith("SVG parse failed: "));
}

// Each options record is checked before any work, so a bad record fails even with a trivial
// document.
TEST(OtherOptionRecords, AreReadBeforeTheirWork) {
    EXPECT_EQ(bytes_message(qv_vec_export_dxf, "null"),
              "Invalid options JSON: invalid type: null, expected struct DXFExportOptions at line 1 column 4");
    EXPECT_THAT(bytes_message(qv_vec_export_dxf, "{\"units\":\"mm\",\"units\":\"in\"}"),
                StartsWith("Invalid options JSON: duplicate field `units` at line 1 column "));
    EXPECT_THAT(bytes_message(qv_vec_export_eps, "{\"cmyk\":1}"), StartsWith("Invalid options JSON: invalid type: integer"));

    char *json = nullptr, *err = nullptr;
    uint8_t* zip = nullptr;
    size_t zip_length = 0;
    // A negative max_colors is rejected because that field is read as an unsigned 64-bit integer;
    // neither the JSON nor the zip output is written.
    EXPECT_EQ(qv_vec_apply_preset("<svg/>", "{\"max_colors\":-1}", &json, &zip, &zip_length, &err), 1);
    EXPECT_EQ(std::string(err), "Invalid options JSON: invalid value: integer `-1`, expected u64 at line 1 column 16");
    EXPECT_EQ(json, nullptr);
    EXPECT_EQ(zip, nullptr);
    qv_vec_free_string(err);
}

// The audit must match to the byte: members in declaration order, no spaces, empty arrays written
// out.
TEST(FabricationResults, AreCompactJsonInFieldOrder) {
    const std::string square =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
        "<rect x=\"10\" y=\"10\" width=\"10\" height=\"10\" fill=\"red\"/></svg>";
    const Result a = audit(square);
    ASSERT_EQ(a.status, 0) << a.text;
    EXPECT_EQ(a.text,
              "{\"total_paths\":1,\"total_nodes\":4,\"open_paths\":0,\"open_path_ids\":[],\"live_text_count\":0,"
              "\"embedded_raster_count\":0,\"color_count\":1,\"colors\":[\"#ff0000\"],\"has_background_rect\":false,"
              "\"unexpanded_strokes\":0,\"use_element_count\":0,\"nonzero_viewbox_origin\":false,"
              "\"overlapping_same_color_pairs\":0,\"ready_for_cut\":true,\"issues\":[]}");
    const Result e = editability(square);
    ASSERT_EQ(e.status, 0) << e.text;
    // Only the start and end of the editability record are fixed; whole numbers of type double
    // keep their .0.
    EXPECT_THAT(e.text, StartsWith("{\"path_count\":1,\"anchor_node_count\":4,\"cubic_curve_ratio\":0.0,"
                                   "\"primitive_diversity\":1,\"semantic_layer_count\":0,"));
    EXPECT_THAT(e.text, HasSubstr(",\"editability_score\":0.67}"));
}

// Members keep insertion order, a whole double keeps its decimal point, unsigned integers stay
// bare, and NaN and infinities become null.
TEST(CompactJson, KeepsOrderAndWritesNumbersForTheWire) {
    nlohmann::ordered_json record;
    record["z"] = 100.0;
    record["a"] = std::nan("");
    record["m"] = 0.1;
    record["n"] = uint64_t{7};
    record["i"] = -INFINITY;
    EXPECT_EQ(qv::vec::write_compact_json(record, "x: "), "{\"z\":100.0,\"a\":null,\"m\":0.1,\"n\":7,\"i\":null}");
    // Text that is not valid UTF-8 cannot be serialized; the failure comes back as FfiFailure
    // carrying the given prefix.
    try {
        qv::vec::write_compact_json(nlohmann::ordered_json{{"t", "\xff"}}, "Failed to serialize FabricationAudit JSON: ");
        ADD_FAILURE();
    } catch (const qv::vec::FfiFailure& failure) {
        EXPECT_THAT(failure.message(), StartsWith("Failed to serialize FabricationAudit JSON: "));
    }
}

// Failures from parsing pass the operation's own message through unchanged.
TEST(FabricationResults, FailuresCarryTheOperationsMessage) {
    const Result doctype = audit("<!DOCTYPE svg><svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    EXPECT_EQ(doctype.status, 1);
    EXPECT_EQ(doctype.text, "SVG XML parse failed: XML with DTD detected");
    const Result html = editability("<html/>");
    EXPECT_EQ(html.status, 1);
    EXPECT_EQ(html.text, "Missing root <svg> element");
    const Result cut = cut_ready("<svg", nullptr);
    EXPECT_EQ(cut.status, 1);
    EXPECT_THAT(cut.text, StartsWith("SVG XML parse failed: "));
}

// Renders at both sizes given as 0 over a white background and returns the pixels; a failure is
// recorded but still returns what was written.
std::vector<uint8_t> render(const std::string& svg) {
    uint8_t* rgba = nullptr;
    size_t length = 0;
    uint32_t width = 0, height = 0;
    char* err = nullptr;
    EXPECT_EQ(qv_vec_render_svg_rgba(svg.c_str(), 0, 0, "#ffffff", &rgba, &length, &width, &height, &err), 0)
        << (err ? err : "");
    std::vector<uint8_t> pixels(rgba, rgba + length);
    qv_vec_free_bytes(rgba, length);
    qv_vec_free_string(err);
    return pixels;
}

// Text nested in a translate and a rotate must come out of cut_ready drawn at the same place.
TEST(CarriedText, RendersWhereTheInputDrewIt) {
    const std::string input =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"60\">"
        "<rect x=\"5\" y=\"5\" width=\"20\" height=\"20\" fill=\"#3060c0\"/>"
        "<g transform=\"translate(40 0)\"><g transform=\"rotate(10)\">"
        "<text x=\"4\" y=\"30\" font-size=\"24\" fill=\"#c03030\">Ab</text></g></g></svg>";
    const Result out = cut_ready(input, nullptr);
    ASSERT_EQ(out.status, 0) << out.text;
    const auto before = render(input), after = render(out.text);
    ASSERT_EQ(before.size(), after.size());
    // Checks that the text changes the render at all, so an equal comparison below means
    // something.
    EXPECT_NE(before, render("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"60\">"
                             "<rect x=\"5\" y=\"5\" width=\"20\" height=\"20\" fill=\"#3060c0\"/></svg>"));
    // Every byte of the two renders must match.
    size_t differing = 0;
    for (size_t i = 0; i < before.size(); ++i) differing += before[i] != after[i];
    EXPECT_EQ(differing, 0u);
}

}  // namespace
