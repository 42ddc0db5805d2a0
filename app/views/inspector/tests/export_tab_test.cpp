// The Export tab: code copies, file exports, the timelapse and the output metrics.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "app/views/byte_size_text.h"
#include "app/views/inspector/export_inspector_tab.h"
#include "app/views/inspector/tests/inspector_fixture.h"

namespace qv::app::inspector::testing {
namespace {

// Each test opens on the Export tab of one session.
class ExportTabTest : public InspectorTest {
  protected:
    void SetUp() override {
        addSession();
        showTab(InspectorTab::exportTab);
    }
    ExportInspectorTab* tab() const { return qobject_cast<ExportInspectorTab*>(panel->currentTab()); }
};

// While a file export runs, the copy button, the first three file buttons and the timelapse are
// disabled; the fourth file button, the format picker and Inspect stay usable.
TEST_F(ExportTabTest, AnExportUnderWayDisablesTheCopyAndTheSavesOnly) {
    CodeClipboardSection* code = tab()->code();
    ExportFilesSection* files = tab()->files();
    script([](StudioViewState& s) { s.sessions.front().result->hasTimelapse = true; });
    EXPECT_TRUE(code->copyButton()->isEnabled());
    EXPECT_TRUE(files->timelapseButton()->isEnabled());
    script([](StudioViewState& s) { s.isExportingFile = true; });
    EXPECT_FALSE(code->copyButton()->isEnabled());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(files->fileButtons()[std::size_t(i)]->isEnabled());
    EXPECT_FALSE(files->timelapseButton()->isEnabled());
    EXPECT_TRUE(files->fileButtons()[3]->isEnabled());
    EXPECT_TRUE(code->formatPicker()->isEnabled());
    EXPECT_TRUE(code->inspectButton()->isEnabled());
    // The fourth file button switches the inspector to the Cut tab instead of saving.
    click(files->fileButtons()[3]);
    EXPECT_EQ(vm.inspectorTab(), InspectorTab::fabrication);
}

// The session starts without a timelapse, so the button is disabled and its tooltip gives the
// reason.
TEST_F(ExportTabTest, WithoutATimelapseItsButtonStepsBackAndSaysWhy) {
    TimelapseButton* timelapse = tab()->files()->timelapseButton();
    EXPECT_FALSE(timelapse->isEnabled());
    EXPECT_EQ(timelapse->toolTip(), QStringLiteral("Available for AI traces only"));
    script([](StudioViewState& s) { s.sessions.front().result->hasTimelapse = true; });
    EXPECT_TRUE(timelapse->isEnabled());
    click(timelapse);
    EXPECT_EQ(calls("saveTimelapseGIF"), 1u);
}

TEST_F(ExportTabTest, TheFileButtonsCallTheirSaves) {
    const std::array<QPushButton*, 4>& buttons = tab()->files()->fileButtons();
    click(buttons[0]);
    click(buttons[1]);
    click(buttons[2]);
    EXPECT_EQ(calls("saveSVGFile"), 1u);
    // PNG saves are called with "2" as their argument.
    EXPECT_EQ(argumentsOf("savePNGFile"), std::vector<std::string>{"2"});
    EXPECT_EQ(calls("savePDFFile"), 1u);
}

// Index 3 of the six formats is Vue SFC, passed to copyCodeFormat as "vue_sfc" with "false" as the
// second argument.
TEST_F(ExportTabTest, CopyUsesTheChosenFormatAndLeavesTheCanvasAlone) {
    CodeClipboardSection* code = tab()->code();
    QComboBox* formats = code->formatPicker();
    ASSERT_EQ(formats->count(), 6);
    EXPECT_EQ(formats->itemText(1), QStringLiteral("Min SVG"));
    EXPECT_EQ(formats->itemText(5), QStringLiteral("SwiftUI Shape"));
    formats->setCurrentIndex(3);
    // activated is emitted by hand because setCurrentIndex does not emit it.
    emit formats->activated(3);
    EXPECT_EQ(vm.codeFormat(), CodeExportFormat::vueSFC);
    EXPECT_EQ(code->copyButton()->accessibleName(), QStringLiteral("Copy Vue SFC to clipboard"));
    click(code->copyButton());
    EXPECT_EQ(argumentsOf("copyCodeFormat"), (std::vector<std::string>{"vue_sfc", "false"}));
    // Copying leaves the canvas in vector mode; only Inspect switches it to code and refreshes the
    // preview.
    EXPECT_EQ(vm.canvasMode(), CanvasDisplayMode::vector);
    click(code->inspectButton());
    EXPECT_EQ(vm.canvasMode(), CanvasDisplayMode::code);
    EXPECT_EQ(calls("refreshCodePreview"), 1u);
}

TEST_F(ExportTabTest, MetricsShowSizeShapesAndScores) {
    const std::array<QLabel*, 3>& values = tab()->metrics()->values();
    // Compared with byteSizeText of the fixture's 12,345 bytes rather than with a fixed string.
    EXPECT_EQ(values[0]->text(), byteSizeText(12'345));
    EXPECT_EQ(values[1]->text(), QStringLiteral("42"));
    EXPECT_EQ(values[2]->text(), QStringLiteral("97.3% / 85.0%"));
    // Scores of 1.0 and 0.0 show as 100.0% / 0.0% with one decimal, and the count reads 0.
    editState([](CandidateSessionState& s) { s.metrics = {1.0, 0.0, 0, 0, 0}; });
    EXPECT_EQ(values[1]->text(), QStringLiteral("0"));
    EXPECT_EQ(values[2]->text(), QStringLiteral("100.0% / 0.0%"));
}

}  // namespace
}  // namespace qv::app::inspector::testing
