// Saving the selected result through save panels (SVG, PNG at a scale, vector PDF, timelapse,
// DXF, EPS, separations), what every save reports, and every session's SVG into one folder. An
// export writes the candidate's document with its pending edits applied, never a partial trace.

#include <fstream>

#include <gtest/gtest.h>

#include "app/viewmodels/tests/view_model_fixture.h"

namespace qv::app::testing {
namespace {

namespace fs = std::filesystem;

// The document of the session made in SetUp. Its single colour, #0000ff, is the marker the tests
// look for in saved bytes, which tells the candidate's own document apart from an edited copy or a
// streamed partial trace.
const std::string kBlueArt = inkedSquare("#0000ff");

// Copies each byte into one char with no decoding, so std::string::find can search the bytes a
// save panel received for a colour or an id.
std::string textOf(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Reads the whole file in binary mode, so the text comes back byte for byte. A file that cannot be
// opened gives an empty string, which makes the find checks on it fail rather than throw.
std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FileExports : public ViewModelTest {
  protected:
    void SetUp() override {
        // The source size of 300 by 200 is what the PNG scale multiplies and what the vector PDF
        // keeps. Setting hasTimelapse to true lets the timelapse export reach the engine instead
        // of being refused.
        CompleteResultDTO result = resultOf({candidate("greedy", 0.99, kBlueArt)}, "greedy");
        result.origWidth = 300;
        result.origHeight = 200;
        result.hasTimelapse = true;
        // The file name Logo.png gives the session its title, and the stem Logo starts every
        // proposed file name below.
        logo = tracedSession(result, "Logo.png");
        // The panel answers with Logo.out whatever name was proposed, so a successful save's toast
        // names Logo.out. That shows the toast reports the chosen file, not the proposal.
        fakes->desktop->chooseSaveLocation("/home/user/Exports/Logo.out");
    }
    FakeStudioEngineBackend& engine() { return *fakes->engine; }
    FakeDesktopIntegrations& desktop() { return *fakes->desktop; }
    // Returns an empty string when no notice is up, so a test can compare with an empty string to
    // assert that nothing was reported.
    std::string toast() const { return vm->toastNotice() ? vm->toastNotice()->message : ""; }

    QUuid logo;
};

TEST_F(FileExports, EachFormatProposesTheTitlesNameAndTheEngineMakesItsBytes) {
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    // Each engine-made format needs its own queued answer, or its call stays pending. The SVG has
    // none because its bytes are the candidate's document itself.
    engine().pngExports.queueResult(bytes);
    engine().timelapses.queueResult(bytes);
    engine().dxfExports.queueResult(bytes);
    engine().epsExports.queueResult(bytes);
    engine().separationExports.queueResult(bytes);
    // Registration marks are turned off here, and the separations call below must carry
    // includeRegistrationMarks as false.
    vm->setIncludeRegMarks(false);
    vm->saveSVGFile();
    vm->savePNGFile(2);
    vm->saveTimelapseGIF();
    vm->saveDXFFile();
    vm->saveEPSFile();
    vm->saveSeparationsZIP();
    // Names follow the title's stem: a plain extension for single documents, @2x for the scale 2
    // PNG, and a -timelapse or -separations suffix for the two derived files. Each panel offers
    // exactly one file type.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Logo.svg", "svg"},      {"Logo@2x.png", "png"}, {"Logo-timelapse.gif", "gif"},
        {"Logo.dxf", "dxf"},      {"Logo.eps", "eps"},    {"Logo-separations.zip", "zip"}};
    ASSERT_EQ(desktop().saves.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(desktop().saves[i].defaultName, expected[i].first);
        ASSERT_EQ(desktop().saves[i].allowedTypes.size(), 1u);
        EXPECT_EQ(desktop().saves[i].allowedTypes[0].extension, expected[i].second);
    }
    EXPECT_NE(textOf(desktop().saves[0].data).find("#0000ff"), std::string::npos);
    EXPECT_EQ(desktop().saves[1].data, bytes);
    ASSERT_EQ(engine().pngExports.calls.size(), 1u);
    // A source of 300 by 200 at scale 2 gives the 600 by 400 the PNG call asks for.
    EXPECT_EQ(engine().pngExports.calls[0].width, 600);
    EXPECT_EQ(engine().pngExports.calls[0].height, 400);
    EXPECT_EQ(engine().timelapses.calls[0].jobID, "0123456789ab");
    EXPECT_FALSE(engine().separationExports.calls[0].includeRegistrationMarks);
    // Only the last save's notice remains, and it names the panel's chosen file rather than the
    // proposed name.
    EXPECT_EQ(toast(), "Saved Logo.out");
    // With every export finished the flag is down, so no export is left holding back the next one.
    EXPECT_FALSE(vm->isExportingFile());
}

TEST_F(FileExports, TheVectorPDFIsTheSourcesSizeAndHoldsTheExportFlagUntilItCompletes) {
    // The vector PDF goes through its own save service rather than the desktop panel. It receives
    // the source's 300 by 200 size instead of a scaled pixel size.
    vm->savePDFFile();
    ASSERT_EQ(fakes->vectorPDF->requests.size(), 1u);
    EXPECT_EQ(fakes->vectorPDF->requests[0].defaultName, "Logo.pdf");
    EXPECT_EQ(fakes->vectorPDF->requests[0].origWidth, 300);
    EXPECT_EQ(fakes->vectorPDF->requests[0].origHeight, 200);
    // The flag stays up while the PDF request is unanswered, so the second call is dropped and the
    // request count stays at one.
    EXPECT_TRUE(vm->isExportingFile());
    vm->savePDFFile();
    EXPECT_EQ(fakes->vectorPDF->requests.size(), 1u);
    // A failed save lowers the flag and becomes a banner reading Could not save file: followed by
    // the reason as given.
    fakes->vectorPDF->finish(SaveResult::failed("Permission denied"));
    EXPECT_FALSE(vm->isExportingFile());
    EXPECT_EQ(vm->errorBanner(), "Could not save file: Permission denied");
}

TEST_F(FileExports, AComputingExportInFlightHoldsBackTheOthersButNotTheSVG) {
    vm->savePNGFile(2);  // left pending
    ASSERT_TRUE(vm->isExportingFile());
    // While the PNG's engine call is unanswered, DXF makes no engine call at all. The timelapse is
    // refused with a warning toast and is not sent to the engine.
    vm->saveDXFFile();
    EXPECT_TRUE(engine().dxfExports.calls.empty());
    vm->saveTimelapseGIF();
    EXPECT_EQ(toast(), "Timelapse GIF unavailable for this item.");
    EXPECT_EQ(vm->toastNotice()->style, ToastStyle::warning);
    EXPECT_TRUE(engine().timelapses.calls.empty());
    // The SVG needs no engine work, so it saves at once even with the PNG in flight. That first
    // save is the only one until the PNG bytes come back.
    vm->saveSVGFile();
    EXPECT_EQ(desktop().saves.size(), 1u);
    // Answering the PNG call and letting queued work run opens the PNG's panel afterwards, so
    // saves rise from one to two and the flag drops.
    engine().pngExports.resolvePending({9});
    settle();
    EXPECT_FALSE(vm->isExportingFile());
    EXPECT_EQ(desktop().saves.size(), 2u);
}

TEST_F(FileExports, WhatASaveReportsAndWhatItLeaves) {
    const struct {
        const char* name;
        SaveResult answer;
        std::optional<std::string> banner;
        std::string toast;
    } cases[] = {
        {"cancelled", SaveResult::cancelled(), std::nullopt, ""},
        {"read-only folder", SaveResult::failed("Read-only file system"),
         "Could not save file: Read-only file system", ""},
        {"saved", SaveResult::saved("/tmp/out/Logo@2x.png"), std::nullopt, "Saved Logo@2x.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no banner and with the clock moved on 5000 ms, so the expectations
        // concern only what this save reported.
        vm->setErrorBanner(std::nullopt);
        advance(5000);
        desktop().saveAnswer = c.answer;
        // A PNG result is queued in each case because each save uses one up.
        engine().pngExports.queueResult({1});
        vm->savePNGFile(2);
        EXPECT_EQ(vm->errorBanner(), c.banner);
        EXPECT_EQ(toast(), c.toast);
        EXPECT_FALSE(vm->isExportingFile());
    }
    // The engine's own refusal is shown as it is, and no panel opens.
    const std::size_t panels = desktop().saves.size();
    engine().timelapses.queueFailure(std::runtime_error("No native timelapse frames available."));
    vm->saveTimelapseGIF();
    EXPECT_EQ(vm->errorBanner(), "No native timelapse frames available.");
    EXPECT_EQ(desktop().saves.size(), panels);
    EXPECT_FALSE(vm->isExportingFile());
}

// A width with spaces and a newline around it reads as 120, and 1e2 reads as 100. 3,5 is no number
// because a comma is not taken as a decimal point, and inf, nan, a negative, text and zero give no
// width at all. The version reaches the DXF call as typed, r2000 included, yet splines are on for
// both r2000 and R2000 and off for R12.
TEST_F(FileExports, TheDXFAndEPSOptionsComeFromTheCandidateAndTheWidthIsReadWithoutTheLocale) {
    const struct {
        const char* width;
        const char* version;
        std::optional<double> physicalWidth;
        bool splines;
    } cases[] = {
        {" 120 \n", "R12", 120, false}, {"1e2", "r2000", 100, true}, {"3,5", "R2000", std::nullopt, true},
        {"inf", "R12", std::nullopt, false}, {"nan", "R12", std::nullopt, false},
        {"-2", "R12", std::nullopt, false}, {"abc", "R12", std::nullopt, false}, {"0", "R12", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // The fourth argument, true, is what every EPS call carries as cmyk in each row. The
        // units, in, are passed through unchanged.
        vm->updateExportOptions(c.width, std::string("in"), std::string(c.version), true);
        engine().dxfExports.queueResult({1});
        engine().epsExports.queueResult({1});
        vm->saveDXFFile();
        vm->saveEPSFile();
        // back() is the newest call, the one this row made, because the call list keeps growing
        // across rows.
        const DXFExportOptions& dxf = engine().dxfExports.calls.back().options;
        EXPECT_EQ(dxf.physicalWidth, c.physicalWidth);
        EXPECT_EQ(dxf.units, "in");
        EXPECT_EQ(dxf.version, c.version) << "passed as typed";
        EXPECT_EQ(dxf.useSplines, c.splines);
        EXPECT_TRUE(engine().epsExports.calls.back().options.cmyk);
    }
}

// The canvas renders an edit a moment after it is made; an export made in that moment carried
// the document from before the edit.
TEST_F(FileExports, AnExportRightAfterAnEditContainsTheEdit) {
    // Only 50 ms pass before the save, so the saved bytes must already carry the new colour and
    // none of the old, whatever the canvas shows.
    vm->setColorOverride("#0000ff", "#ff8800");
    advance(50);
    vm->saveSVGFile();
    ASSERT_EQ(desktop().saves.size(), 1u);
    EXPECT_NE(textOf(desktop().saves[0].data).find("#ff8800"), std::string::npos);
    EXPECT_EQ(textOf(desktop().saves[0].data).find("#0000ff"), std::string::npos);
}

// A render that failed leaves the canvas on the document from before the edit; the export still
// carries the edit.
TEST_F(FileExports, AnExportAfterAFailedRenderContainsTheEdit) {
    // The engine render of the edit fails. After the clock moves and queued work runs, the banner
    // shows the failure and the canvas still holds the blue document.
    engine().edits.queueFailure(std::runtime_error("render failed"));
    vm->setColorOverride("#0000ff", "#ff8800");
    advance(100);
    settle();
    ASSERT_EQ(vm->errorBanner(), "render failed");
    ASSERT_EQ(vm->displayedSVGText(), kBlueArt);
    // The export applies the pending colour override itself rather than copying what the canvas
    // shows.
    vm->saveSVGFile();
    ASSERT_EQ(desktop().saves.size(), 1u);
    EXPECT_NE(textOf(desktop().saves[0].data).find("#ff8800"), std::string::npos);
}

// While the session is traced again the canvas shows the new trace's partial SVG: exporting
// wrote that half-made document.
TEST_F(FileExports, AnExportDuringARetraceWritesTheCandidatesDocumentAndAPartialTraceAloneNothing) {
    // An accurate retrace followed by a progress event puts the streamed partial SVG on the
    // canvas, while the session keeps its finished candidate.
    vm->retraceCurrentSession(TraceMode::accurate);
    settle();
    engine().conversions.pendingCall().onProgress(NativePipelineTokenEvent{5, 1, 10, "<svg id='partial'/>"});
    ASSERT_EQ(vm->displayedSVGText(), "<svg id='partial'/>");
    // Both the SVG save and the separations export take the candidate's document. The first
    // carries #0000ff, and the second's SVG text holds no trace of the partial id.
    vm->saveSVGFile();
    engine().separationExports.queueResult({1});
    vm->saveSeparationsZIP();
    ASSERT_EQ(desktop().saves.size(), 2u);
    EXPECT_NE(textOf(desktop().saves[0].data).find("#0000ff"), std::string::npos);
    EXPECT_EQ(engine().separationExports.calls[0].svgText.find("partial"), std::string::npos);

    // A first trace still streaming has no document to export.
    finishTrace(resultOf({candidate("greedy", 0.99, kBlueArt)}, "greedy"));
    enqueue({image("Fresh.png")});
    engine().conversions.pendingCall().onProgress(NativePipelineTokenEvent{5, 1, 10, "<svg id='first'/>"});
    ASSERT_EQ(vm->displayedSVGText(), "<svg id='first'/>");
    // Neither the save nor the design-tool copy does anything here: no third panel opens and no
    // copy is recorded.
    vm->saveSVGFile();
    vm->copyForFigma();
    EXPECT_EQ(desktop().saves.size(), 2u);
    EXPECT_TRUE(desktop().designToolCopies.empty());
}

// ---- every session into one folder ----

class ExportAll : public FileExports {
  protected:
    void SetUp() override {
        // The folder exists before the panel answers with it, so the files are written into a real
        // directory under the scratch space.
        FileExports::SetUp();
        folder = scratch / "exports";
        fs::create_directories(folder);
        desktop().folderPanelChoice = folder;
    }
    QUuid traced(const std::string& file, const std::string& svg) {
        // Traces a session from the given file name with a single candidate whose document is svg,
        // and returns the session's id.
        return tracedSession(resultOf({candidate("greedy", 0.99, svg)}, "greedy"), file);
    }
    std::vector<std::string> written() const {
        // File names are sorted so the comparisons do not depend on the order in which the
        // directory lists them.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder;
};

// Sessions of the same title wrote one file, the later one's replacing the earlier's.
TEST_F(ExportAll, EqualTitlesAreNumberedAndTheToastCountsTheFiles) {
    // A second session titled Logo joins SetUp's one, so two sessions share a title. The newest,
    // first in the list, gets Logo.svg and the older one gets Logo-2.svg.
    traced("second/Logo.png", "<svg id='newer'/>");
    vm->exportAllSVGsToFolder();
    EXPECT_EQ(desktop().folderPrompts.back(), "Export All SVGs Here");
    EXPECT_EQ(written(), (std::vector<std::string>{"Logo-2.svg", "Logo.svg"}));
    EXPECT_NE(fileText(folder / "Logo.svg").find("newer"), std::string::npos) << "the list's first, the newest";
    EXPECT_NE(fileText(folder / "Logo-2.svg").find("#0000ff"), std::string::npos);
    // The toast counts the files written and names the folder by its last component, exports, and
    // the folder is revealed exactly once.
    EXPECT_EQ(toast(), "Exported 2 SVG files to exports");
    EXPECT_EQ(desktop().revealed, std::vector<fs::path>{folder});
}

TEST_F(ExportAll, TitlesBecomeSafeNamesAndAFileAlreadyThereIsKept) {
    // A file already called Logo.svg, with other content, is in the folder before the export and
    // must survive untouched.
    std::ofstream(folder / "Logo.svg") << "precious";
    // The fourth argument sets each new session's title. The three titles below show how a title
    // becomes a file name.
    vm->enqueueFiles({image("a.png")}, std::nullopt, std::nullopt, std::string("../../etc/passwd"));
    settle();
    finishTrace(resultOf({candidate("greedy", 0.99, "<svg id='a'/>")}, "greedy"));
    vm->enqueueFiles({image("b.png")}, std::nullopt, std::nullopt, std::string(".hidden"));
    settle();
    finishTrace(resultOf({candidate("greedy", 0.99, "<svg id='b'/>")}, "greedy"));
    vm->enqueueFiles({image("c.png")}, std::nullopt, std::nullopt, std::string(" /// "));
    settle();
    finishTrace(resultOf({candidate("greedy", 0.99, "<svg id='c'/>")}, "greedy"));
    vm->exportAllSVGsToFolder();
    // From the titles: ../../etc/passwd has its slashes turned into dashes and its leading dots
    // dropped, giving -..-etc-passwd. .hidden loses its leading dot. The spaces around /// go and
    // each slash becomes a dash, giving ---. Logo.svg is already taken, so the SetUp session
    // writes Logo-2.svg.
    EXPECT_EQ(written(),
              (std::vector<std::string>{"---.svg", "-..-etc-passwd.svg", "Logo-2.svg", "Logo.svg", "hidden.svg"}));
    EXPECT_EQ(fileText(folder / "Logo.svg"), "precious");
    // Four sessions were written, and the file that was already there is not counted.
    EXPECT_EQ(toast(), "Exported 4 SVG files to exports");
}

TEST_F(ExportAll, NothingToExportACancelledPanelAndAFolderThatTakesNothing) {
    // With the only traced session deleted there is nothing to export, so no folder panel is shown
    // at all.
    vm->deleteSession(logo, false);
    vm->exportAllSVGsToFolder();
    EXPECT_TRUE(desktop().folderPrompts.empty()) << "no session has a result";

    logo = traced("Logo.png", "<svg/>");
    // Clearing the panel's choice answers the prompt with a cancel: the prompt is counted but no
    // file is written.
    desktop().folderPanelChoice.reset();
    vm->exportAllSVGsToFolder();
    EXPECT_EQ(desktop().folderPrompts.size(), 1u);
    EXPECT_TRUE(written().empty());

    // The chosen folder lies under a path that is a plain file, so the folder cannot be made. The
    // clock moves on 5000 ms first so that the no-toast check concerns only this attempt.
    desktop().folderPanelChoice = scratch / "missing" / "folder-that-is-a-file";
    std::ofstream(scratch / "missing") << "a file where the folder would be";
    advance(5000);
    vm->exportAllSVGsToFolder();
    ASSERT_TRUE(vm->errorBanner().has_value());
    // rfind with position 0 tests whether the message starts with the prefix. Only the prefix is
    // fixed, because the rest is the file system's own reason.
    EXPECT_EQ(vm->errorBanner()->rfind("Batch SVG export failed: ", 0), 0u) << *vm->errorBanner();
    // A failed batch shows only the banner, with no toast and no folder revealed.
    EXPECT_FALSE(vm->toastNotice().has_value());
    EXPECT_TRUE(desktop().revealed.empty());
}

}  // namespace
}  // namespace qv::app::testing
