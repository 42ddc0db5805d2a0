// The watch recipe as the view model keeps it: stored on every change, the watch started,
// restarted only for the folders it depends on, and stopped; watched files queued in the recipe's
// mode; the outputs written after each conversion; and the watcher's problems reported.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/viewmodels/tests/view_model_fixture.h"
#include "services/batch/batch_discovery.h"

namespace qv::app::testing {
namespace {

namespace fs = std::filesystem;

// Appended after the folder's own message with one space, as the expectations at 128 and 137 show;
// these tests compare whole strings, so the view model's wording must match this text exactly.
constexpr const char* kAccessHint = "Check that the folder exists and is readable, then try again.";
// The SVG text that every answered trace returns as the winner's; the unknown-preset test reads
// art.svg back and expects these exact bytes.
constexpr const char* kWatchArt =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><rect width=\"10\" height=\"10\" "
    "fill=\"#123456\"/></svg>";

class WatchRecipes : public ViewModelTest {
  protected:
    // Each test gets a fresh "inbox" under the scratch folder, created on disk before anything
    // starts watching it or writes outputs into it.
    WatchRecipes() {
        watched = scratch / "inbox";
        fs::create_directories(watched);
    }
    // The fake watcher held by the fakes: tests read its recorded start calls and ended
    // conversions, and drive it with deliver and report.
    FakeFolderWatcher& watcher() { return *fakes->folderWatcher; }
    // Gives an empty string when no toast is shown, so expectations can compare text without first
    // checking the optional.
    std::string toast() const { return vm->toastNotice() ? vm->toastNotice()->message : ""; }
    // The view model asks the desktop's folder panel for a folder, so the panel's answer is set to
    // the inbox first; an ASSERT inside this helper returns only from the helper, not from the
    // test.
    void startWatching() {
        fakes->desktop->folderPanelChoice = watched;
        vm->startWatchingFolder();
        ASSERT_TRUE(watcher().isWatching());
    }
    // Decodes the JSON kept under the settings key, so a test checks what was persisted rather
    // than only the in-memory recipe.
    WatchRecipe stored() {
        return nlohmann::json::parse(fakes->settings().value("quorvel.watchRecipe.v1").toString().toStdString())
            .get<WatchRecipe>();
    }
    // Hands the image to the view model as the watcher does and answers its trace.
    void convertWatched(const fs::path& file) {
        // The count before delivery lets the wait below notice this file's end and not one
        // reported earlier.
        const std::size_t ended = watcher().endedConversions.size();
        watcher().deliver({file});
        // Lets the delivered file become a queued session whose trace is pending before
        // finishTrace answers it.
        settle();
        // One candidate named "greedy" scoring 0.97 with kWatchArt as its SVG, which also wins.
        finishTrace(resultOf({candidate("greedy", 0.97, kWatchArt)}, "greedy"));
        // The watcher is told a conversion ended only after its outputs are handled, so once this
        // returns the output files can be checked.
        ASSERT_TRUE(processEventsUntil([&] { return watcher().endedConversions.size() > ended; }));
    }

    fs::path watched;
};

TEST_F(WatchRecipes, EveryChangeIsStoredAndOnlyTheWatchedFoldersRestartTheWatch) {
    // A fresh view model starts from the default-constructed recipe.
    EXPECT_EQ(vm->watchRecipe(), WatchRecipe{});
    startWatching();
    ASSERT_EQ(watcher().startCalls.size(), 1u);
    // The first start also converts files already in the folder; the restart checked at 77 does
    // not.
    EXPECT_TRUE(watcher().startCalls[0].processExisting);
    // The default output folder is "quorvel_out" inside the watched folder, and the watcher is
    // told to exclude it so written outputs are not picked up as new images.
    EXPECT_EQ(watcher().startCalls[0].excludedOutputDir, watched / "quorvel_out");
    EXPECT_EQ(toast(), "Watching inbox");

    vm->toggleWatchOutputFormat(WatchOutputFormat::svg);  // the only one
    EXPECT_EQ(vm->watchRecipe().outputFormats, std::set<WatchOutputFormat>{WatchOutputFormat::svg});
    // Toggling dxf twice adds it and then removes it again, and each toggle is persisted at once,
    // as stored() shows.
    vm->toggleWatchOutputFormat(WatchOutputFormat::dxf);
    EXPECT_EQ(stored().outputFormats, (std::set<WatchOutputFormat>{WatchOutputFormat::svg, WatchOutputFormat::dxf}));
    vm->toggleWatchOutputFormat(WatchOutputFormat::dxf);
    EXPECT_EQ(stored().outputFormats, std::set<WatchOutputFormat>{WatchOutputFormat::svg});
    // Mode, preset and manifest only shape later conversions, so changing them saves the recipe
    // without a new start call.
    WatchRecipe recipe = vm->watchRecipe();
    recipe.traceMode = TraceMode::fast;
    recipe.presetID = "cut-ready";
    recipe.writeManifestJSON = false;
    vm->setWatchRecipe(recipe);
    EXPECT_EQ(stored(), recipe);
    EXPECT_EQ(watcher().startCalls.size(), 1u) << "mode, preset, formats and manifest never restart";

    // Whether subfolders are watched changes what the watcher covers, so this change restarts it.
    recipe.watchSubfolders = false;
    vm->setWatchRecipe(recipe);
    ASSERT_EQ(watcher().startCalls.size(), 2u);
    EXPECT_FALSE(watcher().startCalls[1].watchSubfolders);
    EXPECT_FALSE(watcher().startCalls[1].processExisting);

    // Choosing an output folder restarts the watch so the watcher excludes the new folder instead
    // of the default one.
    fakes->desktop->folderPanelChoice = scratch / "exports";
    vm->chooseWatchOutputDirectory();
    EXPECT_EQ(fakes->desktop->folderPrompts.back(), "Choose Watch Output Directory");
    ASSERT_EQ(watcher().startCalls.size(), 3u);
    EXPECT_EQ(watcher().startCalls[2].excludedOutputDir, scratch / "exports");
    // Resetting returns the path to nullopt, meaning the default subfolder, and restarts once
    // more: four starts in all.
    vm->resetWatchOutputDirectory();
    EXPECT_EQ(vm->watchRecipe().outputDirectoryPath, std::nullopt);
    EXPECT_EQ(watcher().startCalls.size(), 4u);
}

TEST_F(WatchRecipes, TheWatchedFolderNeverBecomesItsOwnOutputFolder) {
    // Chosen as the output while it is watched: refused, the recipe unchanged.
    startWatching();
    // The panel answers with the watched folder itself as the output folder.
    fakes->desktop->folderPanelChoice = watched;
    vm->chooseWatchOutputDirectory();
    EXPECT_EQ(vm->watchConfigError(), "Output directory cannot match the active watched folder \"inbox\".");
    EXPECT_EQ(vm->watchRecipe().outputDirectoryPath, std::nullopt);

    // Typed as the output while it is watched: reverted, and watched with the default subfolder.
    WatchRecipe recipe = vm->watchRecipe();
    // A trailing slash still counts as the same folder, so this path is refused just like the
    // plain one.
    recipe.outputDirectoryPath = watched.string() + "/";
    vm->setWatchRecipe(recipe);
    EXPECT_EQ(vm->watchRecipe().outputDirectoryPath, std::nullopt);
    EXPECT_EQ(vm->watchConfigError(),
              "Output directory cannot be the same as the watched folder. Reverted to default subfolder.");
    // The watch keeps running and again excludes the default subfolder.
    EXPECT_TRUE(watcher().isWatching());
    EXPECT_EQ(watcher().startCalls.back().excludedOutputDir, watched / "quorvel_out");

    // Stored as the output before the watch starts: no watch.
    vm->stopWatchingFolder();
    EXPECT_EQ(toast(), "Watch Folder stopped");
    EXPECT_EQ(vm->watchConfigError(), std::nullopt);
    // While nothing is watched, the same path is stored without complaint; the clash is only
    // caught when the watch starts.
    recipe.outputDirectoryPath = watched.string();
    vm->setWatchRecipe(recipe);
    fakes->desktop->folderPanelChoice = watched;
    vm->startWatchingFolder();
    EXPECT_FALSE(watcher().isWatching());
    // rfind with position 0 finds the text only at the start, so this checks that the error begins
    // with the given prefix.
    EXPECT_EQ(vm->watchConfigError()->rfind("Watch Output Dir cannot be the same as the watched folder", 0), 0u);
    EXPECT_EQ(toast(), "Choose a separate Watch Output Dir");
}

TEST_F(WatchRecipes, AFolderThatCannotBeWatchedOrThatGoesAwaySaysWhatToCheck) {
    // An empty choice stands for a cancelled panel: no start is attempted and no error is set.
    fakes->desktop->folderPanelChoice.reset();
    vm->startWatchingFolder();
    EXPECT_TRUE(watcher().startCalls.empty()) << "the panel was cancelled";

    // The fake's start fails; the error names the folder and adds the access hint.
    watcher().startSucceeds = false;
    fakes->desktop->folderPanelChoice = watched;
    vm->startWatchingFolder();
    EXPECT_EQ(vm->watchConfigError(), std::string("Could not open \"inbox\" for watching. ") + kAccessHint);
    EXPECT_EQ(toast(), "Could not watch inbox");

    watcher().startSucceeds = true;
    startWatching();
    EXPECT_EQ(vm->watchConfigError(), std::nullopt);
    // A folderUnavailable problem stops the watch; its message plus the hint becomes the error,
    // and the toast is a warning.
    watcher().report({FolderWatchProblem::Kind::folderUnavailable, watched,
                      "The watched folder \"inbox\" can no longer be read."});
    EXPECT_FALSE(watcher().isWatching());
    EXPECT_EQ(vm->watchConfigError(), std::string("The watched folder \"inbox\" can no longer be read. ") + kAccessHint);
    EXPECT_EQ(toast(), "Stopped watching inbox");
    EXPECT_EQ(vm->toastNotice()->style, ToastStyle::warning);
}

TEST_F(WatchRecipes, WatchedFilesAreQueuedInTheRecipesModeAndWriteTheRecipesOutputs) {
    // The recipe is set before watching, so facetor mode and the svg and eps formats apply from
    // the first file.
    WatchRecipe recipe;
    recipe.traceMode = TraceMode::facetor;
    recipe.outputFormats = {WatchOutputFormat::svg, WatchOutputFormat::eps};
    vm->setWatchRecipe(recipe);
    // One image already lies in the folder; the first start's processExisting makes it the single
    // queued session.
    watcher().existingFiles = {image("inbox/old.png")};
    startWatching();
    settle();
    ASSERT_EQ(vm->sessions().size(), 1u);
    const SessionItem& session = vm->sessions().front();
    EXPECT_EQ(session.mode, TraceMode::facetor);
    EXPECT_TRUE(session.isFromWatchFolder);
    // The session's root is compared in canonical form, the same form used for the output paths.
    EXPECT_EQ(session.watchedRootURL, BatchRunner::canonicalURL(watched));
    finishTrace(resultOf({candidate("greedy", 0.97, kWatchArt)}, "greedy"));
    ASSERT_TRUE(processEventsUntil([&] { return !watcher().endedConversions.empty(); }));
    EXPECT_EQ(watcher().endedConversions[0], watched / "old.png");
    // Outputs take the image's stem in the default subfolder, one per format, plus the manifest
    // that the default recipe keeps.
    EXPECT_TRUE(fs::exists(watched / "quorvel_out/old.svg"));
    EXPECT_TRUE(fs::exists(watched / "quorvel_out/old.eps"));
    EXPECT_TRUE(fs::exists(watched / "quorvel_out/quorvel_manifest.json"));
    EXPECT_FALSE(vm->errorBanner().has_value());
}

TEST_F(WatchRecipes, AFailedTraceEndsTheFilesConversionAndAFailedWriteShowsTheBanner) {
    startWatching();
    watcher().deliver({image("inbox/broken.png")});
    settle();
    // The engine's pending conversion fails; the watcher is still told the file's conversion
    // ended, so it is not left waiting on it.
    fakes->engine->conversions.failPending(std::runtime_error("Could not decode image"));
    settle();
    EXPECT_EQ(watcher().endedConversions, std::vector<fs::path>{watched / "broken.png"});

    WatchRecipe recipe = vm->watchRecipe();
    // A plain file named "blocked" means "blocked/out" cannot be created as a folder, so writing
    // outputs there fails.
    std::ofstream(scratch / "blocked") << "a file where the output folder would be";
    recipe.outputDirectoryPath = (scratch / "blocked/out").string();
    vm->setWatchRecipe(recipe);
    convertWatched(image("inbox/fine.png"));
    ASSERT_TRUE(vm->errorBanner().has_value());
    // The banner must begin with this prefix; the streamed text prints the full banner when it
    // does not.
    EXPECT_EQ(vm->errorBanner()->rfind("Watch recipe export failed: ", 0), 0u) << *vm->errorBanner();
    EXPECT_EQ(vm->sessions().front().errorMessage, std::nullopt) << "the session itself stays completed";
}

TEST_F(WatchRecipes, AnUnknownPresetIsNamedAndTheTracedSVGIsWritten) {
    WatchRecipe recipe;
    // Neither "cut-ready" nor a machine preset, so the preset counts as unknown.
    recipe.presetID = "sticker_cutter";
    vm->setWatchRecipe(recipe);
    startWatching();
    convertWatched(image("inbox/art.png"));
    EXPECT_EQ(vm->watchConfigError(),
              "The watch recipe's preset \"sticker_cutter\" is not one this build knows; outputs are written without it.");
    std::ifstream written(watched / "quorvel_out/art.svg");
    // Read whole: with no usable preset the SVG is written exactly as traced.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), kWatchArt);
}

TEST_F(WatchRecipes, WithTheAutomaticExportOffNothingIsWrittenButTheConversionEnds) {
    // With automatic export off, convertWatched still returns because the end is reported, but no
    // output folder is ever created.
    watcher().setAutoExportToSubfolder(false);
    startWatching();
    convertWatched(image("inbox/quiet.png"));
    EXPECT_FALSE(fs::exists(watched / "quorvel_out"));
}

TEST_F(WatchRecipes, TheCopiedCommandIsTheRecipesBatchLine) {
    // The QA threshold and fallback switch are passed into the command along with the recipe.
    vm->setQaMinSSIM(0.9);
    vm->setAutoFallbackFacetor(false);
    // Copied once before watching (no folder in the command) and once while watching the inbox.
    vm->copyEquivalentWatchCLICommand();
    startWatching();
    vm->copyEquivalentWatchCLICommand();
    const std::vector<std::string>& copies = fakes->desktop->plainTextCopies;
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0], vm->watchRecipe().equivalentCLICommand(std::nullopt, 0.9, false));
    EXPECT_EQ(copies[1], vm->watchRecipe().equivalentCLICommand(watched, 0.9, false));
    EXPECT_EQ(toast(), "Copied equivalent CLI batch command");
}

}  // namespace
}  // namespace qv::app::testing
