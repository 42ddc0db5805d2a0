// The Batch & QA pane: the quality switches and gate, the watch folder's rows and the recipe
// editor, and the command line its copy button puts on the clipboard.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QTest>

#include "app/views/inspector/segmented_control.h"
#include "app/views/settings/batch_settings_pane.h"
#include "app/views/settings/tests/settings_fixture.h"

namespace qv::app::settings::testing {
namespace {

// Shows the Batch & QA tab on construction and adds helpers: one drives the fake watcher, one
// edits the recipe through script, one reads what the copy button put on the clipboard, and one
// finds format boxes by their text.
class BatchPaneTest : public SettingsTest {
  protected:
    BatchPaneTest() { showTab(SettingsTab::batch); }

    void watch(const std::filesystem::path& folder) {
        // settle lets the queued updates reach the pane before the test looks at it.
        watcher().start(folder, true, std::nullopt, false, {});
        settle();
    }
    void setRecipe(const std::function<void(WatchRecipe&)>& edit) {
        // Only the recipe inside the scripted state is edited; the other fields stay as they are.
        script([&](StudioViewState& s) { edit(s.watchRecipe); });
    }
    // What the copy button puts on the clipboard, through the real view model.
    std::string copiedCommand() {
        // Forwarding is on only for this click, so the click reaches the real view model that
        // builds and copies the command, and later clicks go back to being only recorded.
        vm.forwardCalls = true;
        click("Copy Equivalent CLI Command");
        vm.forwardCalls = false;
        // An empty clipboard log fails the check but returns an empty string, so back() is never
        // called on an empty vector.
        EXPECT_FALSE(desktop().plainTextCopies.empty());
        return desktop().plainTextCopies.empty() ? "" : desktop().plainTextCopies.back();
    }
    // A click on the box's square, which takes it whatever the cell's width.
    void tick(QCheckBox* box) {
        ASSERT_NE(box, nullptr);
        // x = 6 lands on the indicator at the box's left edge, vertically centred, so the click
        // toggles the box however wide the cell is.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        settle();
    }
    QCheckBox* formatBox(const QString& label) const {
        // The first box anywhere in the window whose text matches exactly wins.
        for (QCheckBox* box : window->findChildren<QCheckBox*>())
            if (box->text() == label)
                return box;
        return nullptr;
    }
};

TEST_F(BatchPaneTest, TheDefaultRecipeCopiesItsCommandByteForByte) {
    // The default recipe watches the placeholder folder recursively in accurate mode, writes SVG
    // only, and carries the 0.95 gate and auto-fallback. The copy also raises one success toast.
    EXPECT_EQ(copiedCommand(),
              "quorvel batch '/path/to/watch-folder' --out-dir '/path/to/watch-folder/quorvel_out' -r --watch --mode "
              "accurate --formats svg --min-ssim 0.95 --auto-fallback");
    EXPECT_EQ(argumentsOf("showToast"), (std::vector<std::string>{"Copied equivalent CLI batch command", "success", "none"}));
}

TEST_F(BatchPaneTest, TheCommandFollowsTheRecipeAndTheGate) {
    struct Case {
        const char* name;
        std::function<void(WatchRecipe&)> recipe;
        double gate;
        bool fallback;
        std::string expectedPart;
        bool endsTheCommand = true;
    } cases[] = {
        {"all seven formats in fixed order",
         [](WatchRecipe& r) {
             // Whatever order they are listed in here, the expected command names them as svg,
             // cut-svg, dxf, eps, separations, tsx, png.
             r.outputFormats = {WatchOutputFormat::png2x, WatchOutputFormat::reactTSX, WatchOutputFormat::svg,
                                WatchOutputFormat::separationsZip, WatchOutputFormat::eps, WatchOutputFormat::dxf,
                                WatchOutputFormat::cutSvg};
         },
         0.95, true, "--formats svg,cut-svg,dxf,eps,separations,tsx,png --min-ssim 0.95 --auto-fallback"},
        {"0.9 written with two decimals", [](WatchRecipe&) {}, 0.9, false, "--formats svg --min-ssim 0.90"},
        {"the tracer's mode word", [](WatchRecipe& r) { r.traceMode = TraceMode::facetor; }, 0.95, true,
         "--watch --mode facetor --formats", false},
        {"a preset in quotes", [](WatchRecipe& r) { r.presetID = "cut-ready"; }, 0.95, true,
         "--mode accurate --preset 'cut-ready' --formats svg", false},
        {"no subfolders, no -r", [](WatchRecipe& r) { r.watchSubfolders = false; }, 0.95, true,
         "/quorvel_out' --watch --mode", false},
    };
    // Each case starts from a fresh default recipe, so one case's edits never carry into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script([&](StudioViewState& s) {
            s.watchRecipe = WatchRecipe{};
            c.recipe(s.watchRecipe);
            s.qaMinSSIM = c.gate;
            s.autoFallbackFacetor = c.fallback;
        });
        const std::string command = copiedCommand();
        EXPECT_NE(command.find(c.expectedPart), std::string::npos) << command;
        // endsTheCommand separates parts that close the command from parts in its middle. The last
        // check ties a trailing --auto-fallback to the fallback switch alone.
        EXPECT_EQ(command.ends_with(c.expectedPart), c.endsTheCommand) << command;
        EXPECT_EQ(command.ends_with(" --auto-fallback"), c.fallback) << command;
    }
}

TEST_F(BatchPaneTest, AQuoteInTheWatchedFolderIsQuotedInBothPaths) {
    // In both the watched path and the output path built from it, the apostrophe becomes '\''
    // (close quote, escaped quote, reopen).
    watch("/srv/it's here");
    const std::string command = copiedCommand();
    EXPECT_TRUE(command.starts_with("quorvel batch '/srv/it'\\''s here' --out-dir '/srv/it'\\''s here/quorvel_out' -r"))
        << command;
}

TEST_F(BatchPaneTest, TheGateSliderIsBoundedAndWritesTheGate) {
    // The slider works in whole percent from 85 to 99.
    auto* slider = named<QSlider>("Minimum Visual Match threshold");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->minimum(), 85);
    EXPECT_EQ(slider->maximum(), 99);
    struct Case {
        double stored;
        const char* shown;
        int position;
    } cases[] = {{0.95, "95%", 95}, {0.85, "85%", 85}, {0.99, "99%", 99}, {0.5, "85%", 85}, {1.2, "99%", 99}, {0.905, "91%", 91}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        script([&](StudioViewState& s) { s.qaMinSSIM = c.stored; });
        EXPECT_TRUE(showsText(c.shown));
        EXPECT_EQ(slider->value(), c.position);
        EXPECT_EQ(slider->accessibleDescription(), QString::number(c.position) + " percent");
        EXPECT_DOUBLE_EQ(vm.qaMinSSIM(), c.stored) << "showing a value never writes it";
    }
    slider->setFocus();
    // Keys move the slider and write the gate back: Home gives 0.85, one Right step adds 0.01, and
    // End gives 0.99.
    QTest::keyClick(slider, Qt::Key_Home);
    EXPECT_DOUBLE_EQ(vm.qaMinSSIM(), 0.85);
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(vm.qaMinSSIM(), 0.86);
    EXPECT_TRUE(showsText("86%"));
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_DOUBLE_EQ(vm.qaMinSSIM(), 0.99);
}

TEST_F(BatchPaneTest, TheQualitySwitchesWriteTheViewModel) {
    // The expectations imply that isolation starts off and fallback starts on, and that each click
    // flips its flag.
    click("Automatically isolate foreground (on-device subject isolation)");
    EXPECT_TRUE(vm.autoVisionBGRemoval());
    click("Auto-fallback to Vurur Arizu when match falls below threshold");
    EXPECT_FALSE(vm.autoFallbackFacetor());
}

// While SVG is the only ticked format its box is disabled, so the recipe cannot be left with no
// format. Ticking PNG enables SVG again, and unticking SVG then locks PNG instead.
TEST_F(BatchPaneTest, TheLastFormatCannotBeUnticked) {
    vm.forwardCalls = true;
    QCheckBox* svg = formatBox("SVG");
    QCheckBox* png = formatBox("PNG @2x");
    ASSERT_NE(svg, nullptr);
    ASSERT_NE(png, nullptr);
    EXPECT_TRUE(svg->isChecked());
    EXPECT_FALSE(svg->isEnabled());
    tick(png);
    EXPECT_TRUE(png->isChecked());
    EXPECT_TRUE(svg->isEnabled());
    EXPECT_TRUE(png->isEnabled());
    tick(svg);
    EXPECT_EQ(vm.watchRecipe().outputFormats, std::set<WatchOutputFormat>{WatchOutputFormat::png2x});
    EXPECT_FALSE(png->isEnabled());
    EXPECT_EQ(argumentsOf("toggleWatchOutputFormat"), std::vector<std::string>{"svg"});
}

TEST_F(BatchPaneTest, AutoExportOffDisablesOnlyTheOutputGroup) {
    // Turning auto-export off greys out only the output settings (preset, output folder, manifest
    // and format boxes). Watching, trace mode and the copy button stay usable, and a second click
    // restores everything.
    click("Auto-write finished SVG into watch recipe folder");
    EXPECT_FALSE(watcher().autoExportToSubfolder());
    for (const char* name : {"Watch folder export preset", "Choose watch output folder", "Write quorvel manifest JSON"})
        EXPECT_FALSE(named(name)->isEnabled()) << name;
    EXPECT_FALSE(formatBox("DXF (R12)")->isEnabled());
    for (const char* name : {"Watch Subfolders recursively", "Watch folder trace mode", "Copy Equivalent CLI Command"})
        EXPECT_TRUE(named(name)->isEnabled()) << name;

    click("Auto-write finished SVG into watch recipe folder");
    EXPECT_TRUE(named("Watch folder export preset")->isEnabled());
}

TEST_F(BatchPaneTest, RecipeControlsReplaceTheWholeRecipe) {
    vm.forwardCalls = true;
    auto* preset = named<QComboBox>("Watch folder export preset");
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->currentText(), "Standard");
    EXPECT_EQ(preset->count(), 8) << "seven choices and the divider";
    preset->setCurrentIndex(preset->findText("Cut-Ready SVG"));
    // setCurrentIndex alone does not emit activated, which Qt fires only on a user choice, so the
    // test emits it to reach the pane's handler.
    emit preset->activated(preset->currentIndex());
    EXPECT_EQ(vm.watchRecipe().presetID, "cut-ready");
    preset->setCurrentIndex(preset->findText("Standard"));
    emit preset->activated(preset->currentIndex());
    EXPECT_EQ(vm.watchRecipe().presetID, std::nullopt) << "Standard stores no preset, not an empty id";
    EXPECT_EQ(preset->currentText(), "Standard");

    auto* mode = named<inspector::SegmentedControl>("Watch folder trace mode");
    ASSERT_NE(mode, nullptr);
    click(mode->segmentButton("facetor"));
    EXPECT_EQ(vm.watchRecipe().traceMode, TraceMode::facetor);
    click("Watch Subfolders recursively");
    EXPECT_FALSE(vm.watchRecipe().watchSubfolders);
    click("Write quorvel manifest JSON");
    EXPECT_FALSE(vm.watchRecipe().writeManifestJSON);
    // Five whole-recipe writes: two preset picks, the mode, subfolders and the manifest.
    EXPECT_EQ(calls("setWatchRecipe"), 5u);
}

TEST_F(BatchPaneTest, TheOutputFolderRowOffersDefaultOnlyAfterAChoice) {
    // Before any choice the row shows the placeholder default path and hides the reset button.
    // Once the recipe names a folder, reset and choose each reach their view-model call.
    EXPECT_TRUE(showsText("<watched>/quorvel_out"));
    EXPECT_FALSE(shows("Use the default watch output folder"));
    setRecipe([](WatchRecipe& r) { r.outputDirectoryPath = "/srv/out"; });
    EXPECT_TRUE(showsText("/srv/out"));
    click("Use the default watch output folder");
    EXPECT_EQ(calls("resetWatchOutputDirectory"), 1u);
    click("Choose watch output folder");
    EXPECT_EQ(calls("chooseWatchOutputDirectory"), 1u);
}

TEST_F(BatchPaneTest, WatchingShowsTheFolderAndStoppingHidesIt) {
    // The choose button only asks to start watching. The watch itself comes from the fake watcher,
    // after which the folder path, any config error and the reveal button take the choose button's
    // place.
    EXPECT_TRUE(shows("Choose Watch Folder\u2026"));
    click("Choose Watch Folder\u2026");
    EXPECT_EQ(calls("startWatchingFolder"), 1u);

    watch("/srv/art");
    script([](StudioViewState& s) { s.watchConfigError = "Could not restart watcher for \u201cart\u201d."; });
    EXPECT_TRUE(showsText("/srv/art"));
    EXPECT_TRUE(showsText("Could not restart watcher for \u201cart\u201d."));
    EXPECT_FALSE(shows("Choose Watch Folder\u2026"));
    click("Reveal the watched folder in the file manager");
    ASSERT_EQ(desktop().revealed.size(), 1u);
    EXPECT_EQ(desktop().revealed.back(), "/srv/art");

    vm.forwardCalls = true;
    // Stopping with calls forwarded clears the folder and its error row, brings the choose button
    // back and stops the watcher once.
    click("Stop Watching");
    EXPECT_FALSE(showsText("/srv/art"));
    EXPECT_FALSE(shows("Dismiss watch error"));
    EXPECT_TRUE(shows("Choose Watch Folder\u2026"));
    EXPECT_EQ(watcher().stopCalls, 1);
}

TEST_F(BatchPaneTest, AnOutputFolderThatIsTheWatchedOneReverts) {
    // Setting the output folder to the watched folder itself makes the view model revert to the
    // default subfolder and show an error that the dismiss button clears.
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    watch(folder);
    vm.forwardCalls = true;
    WatchRecipe recipe = vm.watchRecipe();
    recipe.outputDirectoryPath = folder.string();
    vm.setWatchRecipe(recipe);
    settle();
    EXPECT_TRUE(showsText("Output directory cannot be the same as the watched folder. Reverted to default subfolder."));
    EXPECT_TRUE(showsText("<watched>/quorvel_out"));
    click("Dismiss watch error");
    EXPECT_FALSE(shows("Dismiss watch error"));
}

TEST_F(BatchPaneTest, AVanishedWatchedFolderStopsTheWatchAndSaysWhy) {
    watch("/srv/art");
    // A folderUnavailable report ends the watch. The message gains advice to check the folder, the
    // choose button returns and the path disappears.
    watcher().report({FolderWatchProblem::Kind::folderUnavailable, "/srv/art", "The folder \u201cart\u201d is gone."});
    settle();
    EXPECT_TRUE(showsText("The folder \u201cart\u201d is gone. Check that the folder exists and is readable, then try again."));
    EXPECT_TRUE(shows("Choose Watch Folder\u2026"));
    EXPECT_FALSE(showsText("/srv/art"));
}

}  // namespace
}  // namespace qv::app::settings::testing
