// The adapter between text recognition and Tesseract: one engine per call, never shared, LSTM
// with its dictionaries, lines reported in the normalised bottom-left frame recognition reads.
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <map>
#include <memory>

#include "base/geometry/plane.h"
#include "base/strings/strings.h"
#include "engine/text/text_recognition.h"
#include "engine/text/text_recognition_p.h"

namespace qv::TextRecognition {

namespace {

// The engine's own diagnostics would otherwise reach standard error.
constexpr const char* kSilentDebugFile = "/dev/null";
// A print resolution, given so the engine neither guesses one nor says it guessed; the LSTM
// reads lettering of 20 to 70 pixels well at it.
constexpr int kSourceResolution = 300;
// Below this mean grey the page is light lettering on dark, which the engine reads inverted.
constexpr double kDarkPageMeanGrey = 128;

// Tesseract's code for a BCP 47 tag's language (its primary subtag, or the script for Chinese).
std::string tesseractCode(const std::string& tag) {
    static const std::map<std::string, std::string, std::less<>> codes = {
        {"en", "eng"}, {"de", "deu"}, {"fr", "fra"}, {"es", "spa"}, {"it", "ita"}, {"pt", "por"},
        {"nl", "nld"}, {"sv", "swe"}, {"da", "dan"}, {"nb", "nor"}, {"no", "nor"}, {"fi", "fin"},
        {"pl", "pol"}, {"cs", "ces"}, {"ru", "rus"}, {"uk", "ukr"}, {"tr", "tur"}, {"el", "ell"},
        {"ja", "jpn"}, {"ko", "kor"}, {"ar", "ara"}, {"he", "heb"}, {"vi", "vie"}, {"th", "tha"},
        {"zh-hans", "chi_sim"}, {"zh-hant", "chi_tra"}, {"zh", "chi_sim"}};
    const std::string lower = strings::toLower(tag);
    if (lower.starts_with("zh-hant") || lower == "zh-tw" || lower == "zh-hk") return "chi_tra";
    const std::string primary = lower.substr(0, lower.find_first_of("-_"));
    if (const auto it = codes.find(primary); it != codes.end()) return it->second;
    return lower;  // already a Tesseract code, or unknown and then without data
}

class Engine {
public:
    explicit Engine(const std::vector<std::string>& languages) {
        api_.SetVariable("debug_file", kSilentDebugFile);
        start("eng");
        std::vector<std::string> installed;
        api_.GetAvailableLanguagesAsVector(&installed);
        std::string wanted;
        for (const std::string& code : tesseractLanguages(languages, installed)) {
            wanted += (wanted.empty() ? "" : "+") + code;
        }
        if (wanted != "eng") start(wanted);
        api_.SetPageSegMode(tesseract::PSM_AUTO);
    }
    ~Engine() { api_.End(); }

    tesseract::TessBaseAPI& api() { return api_; }

private:
    void start(const std::string& languages) {
        if (api_.Init(nullptr, languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
            throw TextRecognitionError("Tesseract OCR could not load the language data for \"" + languages + "\".");
        }
        api_.SetVariable("debug_file", kSilentDebugFile);
    }

    tesseract::TessBaseAPI api_;
};

// Grey levels of an opaque image, dark lettering on light whatever the image had.
std::vector<std::uint8_t> darkOnLightGrey(const RGBAImage& image) {
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(image.width * image.height));
    double sum = 0;
    for (std::size_t i = 0; i < grey.size(); ++i) {
        const std::uint8_t* p = &image.pixels[i * 4];
        grey[i] = static_cast<std::uint8_t>((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000);
        sum += grey[i];
    }
    if (!grey.empty() && sum / static_cast<double>(grey.size()) < kDarkPageMeanGrey) {
        for (std::uint8_t& level : grey) level = static_cast<std::uint8_t>(255 - level);
    }
    return grey;
}

struct LineReading {
    std::string text;
    float confidence = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    int baseline[4] = {};                       // the engine's own: x1 y1 x2 y2
    std::vector<geometry::Point> symbolFeet;  // bottom centre of each character's box
};

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The baseline's height at the line's left and right edges. The engine's own baseline follows
// its deskewed page and misses most of a single line's tilt, so it is fitted to the feet of the
// characters instead: the median of pairwise slopes, which descenders, a minority, do not move.
std::pair<double, double> baselineEnds(const LineReading& line) {
    const auto& feet = line.symbolFeet;
    std::vector<double> slopes;
    for (std::size_t i = 0; i < feet.size(); ++i) {
        for (std::size_t j = i + 1; j < feet.size(); ++j) {
            if (feet[j].x != feet[i].x) slopes.push_back((feet[j].y - feet[i].y) / (feet[j].x - feet[i].x));
        }
    }
    if (slopes.empty()) return {line.baseline[1], line.baseline[3]};
    const double slope = median(std::move(slopes));
    std::vector<double> intercepts;
    for (const auto& foot : feet) intercepts.push_back(foot.y - slope * foot.x);
    const double intercept = median(std::move(intercepts));
    return {intercept + slope * line.left, intercept + slope * line.right};
}

}  // namespace

std::vector<std::string> tesseractLanguages(const std::vector<std::string>& languages,
                                            const std::vector<std::string>& installed) {
    std::vector<std::string> codes;
    for (const std::string& language : languages) {
        const std::string code = tesseractCode(language);
        if (std::find(installed.begin(), installed.end(), code) == installed.end()) continue;
        if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    }
    if (codes.empty()) codes.push_back("eng");
    return codes;
}

std::vector<TextObservation> runTesseract(const RGBAImage& opaque, const std::vector<std::string>& languages,
                                          float minimumTextHeight) {
    const int width = static_cast<int>(opaque.width), height = static_cast<int>(opaque.height);
    const std::vector<std::uint8_t> grey = darkOnLightGrey(opaque);
    // The engine's parallel loops ask for a fixed number of threads, and on a busy machine their
    // barriers wait for threads that get no core: one line took seconds. Letting the runtime
    // hand out only the cores that are free keeps a page to milliseconds there, and costs
    // nothing on an idle machine. The setting is this thread's own.
    omp_set_dynamic(1);
    Engine engine(languages);
    tesseract::TessBaseAPI& api = engine.api();
    api.SetImage(grey.data(), width, height, 1, width);
    api.SetSourceResolution(kSourceResolution);
    if (api.Recognize(nullptr) != 0) throw TextRecognitionError("Tesseract OCR could not read the image.");

    std::vector<TextObservation> observations;
    std::unique_ptr<tesseract::ResultIterator> symbol(api.GetIterator());
    if (!symbol) return observations;
    constexpr auto kLine = tesseract::RIL_TEXTLINE;
    constexpr auto kSymbol = tesseract::RIL_SYMBOL;
    const double W = width, H = height;
    std::vector<LineReading> lines;
    do {
        if (symbol->Empty(kSymbol)) continue;
        if (symbol->IsAtBeginningOf(kLine) || lines.empty()) {
            LineReading line;
            const std::unique_ptr<char[]> text(symbol->GetUTF8Text(kLine));
            if (text) line.text = text.get();
            line.confidence = symbol->Confidence(kLine) / 100.0f;
            symbol->BoundingBox(kLine, &line.left, &line.top, &line.right, &line.bottom);
            symbol->Baseline(kLine, &line.baseline[0], &line.baseline[1], &line.baseline[2], &line.baseline[3]);
            lines.push_back(std::move(line));
        }
        int left = 0, top = 0, right = 0, bottom = 0;
        if (symbol->BoundingBox(kSymbol, &left, &top, &right, &bottom)) {
            lines.back().symbolFeet.push_back({(left + right) / 2.0, static_cast<double>(bottom)});
        }
    } while (symbol->Next(kSymbol));

    for (const LineReading& line : lines) {
        if (line.bottom - line.top < minimumTextHeight * H) continue;
        const auto [y1, y2] = baselineEnds(line);
        TextObservation observation;
        observation.text = line.text;
        observation.confidence = line.confidence;
        observation.boxX = line.left / W;
        observation.boxY = (H - line.bottom) / H;
        observation.boxWidth = (line.right - line.left) / W;
        observation.boxHeight = (line.bottom - line.top) / H;
        observation.bottomLeft = {line.left / W, 1 - y1 / H};
        observation.bottomRight = {line.right / W, 1 - y2 / H};
        observations.push_back(std::move(observation));
    }
    return observations;
}

}  // namespace qv::TextRecognition
