// The gallery page: one card per image with its metrics and four embedded pictures, and a bucket
// filter. Every text taken from the report is escaped; pictures are only ever img data URIs.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "services/benchmark/corpus_paths.h"
#include "services/benchmark/corpus_report.h"
#include "services/benchmark/number_text.h"
#include "base/encoding/base64.h"
#include "base/encoding/xml_escape.h"
#include "base/strings/strings.h"

namespace qv::CorpusRunner {
namespace {

namespace fs = std::filesystem;
using NumberText::fixed;

const char* const kHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Quorvel Stratified Corpus Gallery</title>
<style>
  :root {
    --bg: #111216;
    --surface: #1b1d24;
    --surface-2: #242731;
    --border: #343846;
    --text: #f4f4f6;
    --muted: #c2c5d0;
    --accent: #0070e0;
  }
  * { box-sizing: border-box; }
  body {
    margin: 0;
    padding: 24px;
    background: var(--bg);
    color: var(--text);
    font-family: ui-sans-serif, -apple-system, BlinkMacSystemFont, "Segoe UI", sans-serif;
    font-size: 14px;
    line-height: 1.5;
  }
  h1 { margin: 0 0 8px 0; font-size: 22px; }
  .sub { color: var(--muted); margin: 0 0 18px 0; font-size: 13px; }
  .toolbar { display: flex; flex-wrap: wrap; gap: 8px; margin-bottom: 18px; }
  .filter-btn {
    border: 1px solid var(--border);
    background: var(--surface);
    color: var(--text);
    border-radius: 8px;
    padding: 7px 12px;
    font-size: 13px;
    cursor: pointer;
  }
  .filter-btn.active { background: var(--accent); border-color: var(--accent); color: #ffffff; font-weight: 600; }
  .cards { display: flex; flex-direction: column; gap: 14px; }
  .card { background: var(--surface); border: 1px solid var(--border); border-radius: 12px; padding: 14px; }
  .card.hidden { display: none; }
  .card-head {
    display: flex;
    flex-wrap: wrap;
    justify-content: space-between;
    align-items: center;
    gap: 10px;
    margin-bottom: 12px;
  }
  .badge {
    margin-left: 8px;
    padding: 3px 8px;
    border-radius: 999px;
    background: var(--surface-2);
    border: 1px solid var(--border);
    font-size: 12px;
    color: var(--text);
  }
  .metrics { font-size: 12px; color: var(--muted); }
  .grid-4 { display: grid; grid-template-columns: repeat(4, minmax(0, 1fr)); gap: 10px; }
  figure {
    margin: 0;
    background: #ffffff;
    border-radius: 8px;
    overflow: hidden;
    border: 1px solid var(--border);
    display: flex;
    flex-direction: column;
  }
  figcaption { background: var(--surface-2); color: var(--text); font-size: 12px; padding: 5px 8px; font-weight: 600; }
  figure img { width: 100%; height: 180px; object-fit: contain; display: block; padding: 6px; }
  @media (max-width: 900px) {
    .grid-4 { grid-template-columns: repeat(2, minmax(0, 1fr)); }
  }
</style>
</head>
<body>
  <h1>Quorvel Stratified Corpus Gallery</h1>
  <p class="sub">)";

const char* const kScript = R"(
  <script>
    (function () {
      var buttons = document.querySelectorAll('.filter-btn');
      var cards = document.querySelectorAll('.card');
      buttons.forEach(function (button) {
        button.addEventListener('click', function () {
          buttons.forEach(function (other) { other.classList.remove('active'); });
          button.classList.add('active');
          var filter = button.getAttribute('data-filter');
          cards.forEach(function (card) {
            var matches = filter === 'all' || card.getAttribute('data-bucket') === filter;
            card.classList.toggle('hidden', !matches);
          });
        });
      });
    })();
  </script>
</body>
</html>)";

// The bytes of a file named by a recorded relative path, which must stay inside its folder.
std::optional<std::vector<uint8_t>> readContained(const fs::path& folder, const std::string& relativePath) {
    if (!CorpusPaths::isContainedRelativePath(relativePath))
        return std::nullopt;
    std::error_code error;
    const fs::path file = folder / relativePath;
    if (!fs::is_regular_file(file, error))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// PNG or JPEG by the file name's extension; every other raster is announced as PNG.
std::string rasterDataURI(const fs::path& folder, const std::string& relativePath) {
    const auto bytes = readContained(folder, relativePath);
    if (!bytes)
        return "";
    const std::string extension = strings::toLower(fs::path(relativePath).extension().string());
    const char* type = extension == ".jpg" || extension == ".jpeg" ? "image/jpeg" : "image/png";
    return std::string("data:") + type + ";base64," + Base64::encode(*bytes);
}

std::string svgDataURI(const fs::path& outDir, const CorpusModeResult* result) {
    if (!result || !CorpusPaths::isContainedRelativePath(result->svgPath))
        return "";
    return dataURIForSVG(outDir / result->svgPath).value_or("");
}

std::string metricsLine(const std::string& mode, const CorpusModeResult& result) {
    const char* dot = " \u00B7 ";
    return mode + ": SSIM " + fixed(result.ssim, 3) + dot + "Edit " +
           fixed(result.editability.editabilityScore, 3) + dot +
           std::to_string(result.editability.anchorNodeCount) + " nodes" + dot +
           std::to_string(result.editability.byteSize) + "B";
}

const CorpusModeResult* resultFor(const CorpusImageResult& image, const std::optional<std::string>& mode) {
    if (!mode)
        return nullptr;
    const auto found = image.modeResults.find(*mode);
    return found == image.modeResults.end() ? nullptr : &found->second;
}

std::string figure(const std::string& caption, const char* alt, const std::string& source) {
    return "    <figure><figcaption>" + caption + "</figcaption><img loading=\"lazy\" alt=\"" + alt +
           "\" src=\"" + source + "\" /></figure>\n";
}

std::string card(const CorpusImageResult& image, const std::optional<std::string>& primaryMode,
                 const fs::path& corpusBaseURL, const fs::path& outDir) {
    const CorpusModeResult* primary = resultFor(image, primaryMode);
    const CorpusModeResult* facetor = resultFor(image, std::string("facetor"));
    std::vector<std::string> metrics;
    if (primary)
        metrics.push_back(metricsLine(primary->mode, *primary));
    if (facetor && !(primary && primary->mode == facetor->mode))
        metrics.push_back(metricsLine("facetor", *facetor));
    std::string metricsText;
    for (std::size_t i = 0; i < metrics.size(); ++i) metricsText += (i ? " | " : "") + metrics[i];
    const std::string label = strings::toUpper(primary ? primary->mode : "primary");
    const std::string bucket = XmlText::escapeAttribute(CorpusBuckets::rawValue(image.bucket));

    return "<article class=\"card\" data-bucket=\"" + bucket + "\">\n" +
           "  <header class=\"card-head\">\n"
           "    <div>\n"
           "      <strong>" +
           XmlText::escapeAttribute(image.id) + "</strong>\n" + "      <span class=\"badge\">" +
           XmlText::escapeAttribute(CorpusBuckets::displayTitle(image.bucket)) + "</span>\n" +
           "    </div>\n"
           "    <div class=\"metrics\">" +
           XmlText::escapeAttribute(metricsText) + "</div>\n" +
           "  </header>\n"
           "  <div class=\"grid-4\">\n" +
           figure("Original Raster", "Original", rasterDataURI(corpusBaseURL, image.filename)) +
           figure(XmlText::escapeAttribute(label) + " SVG", "Primary SVG", svgDataURI(outDir, primary)) +
           figure("4x Diff Heatmap", "Diff",
                  image.diffHeatmapPath ? rasterDataURI(outDir, *image.diffHeatmapPath) : "") +
           figure("Facetor SVG", "Facetor SVG", svgDataURI(outDir, facetor)) +
           "  </div>\n"
           "</article>";
}

}  // namespace

std::optional<std::string> dataURIForSVG(const fs::path& url) {
    std::error_code error;
    if (!fs::is_regular_file(url, error))
        return std::nullopt;
    std::ifstream in(url, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return "data:image/svg+xml;base64," + Base64::encode(bytes);
}

std::string renderGalleryHTML(const CorpusMetricsReport& report, const fs::path& corpusBaseURL,
                              const fs::path& outDir) {
    const auto primaryMode = pickPrimaryMode({report.modesEvaluated.begin(), report.modesEvaluated.end()},
                                             primaryModeFallbackOrder());
    std::string modes;
    for (std::size_t i = 0; i < report.modesEvaluated.size(); ++i)
        modes += (i ? ", " : "") + report.modesEvaluated[i];
    const std::string total = std::to_string(report.totalImages);

    std::string page = kHead;
    page += total + " images \u00B7 Modes: " + XmlText::escapeAttribute(modes) + " \u00B7 Generated " +
            XmlText::escapeAttribute(report.generatedAt) + "</p>\n";
    page +=
        "  <div class=\"toolbar\">\n    <button type=\"button\" class=\"filter-btn active\" "
        "data-filter=\"all\">All (" +
        total + ")</button>";
    for (const CorpusBucketSummary& summary : report.bucketSummaries) {
        page += "\n<button type=\"button\" class=\"filter-btn\" data-filter=\"" +
                XmlText::escapeAttribute(CorpusBuckets::rawValue(summary.bucket)) + "\">" +
                XmlText::escapeAttribute(summary.displayTitle) + " (" + std::to_string(summary.imageCount) +
                ")</button>";
    }
    page += "\n  </div>\n  <main class=\"cards\">";
    if (!report.results.empty())
        page += "\n    ";
    for (const CorpusImageResult& image : report.results)
        page += card(image, primaryMode, corpusBaseURL, outDir);
    page += "\n  </main>";
    page += kScript;
    return page;
}

}  // namespace qv::CorpusRunner
