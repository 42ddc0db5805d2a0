/*
 * Runs every named fixture through the injected pipeline callback in the facetor, fast and
 * accurate modes, then turns the three results into one fixed-width table row and a list of gate
 * issues. The accurate run supplies the winner document, the accuracy metrics and the decode
 * timing for throughput, while peak memory is the larger of the fast and accurate peaks. Gates
 * come from three sources: the fixed thresholds below, the optional hardware limits in GateLimits,
 * and the fixture's accurate reference when the table holds one. runFixtures collects each failing
 * row's status as a failure text, appends a mean-throughput failure after the summary line, and
 * gateFailureMessage joins the texts into one message.
 */
#include "services/benchmark/legacy_fixture_benchmark.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numeric>

#include "services/benchmark/number_text.h"
#include "base/svg/svg_edit.h"
#include "base/svg/xml_document.h"
#include "base/svg/xml_helpers.h"
#include "base/strings/strings.h"

namespace qv::LegacyFixtureBenchmark {
namespace {

namespace fs = std::filesystem;
using NumberText::fixed;

// Every run converts with colour snapping and this token budget, the settings the reference
// metrics were recorded with.
constexpr int64_t kTokenBudget = 12000;
// The tracer must stay interactive: a fixture taking this long or longer fails.
constexpr double kFacetorLimitSeconds = 0.5;
// How far the accurate mode may drift from the reference before it counts as a regression.
constexpr double kMaxSSIMDelta = 0.015;
// The same drift bound for the composite score; both deltas are absolute differences, so a score
// that moved up fails just as one that moved down.
constexpr double kMaxCompositeDelta = 0.030;
// Edges below this agreement are visibly wrong whatever the reference says.
constexpr double kMinEdgeIoU = 0.85;

// Fixture names are cut or space-padded to this many characters so the first column lines up with
// the header.
constexpr std::size_t kNameColumn = 23;
// Length of the dashed rule printed under the header and again above the summary line.
constexpr std::size_t kRuleWidth = 138;
// Printed in each of the three reference columns of a fixture that has no accurate reference.
const std::string kNoReference = "   -   ";

const std::string kHeader =
    "Fixture                 | Facetor(s) | Fast SSIM/IoU   | Acc SSIM / Ref   | Acc Edge / Ref   | "
    "Comp Δ  | Agg tok/s | Peak GB | Layers | Status";

// Pads on the left up to width; text already as long or longer is returned whole, so a wide value
// pushes the rest of the row right instead of being cut. For example "1.2345" at width 10 gains
// four spaces.
std::string rightAligned(std::string text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Cuts the name to kNameColumn characters, then pads it with spaces to exactly that length; a
// 30-character name loses its last 7.
std::string nameColumn(const std::string& name) {
    std::string column = name.substr(0, kNameColumn);
    column.resize(kNameColumn, ' ');
    return column;
}

// A limit as it reads in the registry: the shortest text that reads back exactly (5.2).
std::string limitText(double value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // When to_chars reports an error the range ends at the buffer start, so the text is empty.
    return std::string(buffer, error == std::errc{} ? end : buffer);
}

// Puts the separator only between parts: {"a","b","c"} with "," gives "a,b,c" and an empty list
// gives "". The test is on the text built so far, so an empty first part also drops the separator
// before the next one.
std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : separator) + part;
    return out;
}

// The three results of one fixture, one per trace mode, kept together so the gates and the row
// read them side by side.
struct FixtureRuns {
    NativePipelineResult facetor, fast, accurate;
};

// Runs the modes in a fixed order, facetor, fast, then accurate, each request built from the
// fixture path, the mode and the same fixed arguments including kTokenBudget. An exception from
// run leaves this function, so runFixtures prints no row for that fixture.
FixtureRuns runEveryMode(const fs::path& fixture, const PipelineRun& run) {
    const auto request = [&](NativeTraceMode mode) {
        return NativeTraceRequest(fixture, mode, true, std::nullopt, kTokenBudget);
    };
    FixtureRuns runs;
    runs.facetor = run(request(NativeTraceMode::facetor));
    runs.fast = run(request(NativeTraceMode::fast));
    runs.accurate = run(request(NativeTraceMode::accurate));
    return runs;
}

// Tokens of every candidate over the wall-clock time they were decoded in together.
double aggregateThroughput(const NativePipelineResult& accurate) {
    // A non-positive wall time yields 0 instead of a division, and that 0 is still averaged into
    // the summary mean. Example: three candidates of 4000 tokens decoded in 2 s give 6000 tok/s.
    if (accurate.decodeWallSeconds <= 0)
        return 0;
    int64_t tokens = 0;
    for (const NativeCandidateEvaluation& candidate : accurate.candidates)
        tokens += candidate.rawCandidate.tokenCount;
    return double(tokens) / accurate.decodeWallSeconds;
}

// What the gates need from the accurate winner: whether it parses with an svg root, and how many
// layers inspectSVG finds. The defaults describe a winner that threw.
struct WinnerDocument {
    bool valid = false;
    int64_t layerCount = 0;
};

// A winner that does not parse is a gate issue of its fixture, not the end of the benchmark:
// the remaining fixtures still show how far the regression reaches.
WinnerDocument examineWinner(const std::string& svg) {
    try {
        // Layers are counted before the XML parse, so an exception from either step discards both
        // values.
        const auto layers = static_cast<int64_t>(SVGEdit::inspectSVG(svg).layers.size());
        const XMLDocument document = XMLDocument::parse(svg);
        const XMLElement root = document.root();
        // Valid only when the document has a root whose local name is svg; a well-formed document
        // with another root is invalid but keeps its layer count.
        return {root && XMLHelpers::localName(root) == "svg", layers};
    } catch (const std::exception&) {
        return {};
    }
}

// Returns one short text per failed gate, in a fixed order; an empty vector means the fixture
// passes. A winner that threw fails twice, as invalid_xml and no_layers, because examineWinner
// then reports a layer count of 0.
std::vector<std::string> gateIssues(const FixtureRuns& runs, const WinnerDocument& winner, double peak,
                                    const ReferenceAccuracy* reference, const GateLimits& limits) {
    std::vector<std::string> issues;
    // The issue text spells out the threshold as a literal, so a change to kFacetorLimitSeconds
    // also needs this text changed to match; the same holds for the three reference gates.
    if (runs.facetor.totalSeconds >= kFacetorLimitSeconds)
        issues.push_back("facetor=" + fixed(runs.facetor.totalSeconds, 3) + "s>=0.5s");
    if (!winner.valid)
        issues.push_back("invalid_xml");
    if (winner.layerCount == 0)
        issues.push_back("no_layers");
    // Applies only when a limit is given, and a peak equal to the limit passes. Example: a peak of
    // 9.5 with a limit of 8 gives "peak=9.50GB>8".
    if (limits.maxPeakMemoryGB && peak > *limits.maxPeakMemoryGB)
        issues.push_back("peak=" + fixed(peak, 2) + "GB>" + limitText(*limits.maxPeakMemoryGB));
    if (reference) {
        const NativeAccuracyMetrics& accurate = runs.accurate.winner.metrics;
        // Example: accurate SSIM 0.9512 against a reference of 0.9700 is a delta of 0.0188, above
        // 0.015, giving "ssim_delta=0.01880>0.015".
        const double ssimDelta = std::abs(accurate.ssim - reference->ssim);
        const double compositeDelta = std::abs(accurate.composite - reference->composite);
        if (ssimDelta > kMaxSSIMDelta)
            issues.push_back("ssim_delta=" + fixed(ssimDelta, 5) + ">0.015");
        if (compositeDelta > kMaxCompositeDelta)
            issues.push_back("comp_delta=" + fixed(compositeDelta, 5) + ">0.030");
        // The edge gate compares with the fixed floor, not with the reference's edge value, yet it
        // still runs only when a reference exists.
        if (accurate.edgeIoU < kMinEdgeIoU)
            issues.push_back("edge=" + fixed(accurate.edgeIoU, 5) + "<0.850");
    }
    return issues;
}

// Text for the three reference columns; the defaults are the placeholder used when a fixture has
// no reference.
struct ReferenceColumns {
    std::string ssim = kNoReference, edge = kNoReference, compositeDelta = kNoReference;
};

ReferenceColumns referenceColumns(const ReferenceAccuracy* reference, const NativeAccuracyMetrics& accurate) {
    if (!reference)
        return {};
    // Reference SSIM and edge are shown for comparison, while the third column is the absolute
    // composite drift that the gate checks, all to four decimals.
    return {fixed(reference->ssim, 4), fixed(reference->edgeIoU, 4),
            fixed(std::abs(accurate.composite - reference->composite), 4)};
}

// Builds the row in header column order; fast metrics print to four decimals and accurate ones to
// five so small drifts show. Only the name, facetor time, throughput, peak and layer columns are
// padded, so the other columns keep the header's alignment only while their values keep their
// usual widths.
std::string tableRow(const std::string& name, const FixtureRuns& runs, const ReferenceColumns& reference,
                     double throughput, double peak, int64_t layers, const std::string& status) {
    const NativeAccuracyMetrics& fast = runs.fast.winner.metrics;
    const NativeAccuracyMetrics& accurate = runs.accurate.winner.metrics;
    return nameColumn(name) + " | " + rightAligned(fixed(runs.facetor.totalSeconds, 4), 10) + " | " +
           fixed(fast.ssim, 4) + " / " + fixed(fast.edgeIoU, 4) + " | " + fixed(accurate.ssim, 5) + " / " +
           reference.ssim + " | " + fixed(accurate.edgeIoU, 5) + " / " + reference.edge + " | " +
           reference.compositeDelta + " | " + rightAligned(fixed(throughput, 1), 9) + " | " +
           rightAligned(fixed(peak, 3), 7) + " | " + rightAligned(std::to_string(layers), 6) + " | " + status;
}

}  // namespace

// A function-local static built on the first call and shared by every later caller; its order is
// the order the fixtures run in.
const std::vector<std::string>& preferredFixtureNames() {
    static const std::vector<std::string> names{"sample_badge.png", "flowchart.png", "line_chart.png",
                                                "frog_mug.png", "wide_logo_alpha.png"};
    return names;
}

std::vector<std::string> fixtureNames(const fs::path& folder) {
    std::vector<std::string> entries;
    std::error_code error;
    // A listing error stops the loop and keeps the names read so far, so a folder that cannot be
    // opened gives an empty list. Entries of every kind, directories included, are collected by
    // file name.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path().filename().string());

    std::vector<std::string> names;
    // Any preferred name present decides the list, kept in preferred order; every other file in
    // the folder is then ignored.
    for (const std::string& preferred : preferredFixtureNames()) {
        if (std::find(entries.begin(), entries.end(), preferred) != entries.end())
            names.push_back(preferred);
    }
    if (!names.empty())
        return names;
    for (const std::string& entry : entries) {
        const std::string lower = strings::toLower(entry);
        // The suffix test runs on the lower-cased copy, so logo.PNG qualifies, but the name kept
        // is the original spelling.
        if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".png") == 0)
            names.push_back(entry);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> runFixtures(const fs::path& folder, const std::vector<std::string>& names,
                                     const ReferenceTable& references, const GateLimits& limits,
                                     const PipelineRun& run, std::ostream& out) {
    const std::string rule(kRuleWidth, '-');
    // std::endl flushes, so the header is visible before the first fixture's runs begin.
    out << kHeader << "\n" << rule << std::endl;

    std::vector<double> throughputs;
    double largestPeak = 0;
    std::vector<std::string> failures;
    int failingFixtures = 0;
    for (const std::string& name : names) {
        const FixtureRuns runs = runEveryMode(folder / name, run);
        const double throughput = aggregateThroughput(runs.accurate);
        throughputs.push_back(throughput);
        // The facetor run's memory is not part of the peak. Example: fast 3.1 GB and accurate 4.7
        // GB give a peak of 4.7.
        const double peak = std::max(runs.fast.peakMemoryGB, runs.accurate.peakMemoryGB);
        largestPeak = std::max(largestPeak, peak);
        // Only the accurate winner is examined; the fast winner's document is not checked.
        const WinnerDocument winner = examineWinner(runs.accurate.winner.svgText);

        // Only an entry with accurate values has reference columns and reference gates.
        const auto found = references.find(name);
        // The pointer refers into references, which outlives this iteration; an entry whose
        // optional is empty gives nullptr just as a missing entry does.
        const ReferenceAccuracy* reference =
            found != references.end() && found->second ? &*found->second : nullptr;
        const std::vector<std::string> issues = gateIssues(runs, winner, peak, reference, limits);
        // Example status: FAIL(invalid_xml,no_layers).
        const std::string status = issues.empty() ? "PASS" : "FAIL(" + joined(issues, ",") + ")";
        if (!issues.empty()) {
            // Each failing fixture contributes exactly one failure text: its name followed by the
            // full status.
            failures.push_back(name + ": " + status);
            ++failingFixtures;
        }
        out << tableRow(name, runs, referenceColumns(reference, runs.accurate.winner.metrics), throughput,
                        peak, winner.layerCount, status)
            << std::endl;
    }

    // With no fixtures the mean is 0 instead of a division by zero; every fixture weighs the same
    // whatever its candidate count.
    const double meanThroughput =
        throughputs.empty()
            ? 0
            : std::accumulate(throughputs.begin(), throughputs.end(), 0.0) / double(throughputs.size());
    // Example: two fixtures at 5000 and 7000 tok/s print mean_agg_tps=6000.0.
    out << rule << "\n"
        << "Summary: mean_agg_tps=" << fixed(meanThroughput, 1)
        << " tok/s · max_peak_memory=" << fixed(largestPeak, 3) << " GB · failures=" << failingFixtures
        << std::endl;
    // Added after the summary line, so its count stays the count of failing fixtures.
    if (limits.minMeanTokensPerSecond && meanThroughput < *limits.minMeanTokensPerSecond)
        failures.push_back("mean_agg_tps=" + fixed(meanThroughput, 1) + "<" +
                           fixed(*limits.minMeanTokensPerSecond, 1));
    // Failure texts in fixture order, with any mean-throughput text last.
    return failures;
}

// Joining with a newline and two spaces indents every failure: {"a","b"} gives the title line,
// then "  a" and "  b".
std::string gateFailureMessage(const std::vector<std::string>& failures) {
    return "Parity/performance gate failed:\n  " + joined(failures, "\n  ");
}

}  // namespace qv::LegacyFixtureBenchmark
