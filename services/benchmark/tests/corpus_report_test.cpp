/*
 * Checks how corpus results become aggregates, worst-of lists, Markdown, a review CSV and an HTML
 * gallery. The helpers `modeResult` and `image` fill every field with fixed values, so each test
 * varies only scores, anchors, buckets or ids. The aggregation tests trace the interpolation,
 * rounding and NaN rules of `quantile`, `summarizeStats`, `computeAggregate` and `buildReport`.
 * The renderers are checked against exact substrings. The gallery test writes real image and SVG
 * files into scratch folders, then decodes every embedded data source from the page to prove what
 * was inlined.
 */
#include "services/benchmark/corpus_report.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "benchmark_test_support.h"
#include "base/encoding/base64.h"
#include "base/regex/regex.h"

namespace qv {
namespace {

using namespace CorpusRunner;
// A NaN score stands for a metric that could not be computed; the tests expect it to be dropped
// from statistics and to sort after every real score.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Fixes edgeIoU 0.5, composite 0.6, wallSeconds 1, rssMB 100 and byteSize 1000, so only ssim,
// editability and anchors differ between records. The svgPath "svgs/x_<mode>.svg" is what the CSV
// and gallery tests expect verbatim.
CorpusModeResult modeResult(const std::string& mode, double ssim, double editability, int64_t anchors = 10) {
    CorpusModeResult result{.mode = mode,
                            .svgPath = "svgs/x_" + mode + ".svg",
                            .ssim = ssim,
                            .edgeIoU = 0.5,
                            .composite = 0.6,
                            .wallSeconds = 1,
                            .rssMB = 100,
                            .editability = {}};
    result.editability.anchorNodeCount = anchors;
    result.editability.editabilityScore = editability;
    result.editability.byteSize = 1000;
    return result;
}

// Builds a 64x64 record whose filename is "f/<id>.png". Results are keyed by their own mode name,
// so a second result with the same mode replaces the first.
CorpusImageResult image(const std::string& id, CorpusBucket bucket, std::vector<CorpusModeResult> modes) {
    CorpusImageResult record{.id = id,
                             .bucket = bucket,
                             .filename = "f/" + id + ".png",
                             .source = "procedural",
                             .width = 64,
                             .height = 64,
                             .diffHeatmapPath = std::nullopt,
                             .modeResults = {},
                             .error = std::nullopt};
    for (CorpusModeResult& mode : modes) record.modeResults[mode.mode] = std::move(mode);
    return record;
}

// The report copies the manifest path and the precision "q8" from this config; `buildReport` is
// checked for both, even with no results.
const CorpusRunConfig kConfig("bench/corpus_manifest.json", "out", {"fast"}, false, std::nullopt,
                              std::nullopt, {}, "q8");

// `quantile` interpolates linearly at position p*(n-1) in the sorted list: for p=0.1 and n=4 that
// is 0.3, giving 1 + 0.3*(2-1) = 1.3; p=0.9 gives 2.7, so 3.7. Probabilities outside [0,1] clamp
// to the first or last value. `summarizeStats` rounds all four fields to five decimals
// (0.123456789 becomes 0.12346), and empty input gives default stats.
TEST(CorpusAggregation, QuantilesAndStatistics) {
    const std::vector<double> sorted{1, 2, 3, 4};
    EXPECT_DOUBLE_EQ(quantile(sorted, 0.5), 2.5);
    EXPECT_DOUBLE_EQ(quantile(sorted, 0.1), 1.3);
    EXPECT_DOUBLE_EQ(quantile(sorted, 0.9), 3.7);
    EXPECT_DOUBLE_EQ(quantile(sorted, -1), 1);
    EXPECT_DOUBLE_EQ(quantile(sorted, 2), 4);
    EXPECT_EQ(summarizeStats({0.123456789}), (CorpusMetricStats{0.12346, 0.12346, 0.12346, 0.12346}));
    EXPECT_EQ(summarizeStats({}), CorpusMetricStats{});
    EXPECT_EQ(summarizeStats({4, kNaN, 2}), summarizeStats({2, 4}))
        << "a score that is not a number is left out";
}

// Traced with these items: cricutReadyRate 2/3 reports as 0.6667, meanAnchorNodes (10+11+11)/3 as
// 10.67, and meanWallSeconds (1+2+2)/3 as 1.6667. peakRssMB is the largest value, 250.004, rounded
// to 250.0. With no items there is no aggregate at all, not a zero one.
TEST(CorpusAggregation, ModeAggregateRoundsItsMeans) {
    std::vector<CorpusModeResult> items{modeResult("fast", 0.9, 0.5, 10), modeResult("fast", 0.8, 0.6, 11),
                                        modeResult("fast", 0.7, 0.7, 11)};
    items[0].editability.cricutReadyPass = true;
    items[1].editability.cricutReadyPass = true;
    items[1].wallSeconds = 2;
    items[2].wallSeconds = 2;
    items[1].rssMB = 250.004;
    const auto aggregate = computeAggregate("fast", items);
    ASSERT_TRUE(aggregate);
    EXPECT_EQ(aggregate->count, 3);
    EXPECT_DOUBLE_EQ(aggregate->cricutReadyRate, 0.6667);
    EXPECT_DOUBLE_EQ(aggregate->meanAnchorNodes, 10.67);
    EXPECT_DOUBLE_EQ(aggregate->meanWallSeconds, 1.6667);
    EXPECT_DOUBLE_EQ(aggregate->peakRssMB, 250.0);
    EXPECT_FALSE(computeAggregate("fast", {}));
}

// The fallback order ranks "fast" above "facetor". When no listed mode is in the order, the test
// expects "Alpha" over "zeta", the byte-wise smaller name. A single unranked mode is returned as
// is, and an empty list gives nothing.
TEST(CorpusAggregation, PrimaryModePrefersAccurateThenFastThenTheTracer) {
    const auto& order = primaryModeFallbackOrder();
    EXPECT_EQ(pickPrimaryMode({"fast", "facetor"}, order), "fast");
    EXPECT_EQ(pickPrimaryMode({"auto", "facetor"}, order), "facetor");
    EXPECT_EQ(pickPrimaryMode({"zeta", "Alpha"}, order), "Alpha");
    EXPECT_EQ(pickPrimaryMode({"auto"}, order), "auto");
    EXPECT_FALSE(pickPrimaryMode({}, order));
}

// There are 15 scored images: img0 to img9 are charts and img10 to img14 are logos. SSIM is 0.5 +
// 0.01*i, so img0 is lowest, and img3 has none. Editability is 0.9 - 0.01*i, so img14 is worst.
// The extra error-only image counts toward totalImages (16) and the charts bucket (11), but not
// toward the "fast" count (15).
TEST(CorpusAggregation, ReportGroupsBucketsAndKeepsTenWorstInResultOrder) {
    std::vector<CorpusImageResult> results;
    for (int i = 0; i < 15; ++i) {
        const CorpusBucket bucket = i < 10 ? CorpusBucket::chartsDiagrams : CorpusBucket::cleanLogos;
        results.push_back(image("img" + std::to_string(i), bucket,
                                {modeResult("fast", i == 3 ? kNaN : 0.5 + i * 0.01, 0.9 - i * 0.01)}));
    }
    results.push_back(image("error_only", CorpusBucket::chartsDiagrams, {}));
    results.back().error = "fast: engine gave up";
    const CorpusMetricsReport report = buildReport(kConfig, {"fast", "never"}, results);
    EXPECT_EQ(report.totalImages, 16);
    EXPECT_EQ(report.manifestPath, "bench/corpus_manifest.json");
    EXPECT_EQ(report.overallAggregates.size(), 1u) << "a mode without results gets no zero record";
    EXPECT_EQ(report.overallAggregates.at("fast").count, 15);
    ASSERT_EQ(report.bucketSummaries.size(), 2u);
    // The logo bucket is expected before charts, matching their raw names "01_clean_logos" and
    // "05_charts_diagrams".
    EXPECT_EQ(report.bucketSummaries[0].bucket, CorpusBucket::cleanLogos);
    EXPECT_EQ(report.bucketSummaries[1].imageCount, 11);
    // The worst list holds only 10 of the 15 scored images, in ascending SSIM.
    ASSERT_EQ(report.worstSSIM.size(), 10u);
    EXPECT_EQ(report.worstSSIM[0].id, "img0");
    EXPECT_EQ(report.worstSSIM[2].id, "img2");
    EXPECT_EQ(report.worstSSIM[3].id, "img4") << "the image without a score sorts after every score";
    EXPECT_EQ(report.worstEditability[0].id, "img14");

    // With no modes and no results there are no buckets and no worst entries, but precision still
    // comes from the config.
    const CorpusMetricsReport empty = buildReport(kConfig, {}, {});
    EXPECT_TRUE(empty.worstSSIM.empty());
    EXPECT_TRUE(empty.bucketSummaries.empty());
    EXPECT_EQ(empty.precision, "q8");
}

// Builds a report by hand with one aggregate. "missing" is listed as evaluated but has no
// aggregate, and the one worst entry has a NaN SSIM so its rendering as "nan" can be checked.
// totalImages follows the number of results passed in.
CorpusMetricsReport reportWith(CorpusModeAggregate aggregate, std::vector<CorpusImageResult> results = {}) {
    CorpusMetricsReport report;
    report.generatedAt = "2026-03-01T09:30:00Z";
    report.precision = "q8";
    report.modesEvaluated = {aggregate.mode, "missing"};
    report.overallAggregates[aggregate.mode] = aggregate;
    report.bucketSummaries.push_back({CorpusBucket::chartsDiagrams,
                                      "Charts & Diagrams",
                                      "mlx_accurate",
                                      2,
                                      {{aggregate.mode, aggregate}}});
    report.worstSSIM = {WorstEntry{"img3", "05_charts_diagrams", aggregate.mode, kNaN, 0.5, 0.25, 7}};
    report.totalImages = static_cast<int64_t>(results.size());
    report.results = std::move(results);
    return report;
}

TEST(CorpusMarkdown, RowsFormatAsPrintfWould) {
    CorpusModeAggregate aggregate;
    aggregate.mode = "fast";
    aggregate.count = 5'000'000'000;
    aggregate.ssim = {0.91234, 0.9, 0.8, 0.95};
    aggregate.meanByteSize = 1234.5;
    aggregate.meanWallSeconds = 1.6667;
    aggregate.cricutReadyRate = 0.6667;
    aggregate.meanAnchorNodes = 10.67;
    aggregate.peakRssMB = 250.25;
    const std::string text = renderMarkdownReport(reportWith(aggregate));
    EXPECT_NE(
        text.find(
            "| `fast` | 5000000000 | 0.9123 / 0.9000 / 0.8000 | 0.0000 | 0.0000 / 0.0000 | 10.7 | 1234 | "
            "1.667 | 66.7% | 250.2 |\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("| `05_charts_diagrams` | 2 | `mlx_accurate` | `fast` | 0.9123 / 0.8000 | 0.0000 | "
                        "0.0000 | 10.7 | 66.7% |\n"),
              std::string::npos);
    EXPECT_NE(text.find("| `img3` | `05_charts_diagrams` | `fast` | nan | 0.5000 | 0.2500 | 7 |\n"),
              std::string::npos);
    EXPECT_NE(text.find("- **Modes / Comparators:** fast, missing\n"), std::string::npos);
    EXPECT_EQ(text.find("missing"), text.rfind("missing")) << "a mode without an aggregate has no rows";
    // 1235.5 rounding up to 1236, while 1234.5 rounded down, shows that ties go to the even
    // integer.
    aggregate.meanByteSize = 1235.5;
    EXPECT_NE(renderMarkdownReport(reportWith(aggregate)).find("| 1236 |"), std::string::npos);

    // An empty report still renders every heading and table header, with empty values, and ends on
    // a newline.
    const std::string empty = renderMarkdownReport(CorpusMetricsReport{});
    EXPECT_NE(empty.find("- **Modes / Comparators:** \n- **Precision:** ``\n"), std::string::npos);
    EXPECT_NE(empty.find("## Bottom 10 Worst Editability\n\n| ID | Bucket | Mode | Editability | SSIM | "
                         "Edge-IoU | Anchors |\n"
                         "|---|---|---|---:|---:|---:|---:|\n"),
              std::string::npos);
    EXPECT_EQ(empty.back(), '\n');
}

// Fields containing a comma, a quote or a carriage return are wrapped in quotes, with inner quotes
// doubled. A field starting with '=' or '\r' gets a leading apostrophe, and "\rcr" gets both
// treatments. The image that only has a facetor result gets no row. SSIM and editability print
// with four decimals, and the last three columns stay blank.
TEST(CorpusSheet, QuotesAndDisarmsTextFields) {
    CorpusModeAggregate aggregate;
    aggregate.mode = "fast";
    std::vector<CorpusImageResult> results{
        image("plain", CorpusBucket::cleanLogos, {modeResult("fast", 0.91234, 0.5)}),
        image("a,b", CorpusBucket::cleanLogos, {modeResult("fast", 0.5, 0.5)}),
        image("say \"hi\"", CorpusBucket::cleanLogos, {modeResult("fast", 0.5, 0.5)}),
        image("=1+1", CorpusBucket::cleanLogos, {modeResult("fast", 0.5, 0.5)}),
        image("\rcr", CorpusBucket::cleanLogos, {modeResult("fast", 0.5, 0.5)}),
        image("no_fast", CorpusBucket::cleanLogos, {modeResult("facetor", 0.5, 0.5)})};
    const std::string sheet = renderHumanEvalCSV(reportWith(aggregate, results));
    EXPECT_EQ(sheet,
              "image_id,bucket,quorvel_svg_path,ssim,editability_score,usable_without_manual_fix,failure_"
              "mode,notes\n"
              "plain,01_clean_logos,svgs/x_fast.svg,0.9123,0.5000,,,\n"
              "\"a,b\",01_clean_logos,svgs/x_fast.svg,0.5000,0.5000,,,\n"
              "\"say \"\"hi\"\"\",01_clean_logos,svgs/x_fast.svg,0.5000,0.5000,,,\n"
              "'=1+1,01_clean_logos,svgs/x_fast.svg,0.5000,0.5000,,,\n"
              "\"'\rcr\",01_clean_logos,svgs/x_fast.svg,0.5000,0.5000,,,\n");
    EXPECT_EQ(renderHumanEvalCSV(CorpusMetricsReport{}),
              "image_id,bucket,quorvel_svg_path,ssim,editability_score,usable_without_manual_fix,failure_"
              "mode,notes\n");
}

// Every picture source of the page, decoded.
std::vector<std::pair<std::string, std::vector<uint8_t>>> pictures(const std::string& page) {
    // Assumes each non-empty source has the form data:<type>;base64,<payload>. An empty source is
    // kept as an empty pair, so the positions still line up with the cards.
    static const Regex kSource(R"re(<img loading="lazy" alt="[^"]*" src="([^"]*)" />)re");
    std::vector<std::pair<std::string, std::vector<uint8_t>>> found;
    for (const RegexMatch& match : kSource.findAll(page)) {
        const std::string source(match.group(1));
        if (source.empty()) {
            found.emplace_back("", std::vector<uint8_t>{});
            continue;
        }
        const std::size_t comma = source.find(";base64,");
        auto bytes = Base64::decode(source.substr(comma + 8), Base64::Strictness::strict);
        EXPECT_TRUE(bytes) << source.substr(0, 40);
        // Offset 5 skips "data:" and offset 8 skips ";base64,", so the pair holds the media type,
        // for example "image/png", and the strictly decoded bytes.
        found.emplace_back(source.substr(5, comma - 5), bytes.value_or(std::vector<uint8_t>{}));
    }
    return found;
}

// Three cards: "plain" has real files for its source, its accurate and facetor SVGs and its diff;
// "photo" is a JPEG with an upper-case extension; "gone" points its image, diff and SVG outside
// both folders. Text taken from ids, mode names and bucket titles must appear HTML-escaped.
TEST(CorpusGallery, EmbedsEveryPictureAndEscapesEveryText) {
    benchmark_test::ScratchFolder corpus, out;
    benchmark_test::writePNG(corpus / "f/plain.png", 8);
    const auto jpeg = ImageCodec::encodeJPEG(benchmark_test::squareImage(8), 0.8);
    benchmark_test::writeFile(corpus / "f/photo.JPG", std::string(jpeg.begin(), jpeg.end()));
    benchmark_test::writeFile(out / "svgs/x_accurate.svg", benchmark_test::kSquareSVG);
    benchmark_test::writeFile(out / "svgs/x_facetor.svg", benchmark_test::kSquareSVG);
    benchmark_test::writePNG(out / "diffs/plain_accurate_diff4x.png", 4);

    // The third mode name is markup-like text. It has no SVG file, and it must come out escaped in
    // both the modes line and the metrics line.
    CorpusImageResult plain = image(
        "plain", CorpusBucket::cleanLogos,
        {modeResult("accurate", 0.9, 0.5), modeResult("facetor", 0.8, 0.6), modeResult("<b>\"&", 0.7, 0.4)});
    plain.diffHeatmapPath = "diffs/plain_accurate_diff4x.png";
    CorpusImageResult photo =
        image("<id>&\"", CorpusBucket::noisyShopJpegs, {modeResult("facetor", 0.5, 0.5)});
    photo.filename = "f/photo.JPG";
    CorpusImageResult escaping =
        image("gone", CorpusBucket::noisyShopJpegs, {modeResult("accurate", 0.5, 0.5)});
    // These paths lead outside the corpus and output folders, and the test expects all four of
    // this card's pictures to be left without a source.
    escaping.filename = "../../etc/passwd";
    escaping.diffHeatmapPath = "/etc/passwd";
    escaping.modeResults.at("accurate").svgPath = "../svgs/x_accurate.svg";
    CorpusMetricsReport report;
    report.generatedAt = "2026-03-01T09:30:00Z";
    report.modesEvaluated = {"accurate", "facetor", "<b>\"&"};
    report.totalImages = 3;
    report.bucketSummaries = {{CorpusBucket::cleanLogos, "Clean & <Logos>", "s", 1, {}}};
    report.results = {plain, photo, escaping};
    const std::string page = renderGalleryHTML(report, corpus.path(), out.path());

    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_EQ(page.find("<svg"), std::string::npos) << "pictures are never inline SVG";
    EXPECT_NE(
        page.find("Modes: accurate, facetor, &lt;b&gt;&quot;&amp; \u00B7 Generated 2026-03-01T09:30:00Z</p>"),
        std::string::npos);
    EXPECT_NE(page.find(">Clean &amp; &lt;Logos&gt; (1)</button>"), std::string::npos);
    EXPECT_NE(page.find("<strong>&lt;id&gt;&amp;&quot;</strong>"), std::string::npos);
    // Each mode's metrics show SSIM and editability to three decimals, the anchor count and the
    // byte size, with modes separated by " | ".
    EXPECT_NE(page.find("<div class=\"metrics\">accurate: SSIM 0.900 \u00B7 Edit 0.500 \u00B7 10 nodes "
                        "\u00B7 1000B | facetor: SSIM 0.800"),
              std::string::npos);
    EXPECT_NE(page.find("<figcaption>PRIMARY SVG</figcaption>"), std::string::npos);
    EXPECT_NE(page.find("<figcaption>ACCURATE SVG</figcaption>"), std::string::npos);
    EXPECT_EQ(page.substr(page.size() - 7), "</html>");

    // Twelve sources means four per card across three cards; an empty type marks a picture that
    // got no source.
    const auto sources = pictures(page);
    ASSERT_EQ(sources.size(), 12u) << "four pictures on each card";
    const std::vector<std::string> types{"image/png",  "image/svg+xml",
                                         "image/png",  "image/svg+xml",  // plain
                                         "image/jpeg", "",
                                         "",           "image/svg+xml",  // photo
                                         "",           "",
                                         "",           ""};  // paths outside
    for (std::size_t i = 0; i < sources.size(); ++i) {
        EXPECT_EQ(sources[i].first, types[i]) << "picture " << i;
        // Raster bytes must decode as a whole image, and SVG bytes must equal the file written
        // above byte for byte.
        if (types[i] == "image/png" || types[i] == "image/jpeg") {
            EXPECT_NO_THROW(ImageCodec::loadStraightRGBA(sources[i].second, "picture")) << i;
        } else if (types[i] == "image/svg+xml") {
            EXPECT_EQ(std::string(sources[i].second.begin(), sources[i].second.end()),
                      benchmark_test::kSquareSVG);
        }
    }
}

// An empty report still yields the header with zero images, an "All (0)" filter button, an empty
// card list and the script block.
TEST(CorpusGallery, AnEmptyReportStillGivesTheWholePage) {
    const std::string page = renderGalleryHTML(CorpusMetricsReport{}, "/nowhere", "/nowhere");
    EXPECT_NE(page.find("<p class=\"sub\">0 images \u00B7 Modes:  \u00B7 Generated </p>"), std::string::npos);
    EXPECT_NE(
        page.find("data-filter=\"all\">All (0)</button>\n  </div>\n  <main class=\"cards\">\n  </main>"),
        std::string::npos);
    EXPECT_NE(page.find("<script>"), std::string::npos);
}

}  // namespace
}  // namespace qv
