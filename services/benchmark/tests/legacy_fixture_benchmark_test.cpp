/*
 * Checks the legacy fixture benchmark: its printed table and summary, its per-fixture gates, the
 * mean-throughput gate, the choice of fixtures and the reference-file reader. `runScripted` turns
 * a `FixtureScript` per fixture into a `PipelineRun` that answers tracer, fast and accurate
 * requests. It records the order of requests and returns both the printed text and the failure
 * list from `runFixtures`. Gate cases change one scripted value at or past a threshold and compare
 * the status column of the single row.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "services/benchmark/legacy_fixture_benchmark.h"
#include "services/benchmark/tests/benchmark_test_support.h"
#include "tests/support/text_lines.h"

namespace qv {
namespace {

namespace bench = LegacyFixtureBenchmark;
using benchmark_test::ScratchFolder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The `<g id="layer_1">` group is counted as one layer; `kSquareSVG`, which has no such group,
// fails with no_layers.
const std::string kLayeredSVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><g id="layer_1">)"
    R"(<rect width="8" height="8" fill="#102030"/></g></svg>)";

// What the stand-in pipeline answers for one fixture.
struct FixtureScript {
    // The defaults give a passing row. Accurate SSIM 0.95 against a reference of 0.94 is a delta
    // of 0.01, and composite 0.93 against 0.92 gives "Comp Δ 0.0100". 2 candidates x 100 tokens
    // over 0.5 s is 400 tok/s. The peak is the larger of 1.5 and 2.25.
    double facetorSeconds = 0.1234;
    NativeAccuracyMetrics fast{0.9, 0.8, 0.85, 0, 0};
    NativeAccuracyMetrics accurate{0.95, 0.9, 0.93, 0, 0};
    std::string accurateSVG = kLayeredSVG;
    double fastPeakGB = 1.5, accuratePeakGB = 2.25;
    int64_t tokensPerCandidate = 100;  // two candidates
    double decodeWallSeconds = 0.5;
};

// Runs the benchmark over the scripted fixtures (in the given order) and keeps what it printed.
struct BenchmarkRun {
    std::vector<std::string> failures;
    std::string printed;
    std::vector<std::string> requests;  // "<fixture> <mode>", in the order they were run
};

BenchmarkRun runScripted(const std::vector<std::pair<std::string, FixtureScript>>& fixtures,
                         const bench::ReferenceTable& references = {}, const bench::GateLimits& limits = {}) {
    // The map serves lookups by file name, while `names` keeps the order the caller gave.
    std::map<std::string, FixtureScript> scripts(fixtures.begin(), fixtures.end());
    std::vector<std::string> names;
    for (const auto& [name, script] : fixtures) names.push_back(name);
    BenchmarkRun outcome;
    // Every request must ask for colour snapping and 12000 tokens. The answer depends only on the
    // mode, and only accurate results carry candidates, decode time and the SVG that is gated.
    const bench::PipelineRun run = [&](const NativeTraceRequest& request) {
        const std::string name = request.imageURL()->filename().string();
        outcome.requests.push_back(name + " " + std::string(rawValue(request.mode())));
        EXPECT_TRUE(request.colorSnap());
        EXPECT_EQ(request.maxTokens(), 12000);
        const FixtureScript& script = scripts.at(name);
        NativePipelineResult result;
        result.mode = request.mode();
        switch (request.mode()) {
            case NativeTraceMode::facetor:
                result.totalSeconds = script.facetorSeconds;
                result.winner.svgText = kLayeredSVG;
                break;
            case NativeTraceMode::fast:
                result.winner.metrics = script.fast;
                result.peakMemoryGB = script.fastPeakGB;
                break;
            // Any mode other than tracer and fast, including accurate, gets the scripted accurate
            // answer.
            default:
                result.winner.metrics = script.accurate;
                result.winner.svgText = script.accurateSVG;
                result.peakMemoryGB = script.accuratePeakGB;
                result.decodeWallSeconds = script.decodeWallSeconds;
                for (int i = 0; i < 2; ++i) {
                    NativeCandidateEvaluation candidate;
                    candidate.rawCandidate.tokenCount = script.tokensPerCandidate;
                    result.candidates.push_back(candidate);
                }
        }
        return result;
    };
    std::ostringstream out;
    outcome.failures = bench::runFixtures("/fixtures", names, references, limits, run, out);
    outcome.printed = out.str();
    return outcome;
}

// The status column of the first row.
std::string firstStatus(const BenchmarkRun& run) {
    // Row 2 is the first fixture, after the header and the rule; the status follows the last " |
    // ".
    const std::string row = linesOf(run.printed).at(2);
    return row.substr(row.rfind(" | ") + 3);
}

// 138 dashes, the width of the printed header.
const std::string kRule(138, '-');

// Each fixture is requested as tracer, then fast, then accurate. Names are cut to 23 characters
// ("a_very_long_fixture_nam"), and a fixture without a reference shows "-" in the reference and
// delta columns.
TEST(LegacyFixtureBenchmark, PrintsTheTableRowByRowAndTheSummary) {
    const bench::ReferenceTable references{{"badge.png", bench::ReferenceAccuracy{0.94, 0.88, 0.92}}};
    const BenchmarkRun run =
        runScripted({{"badge.png", {}}, {"a_very_long_fixture_name_indeed.png", {}}}, references);
    EXPECT_TRUE(run.failures.empty());
    EXPECT_THAT(run.requests, ElementsAre("badge.png facetor", "badge.png fast", "badge.png accurate",
                                          "a_very_long_fixture_name_indeed.png facetor",
                                          "a_very_long_fixture_name_indeed.png fast",
                                          "a_very_long_fixture_name_indeed.png accurate"));
    EXPECT_THAT(
        linesOf(run.printed),
        ElementsAre("Fixture                 | Facetor(s) | Fast SSIM/IoU   | Acc SSIM / Ref   | Acc Edge / "
                    "Ref   | Comp Δ  | Agg tok/s | Peak GB | Layers | Status",
                    kRule,
                    "badge.png               |     0.1234 | 0.9000 / 0.8000 | 0.95000 / 0.9400 | 0.90000 / "
                    "0.8800 | 0.0100 |     400.0 |   2.250 |      1 | PASS",
                    "a_very_long_fixture_nam |     0.1234 | 0.9000 / 0.8000 | 0.95000 /    -    | 0.90000 / "
                    "   -    |    -    |     400.0 |   2.250 |      1 | PASS",
                    kRule, "Summary: mean_agg_tps=400.0 tok/s · max_peak_memory=2.250 GB · failures=0"));
}

// Traced thresholds: tracer time fails at 0.5 s itself. SSIM and composite deltas are absolute, so
// 0.0 against 0.015 passes but 0.956 - 0.94 = 0.016 fails, as does 0.96 - 0.92 = 0.04. Edge IoU
// fails below 0.85, but only when a reference exists. The peak limit, the first `GateLimits`
// value, applies only when set. In the combined case 0.5 is 0.44 and 0.42 off the reference, and
// the peak is 9.
TEST(LegacyFixtureBenchmark, GatesFailAtTheirLimitsInTheirOrder) {
    const bench::ReferenceAccuracy reference{0.94, 0.88, 0.92};
    struct Case {
        const char* name;
        std::function<void(FixtureScript&)> change;
        std::optional<bench::ReferenceAccuracy> reference;
        bench::GateLimits limits;
        const char* status;
    };
    const std::vector<Case> cases{
        {"facetor at the limit",
         [](auto& s) { s.facetorSeconds = 0.5; },
         reference,
         {},
         "FAIL(facetor=0.500s>=0.5s)"},
        {"facetor under it", [](auto& s) { s.facetorSeconds = 0.4999; }, reference, {}, "PASS"},
        {"similarity exactly 0.015 off",
         [](auto& s) { s.accurate.ssim = 0.0; },
         bench::ReferenceAccuracy{0.015, 0.88, 0.93},
         {},
         "PASS"},
        {"similarity further off",
         [](auto& s) { s.accurate.ssim = 0.956; },
         reference,
         {},
         "FAIL(ssim_delta=0.01600>0.015)"},
        {"composite off",
         [](auto& s) { s.accurate.composite = 0.96; },
         reference,
         {},
         "FAIL(comp_delta=0.04000>0.030)"},
        {"edges exactly 0.85", [](auto& s) { s.accurate.edgeIoU = 0.85; }, reference, {}, "PASS"},
        {"edges below",
         [](auto& s) { s.accurate.edgeIoU = 0.84; },
         reference,
         {},
         "FAIL(edge=0.84000<0.850)"},
        {"no accurate reference: no reference gate",
         [](auto& s) {
             s.accurate.edgeIoU = 0.1;
             s.accurate.ssim = 0.2;
         },
         std::nullopt,
         {},
         "PASS"},
        {"a winner that is not XML",
         [](auto& s) { s.accurateSVG = "<svg><g id='a'>"; },
         reference,
         {},
         "FAIL(invalid_xml,no_layers)"},
        {"a winner that is not SVG",
         [](auto& s) { s.accurateSVG = "plain text"; },
         reference,
         {},
         "FAIL(invalid_xml,no_layers)"},
        {"a winner without layers",
         [](auto& s) { s.accurateSVG = benchmark_test::kSquareSVG; },
         reference,
         {},
         "FAIL(no_layers)"},
        {"peak over a backend's limit",
         [](auto& s) { s.fastPeakGB = 6.0; },
         reference,
         {5.2, std::nullopt},
         "FAIL(peak=6.00GB>5.2)"},
        {"the same peak on a backend without one",
         [](auto& s) { s.fastPeakGB = 6.0; },
         reference,
         {},
         "PASS"},
        {"every issue in order",
         [](auto& s) {
             s.facetorSeconds = 0.6;
             s.accurateSVG = "";
             s.accuratePeakGB = 9;
             s.accurate.ssim = 0.5;
             s.accurate.composite = 0.5;
             s.accurate.edgeIoU = 0.5;
         },
         reference,
         {5.2, std::nullopt},
         "FAIL(facetor=0.600s>=0.5s,invalid_xml,no_layers,peak=9.00GB>5.2,ssim_delta=0.44000>0.015,comp_"
         "delta=0.42000>0.030,edge=0.50000<0.850)"},
    };
    // Each case runs one fixture "a.png"; a failing status becomes the single failure "a.png:
    // <status>" and a summary count of 1.
    for (const Case& c : cases) {
        FixtureScript script;
        c.change(script);
        const bench::ReferenceTable references{{"a.png", c.reference}};
        const BenchmarkRun run = runScripted({{"a.png", script}}, references, c.limits);
        EXPECT_EQ(firstStatus(run), c.status) << c.name;
        if (std::string(c.status) == "PASS")
            EXPECT_TRUE(run.failures.empty()) << c.name;
        else
            EXPECT_THAT(run.failures, ElementsAre(std::string("a.png: ") + c.status)) << c.name;
        EXPECT_THAT(run.printed,
                    HasSubstr(std::string("failures=") + (std::string(c.status) == "PASS" ? "0" : "1")))
            << c.name;
    }
}

// 2 x 899 tokens over 10 s is 179.8 tok/s and 2 x 900 gives 180.0, so the mean is 179.9, under a
// limit of 180.0. That failure is appended after the summary, whose failures count covers only the
// fixture rows and stays 0. With no limit there is no such failure.
TEST(LegacyFixtureBenchmark, MeanThroughputGateAppliesOnlyWithALimitAndAfterTheCount) {
    FixtureScript slow, fast;
    slow.tokensPerCandidate = 899;  // 1798 tokens over 10 s: 179.8 tok/s
    slow.decodeWallSeconds = 10;
    fast.tokensPerCandidate = 900;  // 180.0 tok/s
    fast.decodeWallSeconds = 10;
    const std::vector<std::pair<std::string, FixtureScript>> fixtures{{"a.png", slow}, {"b.png", fast}};

    const BenchmarkRun limited = runScripted(fixtures, {}, {std::nullopt, 180.0});
    EXPECT_THAT(limited.printed,
                HasSubstr("Summary: mean_agg_tps=179.9 tok/s · max_peak_memory=2.250 GB · failures=0"));
    EXPECT_THAT(limited.failures, ElementsAre("mean_agg_tps=179.9<180.0"));
    // `gateFailureMessage` puts each failure on its own line, indented by two spaces, under one
    // heading.
    EXPECT_EQ(bench::gateFailureMessage({"a.png: FAIL(no_layers)", "mean_agg_tps=179.9<180.0"}),
              "Parity/performance gate failed:\n  a.png: FAIL(no_layers)\n  mean_agg_tps=179.9<180.0");

    EXPECT_TRUE(runScripted(fixtures).failures.empty());
    // A decode that took no time has no throughput rather than an infinite one.
    FixtureScript instant;
    instant.decodeWallSeconds = 0;
    EXPECT_THAT(runScripted({{"a.png", instant}}).printed, HasSubstr("mean_agg_tps=0.0 tok/s"));
}

// The fourth call is b.png's tracer request, so the exception propagates after the header, the
// rule and a.png's row, and no summary is printed.
TEST(LegacyFixtureBenchmark, AFailedRunEndsItAfterTheRowsAlreadyPrinted) {
    std::ostringstream out;
    int calls = 0;
    const bench::PipelineRun run = [&](const NativeTraceRequest&) -> NativePipelineResult {
        if (++calls == 4)
            throw std::runtime_error("decoder lost");
        NativePipelineResult result;
        result.winner.svgText = kLayeredSVG;
        return result;
    };
    EXPECT_THROW(bench::runFixtures("/f", {"a.png", "b.png"}, {}, {}, run, out), std::runtime_error);
    EXPECT_EQ(linesOf(out.str()).size(), 3u);
    EXPECT_THAT(out.str(), ::testing::Not(HasSubstr("Summary")));
}

// If any of the preferred names seen here exist, only those are chosen; "FLOWCHART.png" shows that
// this match is case-sensitive. Otherwise every file ending in ".png" in any case is taken, and
// "c.png.bak" is not. The result is sorted byte-wise, so "B.PNG" comes before "a.png". A missing
// folder gives nothing.
TEST(LegacyFixtureBenchmark, PreferredFixturesWinOverOtherPNGsElseAllPNGsSortByByte) {
    struct Case {
        std::vector<std::string> files;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {{"a.png", "flowchart.png"}, {"flowchart.png"}},
        {{"wide_logo_alpha.png", "zz.png", "sample_badge.png", "FLOWCHART.png"},
         {"sample_badge.png", "wide_logo_alpha.png"}},
        {{"a.png", "B.PNG", "notes.txt", "c.png.bak"}, {"B.PNG", "a.png"}},
        {{"notes.txt"}, {}},
    };
    for (const Case& c : cases) {
        ScratchFolder scratch;
        for (const auto& file : c.files) benchmark_test::writeFile(scratch / file, "");
        EXPECT_EQ(bench::fixtureNames(scratch.path()), c.expected) << ::testing::PrintToString(c.files);
    }
    EXPECT_TRUE(bench::fixtureNames("/no/such/folder").empty());
}

// A later entry for the same fixture replaces the earlier one. An entry without "accurate" maps to
// no reference, and unknown keys are ignored. A missing "results", an entry with no fixture, an
// incomplete metrics object (even under "fast") or text that is not JSON all throw a runtime error
// naming the file. A missing file throws a system error instead.
TEST(LegacyFixtureBenchmark, ReferenceFilesNeedResultsAndTheLaterEntryWins) {
    ScratchFolder scratch;
    const auto read = [&](const std::string& text) {
        benchmark_test::writeFile(scratch / "ref.json", text);
        return bench::readReferenceTable(scratch / "ref.json");
    };
    const bench::ReferenceTable table = read(R"({"precision": "q8", "extra": 1, "results": [
        {"fixture": "a.png", "accurate": {"ssim": 0.1, "edge_iou": 0.2, "composite": 0.3}},
        {"fixture": "b.png", "fast": {"ssim": 0.1, "edge_iou": 0.2, "composite": 0.3}},
        {"fixture": "a.png", "accurate": {"ssim": 0.4, "edge_iou": 0.5, "composite": 0.6}}]})");
    ASSERT_EQ(table.size(), 2u);
    ASSERT_TRUE(table.at("a.png").has_value());
    EXPECT_DOUBLE_EQ(table.at("a.png")->ssim, 0.4);
    EXPECT_DOUBLE_EQ(table.at("a.png")->edgeIoU, 0.5);
    EXPECT_DOUBLE_EQ(table.at("a.png")->composite, 0.6);
    EXPECT_FALSE(table.at("b.png").has_value());

    for (const char* bad : {R"({"precision": "q8"})", R"({"results": [{"accurate": {}}]})",
                            R"({"results": [{"fixture": "a.png", "fast": {"ssim": 1}}]})", "not json"}) {
        try {
            read(bad);
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error& error) {
            EXPECT_THAT(error.what(), HasSubstr("The reference metrics file " +
                                                (scratch / "ref.json").string() + " could not be decoded: "))
                << bad;
        }
    }
    EXPECT_THROW(bench::readReferenceTable(scratch / "missing.json"), std::system_error);
}

}  // namespace
}  // namespace qv
