/*
 * Checks the JSON rules for the inspection records: required keys, null and defaulted keys, exact
 * key names and types, and which optionals are written back. FabricationAuditDTO also has a
 * table-driven check of which fields make hasAnyWarnings() true. Every case starts from the same
 * minimal audit, so each one changes one condition.
 */
#include "app/model/inspection_records.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/record_families.h"

namespace qv::app {
namespace {

using nlohmann::json;

// Only five keys are given here; every other audit field comes from its default, which the first
// test depends on.
FabricationAuditDTO cleanAudit() {
    return json::parse(R"({"total_paths":3,"total_nodes":12,"open_paths":0,"color_count":2,"ready_for_cut":true})")
        .get<FabricationAuditDTO>();
}

TEST(FabricationAudit, MinimalObjectReadsWithDefaultsAndWritesAllKeys) {
    const auto audit = cleanAudit();
    EXPECT_EQ(audit.totalNodes, 12);
    EXPECT_TRUE(audit.openPathIds.empty());
    EXPECT_EQ(audit.liveTextCount, 0);
    EXPECT_FALSE(audit.nonzeroViewboxOrigin);
    // All 15 fields are written, including the defaulted ones the input left out, and the written
    // JSON reads back to an equal record.
    EXPECT_EQ(json(audit).size(), 15u);
    EXPECT_EQ(json(audit).get<FabricationAuditDTO>(), audit);
}

TEST(FabricationAudit, RequiredAndDefaultedKeys) {
    // Leaving out ready_for_cut fails, and a null ready_for_cut fails the same way.
    EXPECT_THROW(json::parse(R"({"total_paths":3,"total_nodes":12,"open_paths":0,"color_count":2})").get<FabricationAuditDTO>(),
                 RecordDecodingError);
    EXPECT_THROW(json::parse(R"({"total_paths":3,"total_nodes":12,"open_paths":0,"color_count":2,"ready_for_cut":null})")
                     .get<FabricationAuditDTO>(),
                 RecordDecodingError);
    // A null for a defaulted key reads as the default, here 0.
    EXPECT_EQ(json::parse(R"({"total_paths":3,"total_nodes":12,"open_paths":0,"color_count":2,"ready_for_cut":true,
                              "live_text_count":null})")
                  .get<FabricationAuditDTO>()
                  .liveTextCount,
              0);
    // A defaulted key that is present must still have the right type.
    EXPECT_THROW(json::parse(R"({"total_paths":3,"total_nodes":12,"open_paths":0,"color_count":2,"ready_for_cut":true,
                                 "issues":"none"})")
                     .get<FabricationAuditDTO>(),
                 RecordDecodingError);
}

// Every row starts from cleanAudit() and changes only what its lambda sets.
TEST(FabricationAudit, WarningsTable) {
    struct Case {
        const char* what;
        void (*change)(FabricationAuditDTO&);
        bool warns;
    };
    const Case cases[] = {
        {"clean", [](FabricationAuditDTO&) {}, false},
        {"500 nodes", [](FabricationAuditDTO& a) { a.totalNodes = 500; }, false},
        {"501 nodes", [](FabricationAuditDTO& a) { a.totalNodes = 501; }, true},
        {"not ready", [](FabricationAuditDTO& a) { a.readyForCut = false; }, true},
        {"an issue", [](FabricationAuditDTO& a) { a.issues = {"x"}; }, true},
        {"open path", [](FabricationAuditDTO& a) { a.openPaths = 1; }, true},
        {"open ids only", [](FabricationAuditDTO& a) { a.openPathIds = {"p1"}; }, false},
        {"stroke", [](FabricationAuditDTO& a) { a.unexpandedStrokes = 1; }, true},
        {"overlap", [](FabricationAuditDTO& a) { a.overlappingSameColorPairs = 1; }, true},
        {"background", [](FabricationAuditDTO& a) { a.hasBackgroundRect = true; }, true},
        {"text, images, use, view box",
         [](FabricationAuditDTO& a) {
             // Live text, embedded rasters, use elements and a non-zero view box origin are
             // counted but never warn, even together.
             a.liveTextCount = 3;
             a.embeddedRasterCount = 2;
             a.useElementCount = 1;
             a.nonzeroViewboxOrigin = true;
         },
         false},
    };
    for (const auto& c : cases) {
        auto audit = cleanAudit();
        c.change(audit);
        // The row's name is streamed into the failure message, so a failing row can be told apart.
        EXPECT_EQ(audit.hasAnyWarnings(), c.warns) << c.what;
    }
}

TEST(InspectionRecords, TextNodeDefaultsAndOptionals) {
    // A null font_candidates reads as an empty list.
    const auto node = json::parse(R"({"index":2,"content":"Hi","font_candidates":null})").get<TextNodeInfo>();
    EXPECT_EQ(node.index, 2);
    EXPECT_EQ(node.id, std::nullopt);
    EXPECT_EQ(node.fontFamily, std::nullopt);
    EXPECT_TRUE(node.fontCandidates.empty());
    EXPECT_FALSE(node.hasRetypeBackup);
    const json written = node;
    // Absent optionals such as id and font_family are left out when written, while font_candidates
    // and has_retype_backup are always written.
    EXPECT_EQ(written, json::parse(R"({"index":2,"content":"Hi","font_candidates":[],"has_retype_backup":false})"));
    // Leaving out content fails the read.
    EXPECT_THROW(json::parse(R"({"index":2})").get<TextNodeInfo>(), RecordDecodingError);
    // A fractional index is rejected, and so is a font_size of 12.
    EXPECT_THROW(json::parse(R"({"index":2.5,"content":"x"})").get<TextNodeInfo>(), RecordDecodingError);
    EXPECT_THROW(json::parse(R"({"index":2,"content":"x","font_size":12})").get<TextNodeInfo>(), RecordDecodingError);
    // An index beyond the signed 64-bit range is rejected rather than wrapped.
    EXPECT_THROW(json::parse(R"({"index":18446744073709551615,"content":"x"})").get<TextNodeInfo>(),
                 RecordDecodingError);
}

TEST(InspectionRecords, LayerWithoutSampleColourRoundTripsWithoutTheKey) {
    const auto layer = json::parse(R"({"id":"layer-1","element_count":4,"visible":true})").get<LayerInfo>();
    EXPECT_EQ(layer.sampleColor, std::nullopt);
    // An absent sample colour writes no key at all, not a null.
    EXPECT_EQ(json(layer).count("sample_color"), 0u);
}

TEST(InspectionRecords, InspectionNeedsItsExactKeys) {
    // The unknown extra key does not stop the read.
    const auto good = json::parse(R"({"width":"10","height":"20","view_box":"0 0 10 20","byte_size":99,
        "element_count":3,"layers":[],"colors":[{"hex":"#ff0000","count":2}],"texts":[],"extra":{"a":1}})");
    const auto inspection = good.get<SVGInspection>();
    EXPECT_EQ(inspection.colors.front().id(), "#ff0000");
    auto renamed = good;
    // The camel-case viewBox does not stand in for view_box.
    renamed.erase("view_box");
    renamed["viewBox"] = "0 0 10 20";
    EXPECT_THROW(renamed.get<SVGInspection>(), RecordDecodingError);
    auto notAList = good;
    notAList["layers"] = json::object();
    EXPECT_THROW(notAList.get<SVGInspection>(), RecordDecodingError);
    auto badElement = good;
    // Element types are checked inside lists too: a count given as a string fails the whole
    // inspection.
    badElement["colors"][0]["count"] = "2";
    EXPECT_THROW(badElement.get<SVGInspection>(), RecordDecodingError);
}

TEST(InspectionRecords, ColourIdentityIsHexButEqualityIsWhole) {
    // id() compares hex only, while == also compares the count.
    const ColorEntry a{"#000000", 1}, b{"#000000", 2};
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
}

TEST(InspectionRecords, EditAnswerWithoutScoresLeavesThemOut) {
    const auto answer = json::parse(R"({"svg_text":"<svg/>","rendered_png_b64":"AA==","inspection":{"width":"1",
        "height":"1","view_box":"0 0 1 1","byte_size":6,"element_count":1,"layers":[],"colors":[],"texts":[]}})")
                            .get<ApplyEditsResponse>();
    EXPECT_EQ(answer.diffPngB64, std::nullopt);
    EXPECT_EQ(answer.metrics, std::nullopt);
    const json written = answer;
    // Absent optional scores write no diff_png_b64 or metrics key.
    EXPECT_EQ(written.count("diff_png_b64") + written.count("metrics"), 0u);
}

}  // namespace
}  // namespace qv::app
