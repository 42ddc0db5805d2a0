// The Markdown report and the human evaluation sheet.
#include <set>

#include "services/benchmark/corpus_report.h"
#include "services/benchmark/number_text.h"

namespace qv::CorpusRunner {
namespace {

using NumberText::fixed;

std::string code(const std::string& text) {
    return "`" + text + "`";
}

// Takes a fraction, not a percentage: 0.875 is multiplied to 87.5 and printed by NumberText::fixed
// with one decimal, then "%" is added.
std::string percent(double fraction) {
    return fixed(fraction * 100, 1) + "%";
}

// The separator goes only between items, so an empty list gives "" and one item gives that item
// alone. E.g. {"a","b","c"} with ", " gives "a, b, c".
std::string joined(const std::vector<std::string>& items, const std::string& separator) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) text += (i ? separator : "") + items[i];
    return text;
}

// One Markdown table row: {"x","1"} gives "| x | 1 |". The cell count must match the header of the
// table it goes under.
std::string row(const std::vector<std::string>& cells) {
    return "| " + joined(cells, " | ") + " |";
}

// Ten cells in the overall header's order. The SSIM cell packs mean, median and p10, and the
// editability cell packs mean and median, each to four decimals.
std::string overallRow(const CorpusModeAggregate& a) {
    return row({code(a.mode), std::to_string(a.count),
                fixed(a.ssim.mean, 4) + " / " + fixed(a.ssim.median, 4) + " / " + fixed(a.ssim.p10, 4),
                fixed(a.edgeIoU.mean, 4),
                fixed(a.editabilityScore.mean, 4) + " / " + fixed(a.editabilityScore.median, 4),
                fixed(a.meanAnchorNodes, 1), fixed(a.meanByteSize, 0), fixed(a.meanWallSeconds, 3),
                percent(a.cricutReadyRate), fixed(a.peakRssMB, 1)});
}

// Nine cells matching the per-bucket header. The bucket's image count and expected strategy repeat
// on each of its mode rows, and the SSIM cell holds only mean and p10.
std::string bucketRow(const CorpusBucketSummary& s, const CorpusModeAggregate& a) {
    return row({code(std::string(CorpusBuckets::rawValue(s.bucket))), std::to_string(s.imageCount),
                code(s.expectedStrategy), code(a.mode), fixed(a.ssim.mean, 4) + " / " + fixed(a.ssim.p10, 4),
                fixed(a.edgeIoU.mean, 4), fixed(a.editabilityScore.mean, 4), fixed(a.meanAnchorNodes, 1),
                percent(a.cricutReadyRate)});
}

// The three metric columns come in the caller's order, so one builder serves both worst tables.
// The SSIM table passes ssim, edgeIoU, editability; the editability table passes editability,
// ssim, edgeIoU, matching each header.
std::string worstRow(const WorstEntry& e, double first, double second, double third) {
    return row({code(e.id), code(e.bucket), code(e.mode), fixed(first, 4), fixed(second, 4), fixed(third, 4),
                std::to_string(e.anchorNodes)});
}

// The last line also ends with a line feed.
std::string linesText(const std::vector<std::string>& lines) {
    return joined(lines, "\n") + "\n";
}

// Quoted when it holds a comma, quote, line feed or carriage return. A field a spreadsheet would
// read as a formula (leading =, +, -, @, tab or carriage return) gets a leading apostrophe, so
// opening the sheet never runs text taken from a manifest.
std::string csvField(const std::string& value) {
    std::string text = value;
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
        text.insert(text.begin(), '\'');
    // Tested after the apostrophe is added. E.g. =A1,B becomes '=A1,B and then, holding a comma,
    // is wrapped in quotes.
    if (text.find_first_of(",\"\n\r") == std::string::npos)
        return text;
    std::string quoted = "\"";
    // Each quote inside is doubled, so a"b is written as "a""b" with the outer quotes.
    for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

}  // namespace

std::string renderMarkdownReport(const CorpusMetricsReport& report) {
    std::vector<std::string> lines{
        "# Quorvel Stratified Corpus Evaluation Report",
        "",
        "- **Generated:** " + report.generatedAt,
        "- **Images Evaluated:** " + std::to_string(report.totalImages),
        "- **Modes / Comparators:** " + joined(report.modesEvaluated, ", "),
        "- **Precision:** " + code(report.precision),
        "",
        "## Overall Mode Comparison",
        "",
        "| Mode | Count | SSIM (Mean / Med / P10) | Edge-IoU (Mean) | Editability (Mean / Med) | "
        "Mean Anchors | Mean Bytes | Mean Time (s) | Cricut Pass | Peak RSS (MB) |",
        "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"};
    // Rows follow modesEvaluated order, not the map's order. A mode with no aggregate is left out
    // instead of getting an empty row.
    for (const std::string& mode : report.modesEvaluated) {
        const auto found = report.overallAggregates.find(mode);
        if (found != report.overallAggregates.end())
            lines.push_back(overallRow(found->second));
    }
    lines.insert(lines.end(),
                 {"", "## Per-Bucket Breakdown", "",
                  "| Bucket | Images | Strategy | Mode | SSIM (Mean / P10) | Edge-IoU | Editability | "
                  "Anchors | Cricut Pass |",
                  "|---|---:|---|---|---:|---:|---:|---:|---:|"});
    // Grouped by bucket in bucketSummaries order, then by mode within each bucket. A bucket with
    // no aggregate for any evaluated mode adds no row.
    for (const CorpusBucketSummary& summary : report.bucketSummaries) {
        for (const std::string& mode : report.modesEvaluated) {
            const auto found = summary.modeAggregates.find(mode);
            if (found != summary.modeAggregates.end())
                lines.push_back(bucketRow(summary, found->second));
        }
    }
    lines.insert(lines.end(), {"", "## Bottom 10 Worst SSIM", "",
                               "| ID | Bucket | Mode | SSIM | Edge-IoU | Editability | Anchors |",
                               "|---|---|---|---:|---:|---:|---:|"});
    // The list is rendered as given; its length and order come from the report, not from the
    // heading.
    for (const WorstEntry& entry : report.worstSSIM)
        lines.push_back(worstRow(entry, entry.ssim, entry.edgeIoU, entry.editabilityScore));
    lines.insert(lines.end(), {"", "## Bottom 10 Worst Editability", "",
                               "| ID | Bucket | Mode | Editability | SSIM | Edge-IoU | Anchors |",
                               "|---|---|---|---:|---:|---:|---:|"});
    for (const WorstEntry& entry : report.worstEditability)
        lines.push_back(worstRow(entry, entry.editabilityScore, entry.ssim, entry.edgeIoU));
    return linesText(lines);
}

std::string renderHumanEvalCSV(const CorpusMetricsReport& report) {
    std::vector<std::string> lines{
        "image_id,bucket,quorvel_svg_path,ssim,editability_score,usable_without_manual_fix,failure_mode,"
        "notes"};
    // Picked among the report's evaluated modes, falling back to the smallest label when none of
    // the fallback modes is present. Only an empty modesEvaluated leaves the sheet with just its
    // header.
    const auto primary = pickPrimaryMode({report.modesEvaluated.begin(), report.modesEvaluated.end()},
                                         primaryModeFallbackOrder());
    if (primary) {
        for (const CorpusImageResult& result : report.results) {
            const auto found = result.modeResults.find(*primary);
            // Images with no result in the primary mode are skipped rather than written as empty
            // rows.
            if (found == result.modeResults.end())
                continue;
            const CorpusModeResult& mode = found->second;
            // Text fields go through csvField and the scores are written with four decimals. The
            // three trailing commas leave usable_without_manual_fix, failure_mode and notes empty
            // for the reviewer to fill in.
            lines.push_back(csvField(result.id) + "," +
                            csvField(std::string(CorpusBuckets::rawValue(result.bucket))) + "," +
                            csvField(mode.svgPath) + "," + fixed(mode.ssim, 4) + "," +
                            fixed(mode.editability.editabilityScore, 4) + ",,,");
        }
    }
    return linesText(lines);
}

}  // namespace qv::CorpusRunner
