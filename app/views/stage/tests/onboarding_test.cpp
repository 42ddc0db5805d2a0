// The onboarding stage: narrow and wide layouts, the first-run card's five states with the
// precision and size the model status gives, the download summary, the samples and the buttons.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "app/services/testing/fake_thumbnail_store.h"
#include "app/views/stage/download_summary.h"
#include "app/views/stage/elided_label.h"
#include "app/views/stage/first_run_model_card.h"
#include "app/views/stage/onboarding_stage.h"
#include "app/views/stage/sample_fixture_thumbnail_view.h"
#include "app/views/stage/tests/stage_test_support.h"
#include "tests/support/scratch_folder.h"

namespace qv::app {
namespace {

using testing::RecordingStudioViewModel;

// Builds a progress record for model.safetensors. The percentage is 100 times done over total, and
// a total of zero gives 0 instead of dividing by zero. For example, 1,000,000,000 of 3,560,000,000
// gives about 28.1.
ModelDownloadProgressDTO progressOf(const std::string& precision, std::int64_t fileIndex, std::int64_t fileCount,
                                    std::int64_t done, std::int64_t total) {
    return {precision, "model.safetensors", fileIndex, fileCount, done, total, total ? 100.0 * done / total : 0};
}

// The summary joins file, bytes, speed and time left with middle dots. The C locale fixes the
// number formatting, and byte sizes use steps of 1000, so 1,200,000,000 shows as 1.2 GB.
TEST(DownloadSummary, JoinsFileBytesSpeedAndTimeLeft) {
    const QLocale c = QLocale::c();
    struct Case {
        const char* name;
        ModelDownloadProgressDTO progress;
        std::optional<double> speed;
        std::optional<double> left;
        const char* summary;
    };
    // In the first case, 24,500,000.7 bytes a second shows as 24.5 MB/s, and 3725.4 seconds shows
    // as 62m 5s because 62 × 60 + 5 = 3725.
    const Case cases[] = {
        {"all parts", progressOf("q8", 2, 5, 1'200'000'000, 3'560'000'000), 24'500'000.7, 3725.4,
         "model.safetensors (2/5) \u00b7 1.2 GB / 3.56 GB \u00b7 24.5 MB/s \u00b7 62m 5s left"},
        {"the denominator is never below one", progressOf("q8", 1, 0, 0, 10), std::nullopt, std::nullopt,
         "model.safetensors (1/1) \u00b7 0 bytes / 10 bytes"},
        {"1024 bytes a second is no speed", progressOf("q8", 1, 1, 5, 10), 1024.0, 59.9,
         "model.safetensors (1/1) \u00b7 5 bytes / 10 bytes \u00b7 59s left"},
        {"1025 is", progressOf("q8", 1, 1, 5, 10), 1025.0, 60.0,
         "model.safetensors (1/1) \u00b7 5 bytes / 10 bytes \u00b7 1 KB/s \u00b7 1m 0s left"},
        {"under a second left shows no time", progressOf("q8", 1, 1, 5, 10), std::nullopt, 0.9,
         "model.safetensors (1/1) \u00b7 5 bytes / 10 bytes"},
    };
    for (const Case& c2 : cases)
        EXPECT_EQ(formattedProgressSummary(c2.progress, c2.speed, c2.left, c), QString::fromUtf8(c2.summary)) << c2.name;
}

// The fixture lists two models: Q8 at 3.56 GB, the active one with no download, and an inactive
// BF16 at 6.67 GB.
class OnboardingTest : public ::testing::Test {
  protected:
    OnboardingTest() {
        ModelsStatusDTO status;
        status.activePrecision = "q8";
        status.models = {ModelInfoDTO{"q8", "Q8", "", "", 3.56, 8, false, std::nullopt, true},
                         ModelInfoDTO{"bf16", "BF16", "", "", 6.67, 16, false, std::nullopt, false}};
        vm.script([&](StudioViewState& s) { s.modelsStatus = status; });
        stage = new EmptyOnboardingStage(vm, &window);
        window.show();
    }
    // Applies a state edit and then refreshes the stage, so every check after it sees the new
    // state.
    void script(const std::function<void(StudioViewState&)>& edit) {
        vm.script(edit);
        stage->refresh();
    }
    FirstRunModelCard* card() const { return stage->findChild<FirstRunModelCard*>(); }
    // Matches only labels visible within window whose text equals the given text exactly.
    bool shows(const QString& text) const {
        for (QLabel* label : stage->findChildren<QLabel*>())
            if (label->isVisibleTo(&window) && label->text() == text)
                return true;
        return false;
    }
    // Reads the left margin of the stage's layout, the padding that changes between narrow and
    // wide.
    int outerPadding() const { return stage->layout()->contentsMargins().left(); }

    RecordingStudioViewModel vm;
    QWidget window;
    EmptyOnboardingStage* stage;
};

// 560 is the first wide width; 559.9 is still narrow. The narrow layout halves the padding from 32
// to 16 and drops the Models… button.
TEST_F(OnboardingTest, NarrowBelow560) {
    stage->setAvailableWidth(559.9);
    EXPECT_TRUE(stage->isNarrow());
    EXPECT_EQ(outerPadding(), 16);
    EXPECT_EQ(testing::visibleButton(stage, "Models\u2026"), nullptr) << "no Models… in the narrow offer row";
    stage->setAvailableWidth(560);
    EXPECT_FALSE(stage->isNarrow());
    EXPECT_EQ(outerPadding(), 32);
    EXPECT_NE(testing::visibleButton(stage, "Models\u2026"), nullptr);
}

// The offer takes the precision label and size from the active model, and clicking it starts that
// precision's download.
TEST_F(OnboardingTest, OfferNamesThePrecisionAndSizeOfTheModelStatus) {
    ASSERT_TRUE(card()->isVisibleTo(&window));
    EXPECT_EQ(card()->form(), FirstRunModelCard::Form::offer);
    EXPECT_TRUE(shows("Download Q8 AI Model for Semantic Layered SVGs"));
    auto* download = testing::visibleButton(stage, "Download Q8 AI Model (3.56 GB)");
    ASSERT_NE(download, nullptr);
    download->click();
    EXPECT_EQ(vm.lastArguments("startModelDownload"), std::vector<std::string>{"q8"});
    // While the offer shows, Open File has stageLook 1; it returns to 0 once a download runs.
    EXPECT_EQ(testing::visibleButton(stage, "Open File")->property("stageLook").toInt(), 1) << "bordered while offered";

    // Another active precision is offered as itself, with its own size.
    ModelsStatusDTO status = *vm.modelsStatus();
    // Moving the active flag to the second model makes the card offer BF16 with its own size.
    status.models[0].active = false;
    status.models[1].active = true;
    script([&](StudioViewState& s) { s.modelsStatus = status; });
    EXPECT_NE(testing::visibleButton(stage, "Download BF16 AI Model (6.67 GB)"), nullptr);
    EXPECT_TRUE(shows("Download BF16 AI Model for Semantic Layered SVGs"));
}

// A download error is shown in the named ElidedLabel, with its full text, while the card stays in
// the offer form.
TEST_F(OnboardingTest, OfferAfterFailureShowsTheErrorOverTheButtons) {
    script([](StudioViewState& s) { s.modelDownloadError = "Not enough free disk space (1.2 GB available; Q8 needs ~4.6 GB)."; });
    auto* error = stage->findChild<ElidedLabel*>("modelDownloadError");
    ASSERT_TRUE(error && error->isVisibleTo(&window));
    EXPECT_EQ(error->text(), "Not enough free disk space (1.2 GB available; Q8 needs ~4.6 GB).");
    EXPECT_EQ(card()->form(), FirstRunModelCard::Form::offer);
}

// Being marked as downloading is not enough on its own. The card only leaves the offer form once a
// progress record arrives.
TEST_F(OnboardingTest, PreparingThenDownloadingWithOpenFileProminent) {
    script([](StudioViewState& s) { s.isDownloadingModel = true; });
    EXPECT_EQ(card()->form(), FirstRunModelCard::Form::offer) << "the instant before the first record";
    // A record with no byte total is the preparing form, and it has no Cancel button.
    script([](StudioViewState& s) { s.activeDownloadProgress = progressOf("q8", 0, 0, 0, 0); });
    EXPECT_EQ(card()->form(), FirstRunModelCard::Form::preparing);
    EXPECT_TRUE(shows("Fetching HuggingFace manifest\u2026"));
    EXPECT_EQ(testing::visibleButton(stage, "Cancel"), nullptr);
    // A file count of 5 without a byte total still counts as preparing.
    script([](StudioViewState& s) { s.activeDownloadProgress = progressOf("q8", 1, 5, 0, 0); });
    EXPECT_EQ(card()->form(), FirstRunModelCard::Form::preparing) << "a file count without a total";
    // Once a byte total is known, the card shows the downloading form and Open File becomes
    // prominent again.
    script([](StudioViewState& s) {
        s.activeDownloadProgress = progressOf("q8", 2, 5, 1'000'000'000, 3'560'000'000);
        s.downloadSpeedBytesPerSec = 2'000'000;
        s.downloadETASeconds = 3725;
    });
    EXPECT_EQ(card()->form(), FirstRunModelCard::Form::downloading);
    EXPECT_EQ(testing::visibleButton(stage, "Open File")->property("stageLook").toInt(), 0) << "prominent again";
    testing::visibleButton(stage, "Cancel")->click();
    EXPECT_EQ(vm.count("cancelModelDownload"), 1u);
    // Models… opens settings on the "models" page.
    testing::visibleButton(stage, "Models\u2026")->click();
    EXPECT_EQ(vm.lastArguments("openSettings"), std::vector<std::string>{"models"});
}

// The card follows the active precision: it hides when that checkpoint is present. It stays
// visible while the active one is itself downloading, or while it is missing, in which case it
// names the precision being downloaded.
TEST_F(OnboardingTest, CardFollowsTheActiveCheckpointAndItsDownload) {
    ModelsStatusDTO downloaded = *vm.modelsStatus();
    downloaded.models[0].downloaded = true;
    script([&](StudioViewState& s) {
        s.modelsStatus = downloaded;
        s.isDownloadingModel = true;
        s.activeDownloadProgress = progressOf("bf16", 1, 3, 10, 100);
    });
    // Q8, the active model, is downloaded and the running download is BF16, so the card hides.
    EXPECT_FALSE(card()->isVisibleTo(&window)) << "another precision's download, the active one there";
    EXPECT_EQ(testing::visibleButton(stage, "Open File")->property("stageLook").toInt(), 0);

    // The active precision's own download keeps the card visible even though its checkpoint is
    // marked downloaded.
    script([](StudioViewState& s) { s.activeDownloadProgress = progressOf("q8", 1, 3, 10, 100); });
    EXPECT_TRUE(card()->isVisibleTo(&window)) << "the active precision's download still running";

    ModelsStatusDTO missing = downloaded;
    missing.models[0].downloaded = false;
    // Q8 is missing again and BF16 is downloading, so the card shows and names BF16, the download
    // it reports.
    script([&](StudioViewState& s) {
        s.modelsStatus = missing;
        s.activeDownloadProgress = progressOf("bf16", 1, 3, 10, 100);
    });
    EXPECT_TRUE(card()->isVisibleTo(&window));
    EXPECT_TRUE(shows("Download BF16 AI Model for Semantic Layered SVGs")) << "the card names the download it shows";
}

// The button switches the mode to facetor and shows an info toast. It enqueues no files.
TEST_F(OnboardingTest, UseTheTracerNowSetsTheModeAndSaysSo) {
    testing::visibleButton(stage, "Use Vurur Arizu Now")->click();
    EXPECT_EQ(vm.lastArguments("requestModeSwitch"), std::vector<std::string>{"facetor"});
    EXPECT_EQ(vm.lastArguments("showToast"),
              (std::vector<std::string>{"Switched to Vurur Arizu \u2014 drop or open an image to trace", "info", "none"}));
    EXPECT_EQ(vm.count("enqueueFiles"), 0u);
}

// Each import button forwards to one view-model call. The checkbox writes the background-removal
// setting and reads it back on refresh.
TEST_F(OnboardingTest, ImportButtonsAndTheIsolationSwitch) {
    testing::visibleButton(stage, "Open File")->click();
    testing::visibleButton(stage, "Paste")->click();
    testing::visibleButton(stage, "Capture Screen\u2026")->click();
    EXPECT_EQ(vm.count("openFilesDialog"), 1u);
    EXPECT_EQ(vm.count("pasteFromClipboard"), 1u);
    EXPECT_EQ(vm.count("captureScreenRegion"), 1u);
    auto* isolation = stage->findChild<QCheckBox*>();
    ASSERT_NE(isolation, nullptr);
    EXPECT_EQ(isolation->text(), "Remove photo background (on-device)");
    isolation->click();
    EXPECT_TRUE(vm.autoVisionBGRemoval());
    // A change made outside the checkbox must uncheck it on the next refresh.
    script([](StudioViewState& s) { s.autoVisionBGRemoval = false; });  // changed elsewhere
    EXPECT_FALSE(isolation->isChecked());

    // At 400 wide the import buttons stack; at 900 they sit in a row.
    stage->setAvailableWidth(400);
    EXPECT_FALSE(stage->importButtonsInARow());
    stage->setAvailableWidth(900);
    EXPECT_TRUE(stage->importButtonsInARow());
}

// The samples section appears only for fixture files found on disk. Their contents do not matter,
// so placeholder text stands in for images.
TEST_F(OnboardingTest, SamplesShowOnlyWhenTheirFilesExist) {
    EXPECT_FALSE(stage->findChild<QWidget*>("samplesSection")->isVisibleTo(&window));
    ScratchFolder fixtures;
    fixtures.write("flowchart.png", "not a picture");
    fixtures.write("frog_mug.png", "not a picture");
    // The fixtures directory is read on refresh, so the stage is refreshed after the path is set.
    vm.services().engine->fixturesDirectory = fixtures.path();
    stage->refresh();
    ASSERT_TRUE(stage->findChild<QWidget*>("samplesSection")->isVisibleTo(&window));
    auto* tile = testing::visibleButton(stage, "Load sample Flowchart");
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->accessibleDescription(), "Traces the built-in Flowchart sample");
    EXPECT_NE(testing::visibleButton(stage, "Load sample Frog Mug"), nullptr);
    // No badge file was written, so no Badge tile appears.
    EXPECT_EQ(testing::visibleButton(stage, "Load sample Badge"), nullptr);
    tile->click();
    // A tile passes its file name, not a full path.
    EXPECT_EQ(vm.lastArguments("loadSampleFixture"), std::vector<std::string>{"flowchart.png"});
}

// A thumbnail already in the cache shows as soon as the URL is set. A load that yields nothing
// leaves the view without an image.
TEST(SampleThumbnail, ACachedThumbnailShowsAtOnceAndAMissingOneShowsTheSymbol) {
    testing::FakeThumbnailStore thumbnails;
    // A 4 by 4 image takes 4 × 4 × 4 = 64 RGBA bytes, all set to 200.
    auto image = std::make_shared<RGBAImage>(RGBAImage{std::vector<std::uint8_t>(4 * 4 * 4, 200), 4, 4});
    // The entry is stored under the key the view looks up, built from the same path and
    // kSampleSize.
    thumbnails.cached[ThumbnailStore::cacheKey("/s/badge.png", ThumbnailStore::kSampleSize)] = image;
    SampleFixtureThumbnailView cached(thumbnails);
    cached.setURL(std::filesystem::path("/s/badge.png"));
    EXPECT_FALSE(cached.shownImage().isNull()) << "on the first frame, before any load";

    // The queued null result is what the one load returns, so the missing thumbnail resolves to no
    // image.
    thumbnails.loads.queueResult(nullptr);
    SampleFixtureThumbnailView missing(thumbnails);
    missing.setURL(std::filesystem::path("/s/missing.png"));
    missing.show();
    testing::settleEvents();
    EXPECT_TRUE(missing.shownImage().isNull());
    // Exactly one load is made for the missing file, and it asks for at most 44 pixels.
    ASSERT_EQ(thumbnails.loads.calls.size(), 1u);
    EXPECT_EQ(thumbnails.loads.calls[0].maxPixelSize, 44);
}

}  // namespace
}  // namespace qv::app
