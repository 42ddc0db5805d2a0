// Text recognition and font matching on rendered lines of lettering. Goals: a character error rate
// of at most 1 % and no worse than the tesseract command's on the same images; the share of lines
// matched to their family is reported; one match takes at most 1.5 times the time its probe
// renderings take. The fonts are those of the tests (tests/fonts/fonts.conf) unless
// FONTCONFIG_FILE says otherwise; the tesseract command must be on the PATH.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/thread_time.h"
#include "base/imaging/image_codec.h"
#include "engine/text/font_matcher.h"
#include "engine/text/font_matcher_p.h"
#include "engine/text/text_recognition.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace {

// Before the font layer first starts, so the figures do not depend on the machine's fonts.
const bool kTestFonts = setenv("FONTCONFIG_FILE", QV_SOURCE_DIR "/tests/fonts/fonts.conf", 0) == 0;

struct Line {
    std::string text;
    std::string family;
    int weight;
    int size;
    bool lightOnTransparency;
    qv::RGBAImage image;
};

// Four families, two weights, sizes 20 to 72 px, every third line light on transparency.
std::vector<Line> lines() {
    static const char* const texts[] = {
        "Fresh bread every morning", "Open daily until nine", "Quality tools since 1987", "Harbor Street Market",
        "Call 555 0142 for details", "Summer sale now on", "Handmade in small batches", "Free delivery over 50",
        "The quick brown fox jumps", "Garden Supplies and Seeds"};
    static const char* const families[] = {"Liberation Sans", "Liberation Serif", "Liberation Mono", "DejaVu Sans"};
    static const int sizes[] = {20, 26, 32, 40, 48, 56, 64, 72};
    std::vector<Line> out;
    for (int i = 0; i < 40; ++i) {
        Line line{texts[i % 10], families[i % 4], (i / 4) % 2 ? 700 : 400, sizes[i % 8], i % 3 == 2, {}};
        const int width = static_cast<int>(line.size * 0.66 * line.text.size()) + 2 * line.size;
        const int height = line.size * 2;
        const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                                "\" height=\"" + std::to_string(height) + "\"><text x=\"" + std::to_string(line.size) +
                                "\" y=\"" + std::to_string(line.size * 1.3) + "\" font-family=\"" + line.family +
                                "\" font-weight=\"" + std::to_string(line.weight) + "\" font-size=\"" +
                                std::to_string(line.size) + "\" fill=\"" +
                                (line.lightOnTransparency ? "#f4f4f4" : "#1e1e28") + "\">" + line.text + "</text></svg>";
        auto background = line.lightOnTransparency ? std::optional<std::string>() : std::optional<std::string>("#ffffff");
        qv::RenderedRGBA rendered = qv::FerroxVecBridge::renderSVGRGBA(svg, width, height, background, false);
        line.image = {std::move(rendered.pixels), rendered.width, rendered.height};
        out.push_back(std::move(line));
    }
    return out;
}

std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] != b[j - 1])});
        }
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::string collapsed(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\f' || c == '\r';
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// What the tesseract command reads from the image as a PNG file.
std::string commandReading(const qv::RGBAImage& image, const std::filesystem::path& folder) {
    const auto png = qv::ImageCodec::encodePNG(image);
    const std::filesystem::path file = folder / "line.png";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    // One thread, as our engine gets on a busy machine: the command's own threads wait on each
    // other for seconds a line there.
    const std::string command = "OMP_THREAD_LIMIT=1 tesseract '" + file.string() + "' stdout 2>/dev/null";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
        pclose(pipe);
    }
    return collapsed(text);
}

void BM_RecognitionAgainstTheCommand(benchmark::State& state) {
    const std::vector<Line> corpus = lines();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("quorvel-bench-ocr-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    double ourErrors = 0, commandErrors = 0, characters = 0, rightFamilies = 0, lightErrors = 0, lightCharacters = 0;
    for (auto _ : state) {
        ourErrors = commandErrors = characters = rightFamilies = lightErrors = lightCharacters = 0;
        for (const Line& line : corpus) {
            const auto boxes = qv::TextRecognition::recognizeText(line.image, {"en-US"}, 0.015f);
            std::string ours;
            for (const auto& box : boxes) ours += (ours.empty() ? "" : " ") + box.text;
            const double errors = static_cast<double>(editDistance(collapsed(ours), line.text));
            if (errors > 0) std::fprintf(stderr, "misread %s %d px: \"%s\"\n", line.family.c_str(), line.size, ours.c_str());
            ourErrors += errors;
            characters += static_cast<double>(line.text.size());
            if (line.lightOnTransparency) lightErrors += errors, lightCharacters += static_cast<double>(line.text.size());
            commandErrors += static_cast<double>(editDistance(commandReading(line.image, folder), line.text));
            if (!boxes.empty()) {
                const auto match = qv::FontMatcher::match(boxes.front().text, line.image, boxes.front());
                rightFamilies += match.bestFamily == line.family;
            }
        }
    }
    std::filesystem::remove_all(folder);
    state.counters["cer_percent"] = 100 * ourErrors / characters;
    state.counters["command_cer_percent"] = 100 * commandErrors / characters;
    state.counters["light_on_transparency_cer_percent"] = 100 * lightErrors / std::max(lightCharacters, 1.0);
    state.counters["right_family_percent"] = 100 * rightFamilies / static_cast<double>(corpus.size());
}

// The renderings one match makes: a probe for every prefiltered face, and two for the winner.
// Both sides are timed in processor time of this thread, so the ratio holds on a busy machine.
double probeRenderingSeconds(const std::string& text, const qv::RGBAImage& image, const qv::RecognizedTextBox& box) {
    using namespace qv::FontMatcher;
    const ForegroundAnalysis analysis = analyzeForegroundAndInkRect(image, box);
    const auto candidates = prefilterByAspectRatio(text, buildCandidatePool(availableLocalFontFamilies()),
                                                   analysis.inkRect.width / analysis.inkRect.height);
    const ReferenceEvalImage eval =
        buildReferenceEvalImage(image, analysis.inkRect, analysis.fgRGB, analysis.bgRGB, analysis.hasOpaqueBG);
    std::vector<std::string> probes;
    for (const auto& candidate : candidates) {
        probes.push_back(probeSVG(text, candidate.family, candidate.weight, initialPlacement(candidate, eval),
                                  eval.width, eval.height));
    }
    probes.push_back(probes.front());
    probes.push_back(probes.front());
    const double start = qv::bench::threadSeconds();
    for (const std::string& probe : probes) {
        benchmark::DoNotOptimize(qv::FerroxVecBridge::renderSVGRGBA(probe, eval.width, eval.height, "#ffffff", false));
    }
    return qv::bench::threadSeconds() - start;
}

void BM_MatchAgainstItsProbeRenderings(benchmark::State& state) {
    const std::vector<Line> corpus = lines();
    const Line& line = corpus[static_cast<std::size_t>(state.range(0))];
    const auto boxes = qv::TextRecognition::recognizeText(line.image, {"en-US"}, 0.015f);
    if (boxes.empty()) {
        state.SkipWithError("nothing recognised");
        return;
    }
    double matchSeconds = 0, probeSeconds = 0;
    for (auto _ : state) {
        const double start = qv::bench::threadSeconds();
        benchmark::DoNotOptimize(qv::FontMatcher::match(boxes.front().text, line.image, boxes.front()));
        matchSeconds += qv::bench::threadSeconds() - start;
        probeSeconds += probeRenderingSeconds(boxes.front().text, line.image, boxes.front());
    }
    state.counters["match_ms"] = 1000 * matchSeconds / static_cast<double>(state.iterations());
    state.counters["probes_ms"] = 1000 * probeSeconds / static_cast<double>(state.iterations());
    state.counters["match_per_probes"] = matchSeconds / probeSeconds;
}

}  // namespace

BENCHMARK(BM_RecognitionAgainstTheCommand)->Iterations(1)->Unit(benchmark::kSecond);
// A short line at 20 px, a long one at 48 px and a light one at 72 px.
BENCHMARK(BM_MatchAgainstItsProbeRenderings)->Arg(0)->Arg(4)->Arg(38)->MinTime(1)->Unit(benchmark::kMillisecond);
