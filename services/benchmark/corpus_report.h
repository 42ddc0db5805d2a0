#pragma once
// Report building and the renderers: a finished run's image results condensed into per-mode and
// per-bucket statistics and two worst lists of the primary mode, then rendered as a Markdown
// report, a review sheet and a self-contained gallery page. Pure functions of their arguments
// (report building also reads the clock for its time stamp).

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "services/benchmark/corpus_records.h"

namespace qv::CorpusRunner {

// "accurate", "fast", "facetor": the order in which a mode becomes the primary one.
const std::vector<std::string>& primaryModeFallbackOrder();

// The first of `fallbackOrder` in `available`, else the smallest of `available`; none when empty.
std::optional<std::string> pickPrimaryMode(const std::set<std::string>& available,
                                           const std::vector<std::string>& fallbackOrder);

// Linear interpolation between neighbours of an ascending list; q is clamped to 0...1.
double quantile(const std::vector<double>& sorted, double q);
// Mean, median, p10 and p90 rounded to 5 decimals; values that are not numbers are left out.
CorpusMetricStats summarizeStats(const std::vector<double>& values);
// None for an empty list.
std::optional<CorpusModeAggregate> computeAggregate(const std::string& mode,
                                                    const std::vector<CorpusModeResult>& items);

CorpusMetricsReport buildReport(const CorpusRunConfig& config, const std::vector<std::string>& modesEvaluated,
                                const std::vector<CorpusImageResult>& results);

std::string renderMarkdownReport(const CorpusMetricsReport& report);
std::string renderHumanEvalCSV(const CorpusMetricsReport& report);

// Every picture is embedded as a data URI; a file that cannot be read leaves its picture empty.
std::string renderGalleryHTML(const CorpusMetricsReport& report, const std::filesystem::path& corpusBaseURL,
                              const std::filesystem::path& outDir);
// "data:image/svg+xml;base64," and the file's bytes; none when the file cannot be read.
std::optional<std::string> dataURIForSVG(const std::filesystem::path& url);

}  // namespace qv::CorpusRunner
