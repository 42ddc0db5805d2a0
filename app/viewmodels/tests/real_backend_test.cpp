// The view model on the real engine backend, without a window: a drawn picture traced by the
// tracer, one of its colours changed, the change undone and redone, and what the canvas would show
// at the end drawn by an independent renderer; every export of a traced picture read back by the
// format's own reader; and a watched folder's outputs, which the copied batch command, run by a
// shell, writes the same.

#include <fstream>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/services/desktop/desktop_vector_pdf_export.h"
#include "app/services/native_studio_engine_backend.h"
#include "app/services/polling_folder_watcher.h"
#include "app/services/testing/isolated_engine_config.h"
#include "app/viewmodels/tests/view_model_fixture.h"
#include "base/imaging/image_codec.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/tool_run.h"

namespace qv::app::testing {
namespace {

// Plain 8-bit red, green and blue. drawnPicture always writes alpha 255 beside it.
struct Colour {
    std::uint8_t r, g, b;
};
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kRed{220, 30, 40};
constexpr Colour kBlue{20, 90, 200};
// The same colour as the "#00c000" override the recolour test sets: 0x00, 0xc0 = 192, 0x00.
constexpr Colour kGreen{0, 192, 0};

// 200 × 100: white, a red block on the left and a blue one on the right; `left` paints the block.
RGBAImage drawnPicture(Colour left) {
    RGBAImage image;
    image.width = 200;
    image.height = 100;
    // Four bytes per pixel in row order (200 × 100 × 4 = 80000 bytes). resize zero-fills them, and
    // the loop then overwrites every one.
    image.pixels.resize(200 * 100 * 4);
    for (std::int64_t y = 0; y < 100; ++y)
        for (std::int64_t x = 0; x < 200; ++x) {
            Colour c = kWhite;
            // Each block is 70 × 60 = 4200 pixels (x 20–89 and 110–179, y 20–79), so the left
            // block is 4200 / 20000 = 21% of the picture and everything outside both blocks is
            // white.
            if (y >= 20 && y < 80 && x >= 20 && x < 90)
                c = left;
            else if (y >= 20 && y < 80 && x >= 110 && x < 180)
                c = kBlue;
            // The byte offset of pixel (x, y). For example, (20, 20) starts at (20 × 200 + 20) × 4
            // = 16080.
            std::uint8_t* p = &image.pixels[static_cast<std::size_t>((y * 200 + x) * 4)];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = 255;
        }
    return image;
}

// The share of pixels whose channels all lie within 48 of the other picture's.
double shareAlike(const RGBAImage& a, const RGBAImage& b) {
    // Only the three colour channels are compared and alpha is ignored. The loop runs over a's
    // pixels and indexes b with the same offsets, so b must hold at least as many pixels as a. The
    // caller asserts 200 × 100 before calling.
    std::size_t alike = 0;
    for (std::size_t i = 0; i < a.pixels.size(); i += 4) {
        bool close = true;
        for (std::size_t c = 0; c < 3; ++c)
            close = close && std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])) <= 48;
        alike += close ? 1 : 0;
    }
    return double(alike) / double(a.pixels.size() / 4);
}

// Finds the traced palette entry closest to `wanted` by squared RGB distance. Entries that
// relativeLuminance rejects, or that are not seven characters long ("#rrggbb"), are skipped. The
// result is empty when no entry qualifies, and the strict < keeps the first of equally near
// entries.
std::string nearestHex(const std::vector<ColorEntry>& colors, Colour wanted) {
    std::string best;
    // This starting value is larger than any real distance, which is at most 3 × 255² = 195075, so
    // the first valid entry always replaces it.
    int bestDistance = 1 << 30;
    for (const ColorEntry& entry : colors) {
        const std::optional<double> known = StudioViewModel::relativeLuminance(entry.hex);
        if (!known || entry.hex.size() != 7)
            continue;
        const int r = std::stoi(entry.hex.substr(1, 2), nullptr, 16);
        const int g = std::stoi(entry.hex.substr(3, 2), nullptr, 16);
        const int b = std::stoi(entry.hex.substr(5, 2), nullptr, 16);
        const int distance = (r - wanted.r) * (r - wanted.r) + (g - wanted.g) * (g - wanted.g) +
                             (b - wanted.b) * (b - wanted.b);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = entry.hex;
        }
    }
    return best;
}

// The view model gets fake services except for the engine, the vector PDF export and the folder
// watcher, which are the real implementations.
class RealBackend : public ::testing::Test {
  protected:
    RealBackend() {
        StudioViewModelServices services = fakes.take();
        // The engine's config points into scratch/run, so anything it writes through bridge.json
        // stays in this test's folder.
        services.engine = std::make_unique<NativeStudioEngineBackend>(testing::isolatedEngineConfig(scratch / "run" / "bridge.json"));
        // The PDF export is built on the fake desktop, so saved bytes land in
        // fakes.desktop->saves, which the export test reads back.
        services.vectorPDF = std::make_unique<DesktopVectorPDFExport>(*services.desktop);
        services.folderWatcher = std::make_unique<PollingFolderWatcher>(scratch / "watch_state.json");
        // After the services are moved, the tests still reach the fake desktop and clock through
        // `fakes`.
        vm = std::make_unique<StudioViewModel>(std::move(services));
    }
    // Writes the drawn picture as a PNG at the path (its folders made).
    void writePicture(const std::filesystem::path& png) {
        std::filesystem::create_directories(png.parent_path());
        // Always the red-left variant: the recolour test compares against it and against the green
        // variant.
        const std::vector<std::uint8_t> bytes = ImageCodec::encodePNG(drawnPicture(kRed));
        // Binary mode, so the PNG bytes are written unchanged.
        std::ofstream(png, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Null until the active session has a candidate.
    const CandidateSessionState* state() const { return vm->activeCandidateState(); }
    // Draws the picture into the scratch folder and traces it with the tracer.
    void traceDrawnPicture(const std::string& name) {
        const std::filesystem::path png = scratch / name;
        writePicture(png);
        vm->enqueueFiles({png}, std::nullopt, TraceMode::facetor);
        // An ASSERT inside a void helper only returns from the helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test too.
        ASSERT_TRUE(processEventsUntil([&] { return !vm->sessions().empty() && vm->sessions().front().result; },
                                       std::chrono::seconds(120)));
        // A session can have a result and still carry an error message, so both are checked.
        ASSERT_FALSE(vm->sessions().front().errorMessage.has_value()) << *vm->sessions().front().errorMessage;
    }
    // Turns the event loop until the candidate's edited SVG satisfies `done`.
    void waitForRender(const std::function<bool(const std::string&)>& done) {
        // Edits render asynchronously, so each step waits for the edited SVG text rather than
        // checking it at once.
        ASSERT_TRUE(processEventsUntil([&] { return state() != nullptr && done(state()->editedSvgText); },
                                       std::chrono::seconds(60)));
    }

    // Members are initialised in declaration order before the constructor body runs, so scratch
    // exists and HF_HOME is already set when the engine is built.
    ScratchFolder scratch;
    // HF_HOME points into the scratch folder for the life of the fixture, so anything that reads
    // that variable during the test uses this folder.
    ScopedEnvironment hfHome{"HF_HOME", (scratch / "hf").string()};
    FakeStudioServices fakes;
    std::unique_ptr<StudioViewModel> vm;
};

TEST_F(RealBackend, ATracedPictureIsRecolouredUndoneAndRedone) {
    // rsvg-convert is the independent renderer that draws the final SVG.
    if (!qv::testing::toolAvailable("rsvg-convert"))
        GTEST_SKIP() << "rsvg-convert is not installed";
    ASSERT_NO_FATAL_FAILURE(traceDrawnPicture("blocks.png"));
    ASSERT_NE(state(), nullptr);
    const std::string traced = state()->editedSvgText;
    // The tracer's colour for the red block need not be exactly kRed, so the nearest traced colour
    // is used as the override key.
    const std::string red = nearestHex(state()->inspection.colors, kRed);
    ASSERT_FALSE(red.empty()) << traced;

    // The green override shows up as this hex text in the edited SVG. Undo is judged done when the
    // text is gone again.
    const auto recoloured = [](const std::string& svg) { return svg.find("#00c000") != std::string::npos; };
    vm->setColorOverride(red, "#00c000");
    fakes.clock->advance(std::chrono::milliseconds(80));
    waitForRender(recoloured);
    vm->undoActiveEdits();
    waitForRender([&](const std::string& svg) { return !recoloured(svg); });
    vm->redoActiveEdits();
    waitForRender(recoloured);
    // After redo the history is back at its newest step: nothing is left to redo, and the recolour
    // can be undone again.
    EXPECT_FALSE(vm->canRedo());
    EXPECT_TRUE(vm->canUndo());

    const std::filesystem::path svg = scratch / "final.svg";
    std::ofstream(svg) << *vm->displayedSVGText();
    const std::filesystem::path drawn = scratch / "final.png";
    // The SVG is rendered at the drawn picture's own size on a white background, so transparent
    // areas compare as the white border. The paths are single-quoted for the shell.
    const auto run = qv::testing::runTool("rsvg-convert -w 200 -h 100 -b white -o '" + drawn.string() +
                                          "' '" + svg.string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const RGBAImage picture = ImageCodec::loadStraightRGBA(drawn);
    ASSERT_EQ(picture.width, 200);
    ASSERT_EQ(picture.height, 100);
    // With the block green, nearly every pixel matches the green picture. The 3% slack is for
    // traced edges.
    EXPECT_GE(shareAlike(picture, drawnPicture(kGreen)), 0.97);
    // Red (220, 30, 40) and green (0, 192, 0) differ by more than 48 in every channel, so the 21%
    // left block fails against the red picture and the share is about 0.79, under 0.85.
    EXPECT_LT(shareAlike(picture, drawnPicture(kRed)), 0.85) << "the red block is green now";
}

TEST_F(RealBackend, EveryExportOfATracedPictureIsReadByItsFormatsOwnReader) {
    for (const char* tool : {"rsvg-convert", "file", "pdfinfo", "gs", "unzip"})
        if (!qv::testing::toolAvailable(tool))
            GTEST_SKIP() << tool << " is not installed";
    // The DXF reader is the ezdxf Python module, so the test is skipped when it does not import.
    if (qv::testing::runTool("/usr/bin/python3 -c 'import ezdxf'").exitCode != 0)
        GTEST_SKIP() << "ezdxf is not installed";
    ASSERT_NO_FATAL_FAILURE(traceDrawnPicture("Logo.png"));
    // The fake save panel answers every save with scratch/saved.
    fakes.desktop->chooseSaveLocation(scratch / "saved");

    // The order of these exports is the order of the `readers` table below; the saves are matched
    // to it by index.
    const std::function<void()> exports[] = {
        [&] { vm->saveSVGFile(); },  [&] { vm->savePNGFile(2); }, [&] { vm->savePDFFile(); },
        [&] { vm->saveDXFFile(); },  [&] { vm->saveEPSFile(); },  [&] { vm->saveSeparationsZIP(); },
    };
    for (const auto& save : exports) {
        // Each export is awaited before the next starts. It is done once one more save is recorded
        // and the view model no longer reports an export running.
        const std::size_t saved = fakes.desktop->saves.size();
        save();
        ASSERT_TRUE(processEventsUntil([&] { return fakes.desktop->saves.size() > saved && !vm->isExportingFile(); },
                                       std::chrono::seconds(60)));
        ASSERT_FALSE(vm->errorBanner().has_value()) << *vm->errorBanner();
    }
    // Each saved file, as the panel's atomic write would leave it, checked by its reader.
    const struct {
        const char* name;
        std::string check;
    } readers[] = {
        {"Logo.svg", "rsvg-convert -o '" + (scratch / "drawn.png").string() + "'"},
        {"Logo@2x.png", "file"},
        {"Logo.pdf", "pdfinfo"},
        {"Logo.dxf", "/usr/bin/python3 -c 'import ezdxf, sys; ezdxf.readfile(sys.argv[1])'"},
        {"Logo.eps", "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage"},
        {"Logo-separations.zip", "unzip -t"},
    };
    // Exactly one save per export: a duplicate or missing save shifts every index after it.
    ASSERT_EQ(fakes.desktop->saves.size(), std::size(readers));
    for (std::size_t i = 0; i < std::size(readers); ++i) {
        SCOPED_TRACE(readers[i].name);
        // The default names come from the source "Logo.png". The scale 2 PNG gets "@2x".
        EXPECT_EQ(fakes.desktop->saves[i].defaultName, readers[i].name);
        const std::vector<std::uint8_t>& data = fakes.desktop->saves[i].data;
        // The bytes are written into scratch under the default name, so each reader sees the file
        // as it was saved.
        const std::filesystem::path file = scratch / fakes.desktop->saves[i].defaultName;
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        // Each check command takes the quoted file path as its last argument.
        const auto run = qv::testing::runTool(readers[i].check + " '" + file.string() + "'");
        EXPECT_EQ(run.exitCode, 0) << run.output;
        if (std::string(readers[i].name) == "Logo@2x.png") {
            // The 200 × 100 picture saved at scale 2 must be 400 × 200, as `file` prints it.
            EXPECT_NE(run.output.find("400 x 200"), std::string::npos) << run.output;
        }
    }
}

// The outputs and the manifest's items of a watch, paths taken relative to its output folder.
struct WatchResult {
    std::vector<std::string> files;
    // Outputs are relative to the output folder when they lie inside it.
    std::vector<std::pair<std::string, std::vector<std::string>>> items;  // relative path, outputs
};

// Returns an empty result until the manifest exists. Hidden files (names starting with a dot) are
// left out, and the file list is sorted so two runs compare in order.
WatchResult watchResultIn(const std::filesystem::path& out) {
    WatchResult result;
    if (!std::filesystem::exists(out / "quorvel_manifest.json"))
        return result;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out))
        if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
            result.files.push_back(std::filesystem::relative(entry.path(), out).string());
    std::sort(result.files.begin(), result.files.end());
    std::ifstream in(out / "quorvel_manifest.json");
    const nlohmann::json manifest = nlohmann::json::parse(in);
    // Manifest outputs are matched against the canonical output folder plus "/". Paths outside it
    // are kept unchanged, so they would show up as a mismatch.
    const std::string prefix = std::filesystem::canonical(out).string() + "/";
    for (const nlohmann::json& item : manifest["items"]) {
        std::vector<std::string> outputs;
        for (const nlohmann::json& output : item["outputs"]) {
            const std::string path = output.get<std::string>();
            outputs.push_back(path.starts_with(prefix) ? path.substr(prefix.size()) : path);
        }
        // relative_path is kept exactly as the manifest gives it.
        result.items.emplace_back(item["relative_path"], outputs);
    }
    return result;
}

TEST_F(RealBackend, AWatchedFilesOutputsAreWhatTheCopiedBatchCommandWrites) {
    if (!qv::testing::toolAvailable("timeout") || !qv::testing::toolAvailable("bash"))
        GTEST_SKIP() << "timeout or bash is not installed";
    // canonical makes the watched path the exact string the copied command contains, so the
    // replacement loop below finds it.
    const std::filesystem::path watched = std::filesystem::canonical(scratch.path()) / "watched";
    std::filesystem::create_directories(watched);
    WatchRecipe recipe;
    recipe.traceMode = TraceMode::facetor;
    recipe.outputFormats = {WatchOutputFormat::svg, WatchOutputFormat::png2x};
    vm->setWatchRecipe(recipe);
    fakes.desktop->folderPanelChoice = watched;
    vm->startWatchingFolder();
    ASSERT_TRUE(vm->folderWatcher().isWatching());

    // Copied in: written beside the tree, then moved into it whole.
    writePicture(scratch / "incoming/img.png");
    // incoming and watched both lie under scratch, so the rename moves the finished file within
    // one folder tree.
    std::filesystem::create_directories(watched / "a/b");
    std::filesystem::rename(scratch / "incoming/img.png", watched / "a/b/img.png");
    const std::filesystem::path out = watched / "quorvel_out";
    ASSERT_TRUE(processEventsUntil(
        [&] { return std::filesystem::exists(out / "quorvel_manifest.json"); }, std::chrono::seconds(120)));
    const WatchResult studio = watchResultIn(out);
    // The lock file beside the manifest is part of the expected output, so the batch run must
    // leave one too.
    EXPECT_EQ(studio.files,
              (std::vector<std::string>{"a/b/img.svg", "a/b/img@2x.png", "quorvel_manifest.json",
                                        "quorvel_manifest.json.lock"}));
    ASSERT_EQ(studio.items.size(), 1u);
    EXPECT_EQ(studio.items[0].first, "a/b/img.png");
    EXPECT_EQ(studio.items[0].second, (std::vector<std::string>{"a/b/img.svg", "a/b/img@2x.png"}));
    // The command is copied to the fake desktop's plain-text copies before the studio's watch
    // stops.
    vm->copyEquivalentWatchCLICommand();
    vm->stopWatchingFolder();

    // The same folder, fresh, watched by the copied command for 20 seconds.
    std::string command = fakes.desktop->plainTextCopies.back();
    const std::filesystem::path copy = std::filesystem::canonical(scratch.path()) / "copy";
    std::filesystem::create_directories(copy / "a/b");
    // Only the source image is copied, so the command starts without any quorvel_out folder.
    std::filesystem::copy_file(watched / "a/b/img.png", copy / "a/b/img.png");
    // Every occurrence of the watched path is replaced. The loop ends because the copy path does
    // not contain the watched path.
    for (std::size_t at; (at = command.find(watched.string())) != std::string::npos;)
        command.replace(at, watched.string().size(), copy.string());
    const std::filesystem::path home = scratch / "home";
    std::filesystem::create_directories(home);
    const std::filesystem::path script = scratch / "watch.sh";
    // The executable's folder goes first on PATH, and HOME and the XDG folders all point to
    // scratch/home, so the command runs with a fresh home inside the scratch folder.
    std::ofstream(script) << "export PATH='" << std::filesystem::path(QUORVEL_EXECUTABLE).parent_path().string()
                          << "':\"$PATH\" HOME='" << home.string() << "' XDG_RUNTIME_DIR='" << home.string()
                          << "' XDG_CONFIG_HOME='" << home.string() << "' XDG_DATA_HOME='" << home.string()
                          << "' XDG_CACHE_HOME='" << home.string() << "'\n"
                          << command << "\n";
    // timeout sends SIGINT after 20 seconds. The outputs are compared whatever the exit code, and
    // the run's output is printed only on a mismatch.
    const auto run = qv::testing::runTool("timeout -s INT 20 bash '" + script.string() + "'");
    const WatchResult batch = watchResultIn(copy / "quorvel_out");
    EXPECT_EQ(batch.files, studio.files) << run.output;
    EXPECT_EQ(batch.items, studio.items) << run.output;
}

}  // namespace
}  // namespace qv::app::testing
