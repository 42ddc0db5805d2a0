// The adapter between text recognition and Tesseract: one engine per call, never shared, LSTM
// with its dictionaries, lines reported in the normalised bottom-left frame recognition reads.
// Tesseract is opened on the first recognition, through its C interface: it brings the archive,
// image and network libraries with it, which no other command needs.
#include <omp.h>
#include <tesseract/capi.h>

#include <algorithm>
#include <map>
#include <memory>

#include "base/geometry/plane.h"
#include "base/loading/on_demand_library.h"
#include "base/strings/strings.h"
#include "engine/text/text_recognition.h"
#include "engine/text/text_recognition_p.h"

namespace qv::TextRecognition {

namespace {

// The functions of Tesseract's C interface this adapter calls, and the OpenMP runtime's setting
// it tunes (OpenMP comes with Tesseract, which runs its loops on it).
struct TesseractLibrary {
    decltype(&TessBaseAPICreate) create;
    decltype(&TessBaseAPIDelete) destroy;
    decltype(&TessBaseAPISetVariable) setVariable;
    decltype(&TessBaseAPIInit2) init;
    decltype(&TessBaseAPIGetAvailableLanguagesAsVector) availableLanguages;
    decltype(&TessDeleteTextArray) deleteTextArray;
    decltype(&TessBaseAPISetPageSegMode) setPageSegMode;
    decltype(&TessBaseAPIEnd) end;
    decltype(&TessBaseAPISetImage) setImage;
    decltype(&TessBaseAPISetSourceResolution) setSourceResolution;
    decltype(&TessBaseAPIRecognize) recognize;
    decltype(&TessBaseAPIGetIterator) iterator;
    decltype(&TessResultIteratorDelete) deleteIterator;
    decltype(&TessResultIteratorGetPageIteratorConst) pageIterator;
    decltype(&TessResultIteratorNext) next;
    decltype(&TessResultIteratorGetUTF8Text) utf8Text;
    decltype(&TessDeleteText) deleteText;
    decltype(&TessResultIteratorConfidence) confidence;
    decltype(&TessPageIteratorIsAtBeginningOf) isAtBeginningOf;
    decltype(&TessPageIteratorBoundingBox) boundingBox;
    decltype(&TessPageIteratorBaseline) baseline;
    decltype(&omp_set_dynamic) setDynamicThreads;
};

TesseractLibrary loadTesseract() {
    const OnDemandLibrary library("Tesseract OCR", QV_TESSERACT_SONAME);
    return {
        .create = QV_RESOLVE(library, TessBaseAPICreate),
        .destroy = QV_RESOLVE(library, TessBaseAPIDelete),
        .setVariable = QV_RESOLVE(library, TessBaseAPISetVariable),
        .init = QV_RESOLVE(library, TessBaseAPIInit2),
        .availableLanguages = QV_RESOLVE(library, TessBaseAPIGetAvailableLanguagesAsVector),
        .deleteTextArray = QV_RESOLVE(library, TessDeleteTextArray),
        .setPageSegMode = QV_RESOLVE(library, TessBaseAPISetPageSegMode),
        .end = QV_RESOLVE(library, TessBaseAPIEnd),
        .setImage = QV_RESOLVE(library, TessBaseAPISetImage),
        .setSourceResolution = QV_RESOLVE(library, TessBaseAPISetSourceResolution),
        .recognize = QV_RESOLVE(library, TessBaseAPIRecognize),
        .iterator = QV_RESOLVE(library, TessBaseAPIGetIterator),
        .deleteIterator = QV_RESOLVE(library, TessResultIteratorDelete),
        .pageIterator = QV_RESOLVE(library, TessResultIteratorGetPageIteratorConst),
        .next = QV_RESOLVE(library, TessResultIteratorNext),
        .utf8Text = QV_RESOLVE(library, TessResultIteratorGetUTF8Text),
        .deleteText = QV_RESOLVE(library, TessDeleteText),
        .confidence = QV_RESOLVE(library, TessResultIteratorConfidence),
        .isAtBeginningOf = QV_RESOLVE(library, TessPageIteratorIsAtBeginningOf),
        .boundingBox = QV_RESOLVE(library, TessPageIteratorBoundingBox),
        .baseline = QV_RESOLVE(library, TessPageIteratorBaseline),
        .setDynamicThreads = QV_RESOLVE(library, omp_set_dynamic),
    };
}

// Tesseract, loaded on the first call; a machine without it fails the recognition that needed it.
const TesseractLibrary& tesseractLibrary() {
    static const TesseractLibrary library = [] {
        try {
            return loadTesseract();
        } catch (const LibraryLoadError& error) {
            throw TextRecognitionError(error.what());
        }
    }();
    return library;
}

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
    explicit Engine(const std::vector<std::string>& languages) : api_(tess_.create()) {
        tess_.setVariable(api_, "debug_file", kSilentDebugFile);
        start("eng");
        std::vector<std::string> installed;
        if (char** codes = tess_.availableLanguages(api_)) {
            for (char** code = codes; *code != nullptr; ++code) installed.emplace_back(*code);
            tess_.deleteTextArray(codes);
        }
        std::string wanted;
        for (const std::string& code : tesseractLanguages(languages, installed)) {
            wanted += (wanted.empty() ? "" : "+") + code;
        }
        if (wanted != "eng") start(wanted);
        tess_.setPageSegMode(api_, tesseract::PSM_AUTO);
    }
    ~Engine() {
        tess_.end(api_);
        tess_.destroy(api_);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    TessBaseAPI* api() { return api_; }

private:
    void start(const std::string& languages) {
        if (tess_.init(api_, nullptr, languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
            throw TextRecognitionError("Tesseract OCR could not load the language data for \"" + languages + "\".");
        }
        tess_.setVariable(api_, "debug_file", kSilentDebugFile);
    }

    const TesseractLibrary& tess_ = tesseractLibrary();
    TessBaseAPI* api_;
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
    const TesseractLibrary& tess = tesseractLibrary();
    tess.setDynamicThreads(1);
    Engine engine(languages);
    TessBaseAPI* api = engine.api();
    tess.setImage(api, grey.data(), width, height, 1, width);
    tess.setSourceResolution(api, kSourceResolution);
    if (tess.recognize(api, nullptr) != 0) throw TextRecognitionError("Tesseract OCR could not read the image.");

    std::vector<TextObservation> observations;
    const std::unique_ptr<TessResultIterator, decltype(tess.deleteIterator)> symbol(tess.iterator(api),
                                                                                    tess.deleteIterator);
    if (!symbol) return observations;
    const TessPageIterator* page = tess.pageIterator(symbol.get());
    constexpr auto kLine = tesseract::RIL_TEXTLINE;
    constexpr auto kSymbol = tesseract::RIL_SYMBOL;
    const double W = width, H = height;
    std::vector<LineReading> lines;
    do {
        // No box means no symbol here (an empty word, or past the end of one).
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!tess.boundingBox(page, kSymbol, &left, &top, &right, &bottom)) continue;
        if (tess.isAtBeginningOf(page, kLine) || lines.empty()) {
            LineReading line;
            if (char* text = tess.utf8Text(symbol.get(), kLine)) {
                line.text = text;
                tess.deleteText(text);
            }
            line.confidence = tess.confidence(symbol.get(), kLine) / 100.0f;
            tess.boundingBox(page, kLine, &line.left, &line.top, &line.right, &line.bottom);
            tess.baseline(page, kLine, &line.baseline[0], &line.baseline[1], &line.baseline[2], &line.baseline[3]);
            lines.push_back(std::move(line));
        }
        lines.back().symbolFeet.push_back({(left + right) / 2.0, static_cast<double>(bottom)});
    } while (tess.next(symbol.get(), kSymbol));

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
