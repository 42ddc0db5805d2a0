// The Models pane: each checkpoint card's warnings, texts and controls for the view model's
// state, the download line, the delete confirmation and the runtime card.

#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include "app/views/accessibility_theme.h"
#include "app/views/settings/models_pane_texts.h"
#include "app/views/settings/models_settings_pane.h"
#include "app/views/settings/tests/settings_fixture.h"

namespace qv::app::settings::testing {
namespace {

// Each helper ends in script, so the pane has already redrawn for the new state when the test goes
// on to query widgets.
class ModelsPaneTest : public SettingsTest {
  protected:
    // Replaces the whole published status, so a test that passes its own list shows only those
    // cards; the default list is q8 then bf16.
    void showStatus(double freeDiskGb, std::vector<ModelInfoDTO> models = {q8Checkpoint(), bf16Checkpoint()}) {
        script([&](StudioViewState& s) { s.modelsStatus = modelsStatus(freeDiskGb, models); });
    }
    void setMemoryGB(std::int64_t gigabytes) {
        // Shifting by 30 turns gigabytes into bytes, e.g. 16 << 30 = 17179869184. The empty edit
        // still goes through script and settle, so the cards are redrawn against the new memory
        // figure.
        vm.services().system->physicalMemoryBytes = gigabytes << 30;
        script([](StudioViewState&) {});
    }
    // The bf16 checkpoint downloading with the given progress.
    void downloadBF16(const ModelDownloadProgressDTO& progress) {
        // Both fields are set in one edit, and each call replaces the progress left by the one
        // before it, so loop cases do not leak into each other.
        script([&](StudioViewState& s) {
            s.isDownloadingModel = true;
            s.activeDownloadProgress = progress;
        });
    }
};

TEST_F(ModelsPaneTest, BeforeTheFirstStatusOnlyTheLoadingCardShows) {
    EXPECT_TRUE(showsText("Checking local HuggingFace checkpoint cache\u2026"));
    EXPECT_EQ(labelStartingWith("Q8 Balanced"), nullptr);
    // No free-space line may appear while the status is still unknown.
    for (const std::string& text : labelTexts()) EXPECT_FALSE(text.ends_with(" GB free")) << text;

    showStatus(212.345);
    EXPECT_FALSE(showsText("Checking local HuggingFace checkpoint cache\u2026"));
    // The free space is shown to one decimal, so 212.345 becomes 212.3.
    EXPECT_TRUE(showsText("212.3 GB free"));
    EXPECT_TRUE(showsText("Q8 Balanced"));
    EXPECT_TRUE(showsText("BF16 Full Precision"));
}

TEST_F(ModelsPaneTest, MemoryRecommendationAgainstThisComputer) {
    setMemoryGB(16);
    showStatus(100);
    EXPECT_TRUE(showsText("quorvel/tessaly-bf16 \u00b7 6.72 GB \u00b7 Recommends 24 GB+ RAM (this computer: 16 GB)"));
    EXPECT_TRUE(showsText("quorvel/tessaly-q8 \u00b7 3.56 GB \u00b7 Recommends 16 GB+ RAM (this computer: 16 GB)"));
    const std::string swap = "May swap on 16 GB machines \u2014 Q8 Balanced is recommended for smooth performance.";
    const std::vector<std::string> texts = labelTexts();
    // bf16 recommends 24 GB and q8 16 GB; on a 16 GB machine only bf16 is below its
    // recommendation, so the swap warning appears exactly once.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), swap), 1) << "only bf16 warns: 16 is not below 16";

    setMemoryGB(32);
    // At 32 GB neither recommendation is missed, so no card warns.
    EXPECT_FALSE(labelStartingWith("May swap on"));
}

// The case names put the threshold at 4.56 GB for the 3.56 GB checkpoint, shown rounded as ~4.6. A
// free space of 0 counts as not measured and raises no warning, and a cached checkpoint needs no
// space at all.
TEST_F(ModelsPaneTest, DiskWarningAndDownloadFollowTheFreeSpace) {
    struct Case {
        const char* name;
        double freeDiskGb;
        bool downloaded;
        bool warns;
    } cases[] = {
        {"3.56 GB with 4.0 free", 4.0, false, true},
        {"3.56 GB with 4.55 free (below 4.56 exactly)", 4.55, false, true},
        {"3.56 GB with 5.0 free", 5.0, false, false},
        {"free space not measured", 0, false, false},
        {"cached already", 1.0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds q8 from the fixture, so nothing carries over from the case before.
        ModelInfoDTO q8 = q8Checkpoint();
        q8.downloaded = c.downloaded;
        q8.active = false;
        showStatus(c.freeDiskGb, {q8});
        EXPECT_EQ(showsText("Requires ~4.6 GB free disk space before downloading."), c.warns);
        if (!c.downloaded) {
            QAbstractButton* download = button("Download Q8 Balanced");
            ASSERT_NE(download, nullptr);
            // The visible text carries the size, while the accessible name used to find the button
            // carries the label.
            EXPECT_EQ(download->text(), "Download (3.56 GB)");
            EXPECT_EQ(download->isEnabled(), !c.warns);
        } else {
            // A cached checkpoint has no Download button at all, not merely a disabled one.
            EXPECT_FALSE(shows("Download Q8 Balanced"));
        }
    }
}

// Calls the text builder directly, with no window. The cases show that 1024 B/s leaves the speed
// out while 1025 shows it as 1 KB/s, that units are decimal (24,500,000 is 24.5 MB/s), and that
// seconds are cut rather than rounded (59.9 gives 59s). 3725 s reads 62m 5s, 60 s reads 1m 0s, and
// under one second the time left is dropped.
TEST(CheckpointProgressLine, PartsFollowTheMeasuredSpeedAndTimeLeft) {
    const ModelDownloadProgressDTO progress{"bf16", "model.safetensors", 2, 5, 1'200'000'000, 3'560'000'000, 33.7};
    const std::string head = "model.safetensors (2/5) \u00b7 1.2 GB / 3.56 GB (33.7%)";
    struct Case {
        std::optional<double> speed;
        std::optional<double> left;
        std::string expected;
    } cases[] = {
        {std::nullopt, std::nullopt, head},
        {1024, 3725, head + " \u00b7 62m 5s remaining"},
        {1025, 59.9, head + " \u00b7 1 KB/s \u00b7 59s remaining"},
        {24'500'000, 60, head + " \u00b7 24.5 MB/s \u00b7 1m 0s remaining"},
        {24'500'000, 0.9, head + " \u00b7 24.5 MB/s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkpointProgressLine(progress, c.speed, c.left).toStdString(), c.expected);

    ModelDownloadProgressDTO unknownCount = progress;
    unknownCount.fileCount = 0;
    unknownCount.fileIndex = 0;
    // A file count of 0 is shown as 1, while the index stays 0.
    EXPECT_TRUE(checkpointProgressLine(unknownCount, {}, {}).startsWith("model.safetensors (0/1) "));
}

// The bar appears only when both the file count and the total size are known; otherwise the stage
// text stands in, with a default when it is empty.
TEST_F(ModelsPaneTest, TheDownloadingCardShowsCancelAndItsProgress) {
    showStatus(100);
    const ModelDownloadProgressDTO measured{"bf16", "model.safetensors", 2, 5, 1'200'000'000, 3'560'000'000, 33.7};
    struct Case {
        const char* name;
        ModelDownloadProgressDTO progress;
        bool bar;
        std::string waitingText;
    } cases[] = {
        {"the manifest stage", {"bf16", "Fetching manifest\u2026", 0, 0, 0, 0, 0}, false, "Fetching manifest\u2026"},
        {"no stage text", {"bf16", "", 0, 0, 0, 0, 0}, false, "Fetching HuggingFace manifest\u2026"},
        {"files known, size not", {"bf16", "config.json", 1, 5, 0, 0, 0}, false, "config.json"},
        {"size known, files not", {"bf16", "config.json", 0, 0, 10, 3'560'000'000, 0}, false, "config.json"},
        {"both known", measured, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        downloadBF16(c.progress);
        EXPECT_TRUE(shows("Cancel BF16 Full Precision download"));
        EXPECT_FALSE(shows("Download BF16 Full Precision"));
        auto* bar = named<QProgressBar>("BF16 Full Precision download progress");
        EXPECT_EQ(bar != nullptr, c.bar);
        if (c.bar) {
            // The bar runs from 0 to 1000, so 33.7% is 337.
            EXPECT_EQ(bar->value(), 337);
            EXPECT_TRUE(showsText("model.safetensors (2/5) \u00b7 1.2 GB / 3.56 GB (33.7%)"));
        } else {
            EXPECT_TRUE(showsText(c.waitingText));
        }
    }
    // The measured progress from the last case is still published, so the speed and time left are
    // appended to its line: 1,000,000 B/s is 1 MB/s and 3725 s is 62m 5s.
    script([](StudioViewState& s) {
        s.downloadSpeedBytesPerSec = 1'000'000;
        s.downloadETASeconds = 3725;
    });
    EXPECT_TRUE(showsText("model.safetensors (2/5) \u00b7 1.2 GB / 3.56 GB (33.7%) \u00b7 1 MB/s \u00b7 62m 5s remaining"));

    click("Cancel BF16 Full Precision download");
    EXPECT_EQ(calls("cancelModelDownload"), 1u);
}

TEST_F(ModelsPaneTest, WhileOneDownloadsTheOtherCardCannotDownloadOrDelete) {
    ModelInfoDTO q8 = q8Checkpoint();
    q8.downloaded = true;
    q8.active = false;
    // A copy of bf16 renamed to q4, so it is a third card that is not cached.
    ModelInfoDTO other = bf16Checkpoint();
    other.precision = "q4";
    other.label = "Q4 Small";
    showStatus(100, {q8, bf16Checkpoint(), other});
    downloadBF16({"bf16", "Fetching manifest\u2026", 0, 0, 0, 0, 0});
    EXPECT_FALSE(button("Download Q4 Small")->isEnabled());
    EXPECT_FALSE(button("Delete Q8 Balanced weights")->isEnabled());
    // A running download locks only Download and Delete; switching and revealing cached weights
    // stay available.
    EXPECT_TRUE(button("Switch active model to Q8 Balanced")->isEnabled());
    EXPECT_TRUE(button("Reveal Q8 Balanced weights in the file manager")->isEnabled());
}

TEST_F(ModelsPaneTest, CachedCardsSwitchRevealAndDelete) {
    ModelInfoDTO q8 = q8Checkpoint();
    q8.downloaded = true;
    ModelInfoDTO bf16 = bf16Checkpoint();
    bf16.downloaded = true;
    showStatus(100, {q8, bf16});
    QAbstractButton* selected = button("Q8 Balanced is active");
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->text(), "Selected");
    // The active card shows a disabled "Selected" in place of a switch button.
    EXPECT_FALSE(selected->isEnabled()) << "the active checkpoint cannot be chosen again";
    EXPECT_TRUE(showsText("Active"));
    QAbstractButton* switchTo = button("Switch active model to BF16 Full Precision");
    ASSERT_NE(switchTo, nullptr);
    EXPECT_EQ(switchTo->text(), "Switch to BF16");

    click(switchTo);
    click("Reveal BF16 Full Precision weights in the file manager");
    EXPECT_EQ(argumentsOf("switchModelPrecision"), std::vector<std::string>{"bf16"});
    EXPECT_EQ(argumentsOf("revealModelCache"), std::vector<std::string>{"bf16"});

    // With the engine running, switching, deleting and restarting are all locked.
    script([](StudioViewState& s) { s.isRunning = true; });
    EXPECT_FALSE(switchTo->isEnabled());
    EXPECT_FALSE(button("Delete BF16 Full Precision weights")->isEnabled());
    EXPECT_FALSE(button("Restart Engine")->isEnabled());
}

TEST_F(ModelsPaneTest, DeletingAsksFirstAndOnlyTheDestructiveChoiceDeletes) {
    ModelInfoDTO q8 = q8Checkpoint();
    q8.downloaded = true;
    showStatus(100, {q8});
    auto* pane = window->modelsPane();
    // Delete Weights comes last, so the earlier rounds also prove that dismissing leaves the card
    // and its Delete button in place.
    for (const char* way : {"Cancel", "Escape", "Delete Weights"}) {
        SCOPED_TRACE(way);
        click("Delete Q8 Balanced weights");
        ASSERT_TRUE(pane->precisionPendingDelete().has_value());
        QMessageBox* alert = pane->deleteConfirmation();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->text(), "Delete Q8 Balanced?");
        EXPECT_EQ(alert->informativeText(),
                  "Removes cached HuggingFace weights (~3.56 GB) from disk. You can re-download anytime; Vurur Arizu "
                  "continues working offline.");
        if (std::string(way) == "Escape") {
            // Escape is sent to the box itself, as a keyboard user would press it.
            QTest::keyClick(alert, Qt::Key_Escape);
        } else {
            for (QAbstractButton* choice : alert->buttons())
                if (choice->text() == way)
                    choice->click();
        }
        settle();
        // Each of the three ways clears the pending precision, so the next round starts fresh.
        EXPECT_FALSE(pane->precisionPendingDelete().has_value());
    }
    EXPECT_EQ(calls("deleteModelWeights"), 1u) << "only the destructive button deletes";
    EXPECT_EQ(argumentsOf("deleteModelWeights"), std::vector<std::string>{"q8"});
}

TEST_F(ModelsPaneTest, TheErrorBannerRetriesQ8AndDismisses) {
    showStatus(100);
    EXPECT_FALSE(shows("Dismiss model error"));
    script([](StudioViewState& s) { s.modelDownloadError = "Not enough free disk space (4.0 GB available; BF16 needs ~7.7 GB)."; });
    EXPECT_TRUE(showsText("Not enough free disk space (4.0 GB available; BF16 needs ~7.7 GB)."));
    // Retry always asks for q8, even though the error text names BF16.
    click("Retry Q8");
    EXPECT_EQ(argumentsOf("startModelDownload"), std::vector<std::string>{"q8"});
    click("Dismiss model error");
    EXPECT_FALSE(vm.modelDownloadError().has_value());
    EXPECT_FALSE(shows("Dismiss model error"));
}

TEST_F(ModelsPaneTest, DownloadAndRestartReachTheirOwners) {
    showStatus(100);
    click("Download BF16 Full Precision");
    EXPECT_EQ(argumentsOf("startModelDownload"), std::vector<std::string>{"bf16"});
    click("Restart Engine");
    EXPECT_EQ(engine().restartCalls, 1);
}

TEST_F(ModelsPaneTest, TheRuntimeCardFollowsTheEngine) {
    // 47821 is the default port, and setBridge moves the card to the new one.
    EXPECT_TRUE(showsText("CPU (OpenBLAS) \u00b7 Port 127.0.0.1:47821"));
    engine().setBridge(47833, "token");
    settle();
    EXPECT_TRUE(showsText("CPU (OpenBLAS) \u00b7 Port 127.0.0.1:47833"));

    struct Case {
        const char* name;
        EngineState state;
        QColor colour;
    } cases[] = {
        {"ready, loaded", EngineState::ready(true, "q8", true), WCAGStatusColors::successText()},
        {"ready, not loaded", EngineState::ready(false, "q8", true), QColor(0, 122, 255)},
        {"ready, checkpoint missing", EngineState::ready(true, "q8", false), WCAGStatusColors::warningText()},
        {"starting", EngineState::starting(), WCAGStatusColors::warningText()},
        {"error", EngineState::error("boom"), WCAGStatusColors::errorText()},
        {"stopped", EngineState::stopped(), QColor(142, 142, 147)},
    };
    // Judging by the case names, a missing checkpoint outranks loaded and gives the warning
    // colour, not loaded gives blue, and stopped gives grey.
    for (const Case& c : cases) EXPECT_EQ(runtimeDotColor(c.state), c.colour) << c.name;
}

}  // namespace
}  // namespace qv::app::settings::testing
