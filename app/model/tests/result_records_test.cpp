/*
 * Checks the result records: a candidate's display title, technical label and id from its name,
 * and the JSON reading rules for CandidateDTO and CompleteResultDTO. candidateJson builds a
 * candidate with every key the reader needs, so each test changes one key and checks how the read
 * reacts. The last test also shows that one bad candidate makes the enclosing result fail.
 */
#include "app/model/result_records.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/record_families.h"

namespace qv::app {
namespace {

using nlohmann::json;

// Holds every key a CandidateDTO read needs; the name is added afterwards so each caller can
// choose it.
json candidateJson(const std::string& name) {
    auto candidate = json::parse(R"({"svg_text":"<svg/>","rendered_png_b64":"","diff_png_b64":"",
        "metrics":{"ssim":0.9,"edge_iou":0.5,"composite":0.8,"byte_size":6,"element_count":1},
        "tokens":0,"decode_tps":0,"colors_snapped":0,"bg_stripped":false,"stopped_reason":"complete",
        "repaired":false,"truncated":false,"inspection":{"width":"1","height":"1","view_box":"0 0 1 1",
        "byte_size":6,"element_count":1,"layers":[],"colors":[],"texts":[]}})");
    candidate["name"] = name;
    return candidate;
}

TEST(CandidateDTO, TitlesAndLabels) {
    struct Row {
        const char* name;
        const char* title;
        const char* label;
    };
    const Row rows[] = {
        {"fast_greedy", "Crisp", "Greedy (t=0)"},
        {"greedy", "Crisp", "Greedy (t=0)"},
        {"low_temp", "Precision", "Low Temp Sampling"},
        {"balanced", "Smooth", "Balanced Sampling"},
        {"loop_recovery", "Recovered", "Loop Recovery"},
        {"facetor", "Vurur Arizu", "Facetor Algorithmic"},
        {"Facetor", "Facetor", "Facetor"},
        {"my_candidate two", "My_candidate Two", "my_candidate two"},
        {"hIGH  tEMP", "High  Temp", "hIGH  tEMP"},
    };
    for (const auto& row : rows) {
        CandidateDTO candidate;
        candidate.name = row.name;
        EXPECT_EQ(candidate.displayTitle(), row.title) << row.name;
        EXPECT_EQ(candidate.technicalLabel(), row.label) << row.name;
        EXPECT_EQ(candidate.id(), row.name);
    }
}

TEST(CandidateDTO, ReadingRules) {
    const auto facetor = candidateJson("facetor").get<CandidateDTO>();
    EXPECT_EQ(facetor.tokens, 0);
    EXPECT_EQ(facetor.stoppedReason, "complete");
    EXPECT_EQ(facetor.rawSsim, std::nullopt);
    // An absent raw_ssim reads as empty and is not written back.
    EXPECT_EQ(json(facetor).count("raw_ssim"), 0u);

    auto tokens = candidateJson("greedy");
    tokens["tokens"] = 12;
    EXPECT_EQ(tokens.get<CandidateDTO>().tokens, 12);
    tokens["tokens"] = 12.5;
    // tokens must be an integer; 12.5 is rejected.
    EXPECT_THROW(tokens.get<CandidateDTO>(), RecordDecodingError);

    auto nullRaw = candidateJson("greedy");
    nullRaw["raw_ssim"] = nullptr;
    EXPECT_EQ(nullRaw.get<CandidateDTO>().rawSsim, std::nullopt);
    auto missing = candidateJson("greedy");
    missing.erase("stopped_reason");
    // stopped_reason is required, so removing it fails the read.
    EXPECT_THROW(missing.get<CandidateDTO>(), RecordDecodingError);
}

TEST(CandidateDTO, RawSsimPresenceTakesPartInEquality) {
    auto a = candidateJson("greedy").get<CandidateDTO>();
    auto b = a;
    b.rawSsim = 0.9;
    // An empty raw_ssim and a present one make the candidates unequal.
    EXPECT_NE(a, b);
}

TEST(CompleteResultDTO, RouteDecisionIsOptionalAndExtraKeysAreDropped) {
    json result = {{"job_id", "0123456789ab"}, {"mode", "auto"}, {"winner_name", "facetor"}, {"vision_s", 0},
                   {"decode_wall_s", 0}, {"total_s", 1.5}, {"peak_memory_gb", 0}, {"orig_width", 64},
                   {"orig_height", 32}, {"has_alpha", false}, {"orig_png_b64", ""}, {"diff_png_b64", ""},
                   {"has_timelapse", false}, {"used_recovery", false}, {"warnings", json::array()},
                   {"candidates", json::array({candidateJson("facetor")})}};
    // With no route_decision key the field is empty, and a null reads the same way.
    EXPECT_EQ(result.get<CompleteResultDTO>().routeDecision, std::nullopt);
    EXPECT_EQ(json(result.get<CompleteResultDTO>()).count("route_decision"), 0u);
    result["route_decision"] = nullptr;
    EXPECT_EQ(result.get<CompleteResultDTO>().routeDecision, std::nullopt);

    result["route_decision"] = {{"selected_mode", "facetor"}, {"facetor_preset", "photo_detailed"},
                                {"reason", "photo"}, {"confidence", 0.8}, {"elapsed_ms", 3},
                                {"features", {{"quantized_color_count", 40}}}};
    const auto read = result.get<CompleteResultDTO>();
    ASSERT_TRUE(read.routeDecision);
    EXPECT_EQ(read.routeDecision->facetorPreset, "photo_detailed");
    // The features key is accepted on reading but is not kept, so it is not written back.
    EXPECT_EQ(json(*read.routeDecision).count("features"), 0u);
    EXPECT_EQ(read.candidates.size(), 1u);

    result["candidates"][0].erase("inspection");
    // A candidate without inspection makes the whole result fail to read.
    EXPECT_THROW(result.get<CompleteResultDTO>(), RecordDecodingError);
}

}  // namespace
}  // namespace qv::app
