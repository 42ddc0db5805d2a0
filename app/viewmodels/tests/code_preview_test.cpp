// The code view's text in each format, only the latest generation shown, and the clipboard copies
// of code, SVG and the design tool's SVG.

#include <gtest/gtest.h>

#include "app/viewmodels/tests/view_model_fixture.h"

namespace qv::app::testing {
namespace {

// A distinct colour from the other test files' art, so generated code can be traced to this
// document.
const std::string kCodeArt = inkedSquare("#00aa00");

// The file name is fixed and is never checked by these tests.
NativeExportCodeResponse codeOf(const std::string& code) {
    return {code, "Component.tsx"};
}

class CodePreview : public ViewModelTest {
  protected:
    // The export name is the source file's stem, so "Badge.png" yields "Badge".
    void SetUp() override { tracedSession(resultOf({candidate("greedy", 0.99, kCodeArt)}, "greedy"), "Badge.png"); }
    ScriptedOperation<CodeExportCall, NativeExportCodeResponse>& exports() { return fakes->engine->codeExports; }
    // An empty string stands for no toast.
    std::string toast() const { return vm->toastNotice() ? vm->toastNotice()->message : ""; }
    const std::vector<std::string>& copies() const { return fakes->desktop->plainTextCopies; }
};

// The plain SVG format never calls the exporter. Every other format sends a call with the
// session's name and the option defaults checked below.
TEST_F(CodePreview, TheSVGFormatShowsTheDisplayedSVGAndTheOthersAskTheExporter) {
    vm->refreshCodePreview();
    EXPECT_EQ(vm->codePreviewText(), *vm->displayedSVGText());
    EXPECT_TRUE(exports().calls.empty());

    vm->setCodeFormat(CodeExportFormat::reactTSX);
    vm->refreshCodePreview();  // left pending
    ASSERT_EQ(exports().calls.size(), 1u);
    const CodeExportCall& call = exports().calls[0];
    EXPECT_EQ(call.name, "Badge");
    EXPECT_EQ(call.format, CodeExportFormat::reactTSX);
    EXPECT_EQ(call.options.iconGrid, std::nullopt);
    EXPECT_EQ(call.options.iconPadding, 2);
    EXPECT_FALSE(call.options.currentColor || call.options.forwardRef || call.options.emSizing);

    // Only the latest answer is shown.
    vm->setCodeFormat(CodeExportFormat::vueSFC);
    vm->refreshCodePreview();
    // Two generations are pending now. Answering the older one at index 0 leaves the preview as it
    // was, and only the latest request may write it.
    exports().resolvePending(codeOf("export const Old = 1;"), 0);
    settle();
    EXPECT_EQ(vm->codePreviewText(), *vm->displayedSVGText()) << "not the older answer";
    exports().resolvePending(codeOf("<template/>"));
    settle();
    EXPECT_EQ(vm->codePreviewText(), "<template/>");
}

// With no session the preview is empty and has no error. A streaming trace's partial SVG is enough
// to generate code, and the first session supplies the name when none is selected.
TEST_F(CodePreview, WithoutASessionTheComponentIsTracedGraphicAndWithoutSVGThePreviewIsEmpty) {
    vm->setCodeFormat(CodeExportFormat::reactTSX);
    vm->deleteSession(vm->sessions().front().id, false);
    EXPECT_EQ(vm->codePreviewText(), "");
    EXPECT_EQ(vm->codePreviewError(), std::nullopt);
    // A streaming first trace is shown (and so coded) with no session selected by id.
    vm->enqueueFiles({image("art.png")});
    settle();
    fakes->engine->conversions.pendingCall().onProgress(NativePipelineTokenEvent{3, 1, 9, "<svg id='partial'/>"});
    vm->setSelectedSessionID(std::nullopt);
    exports().calls.clear();
    vm->refreshCodePreview();
    ASSERT_EQ(exports().calls.size(), 1u);
    EXPECT_EQ(exports().calls[0].name, "art") << "the first session stands for the selection";
}

TEST_F(CodePreview, AFailedGenerationShowsWhyAndNothingIsCopiedUntilItIsRefreshed) {
    vm->setCodeFormat(CodeExportFormat::swiftUIShape);
    // A failure clears the text and sets an error that names the format. Copying then does nothing
    // and shows no toast until a refresh succeeds.
    exports().queueFailure(std::runtime_error("SVG has no drawable paths."));
    vm->refreshCodePreview();
    EXPECT_EQ(vm->codePreviewText(), "");
    EXPECT_EQ(vm->codePreviewError(), "Could not generate SwiftUI Shape: SVG has no drawable paths.");
    vm->copyCurrentCode();
    EXPECT_TRUE(copies().empty());
    EXPECT_FALSE(vm->toastNotice().has_value());

    // Minified SVG goes through the exporter, unlike plain SVG.
    vm->setCodeFormat(CodeExportFormat::svgMinified);
    exports().queueResult(codeOf("<svg/>"));
    vm->refreshCodePreview();
    EXPECT_EQ(vm->codePreviewError(), std::nullopt);
    vm->copyCurrentCode();
    EXPECT_EQ(copies(), std::vector<std::string>{"<svg/>"});
    EXPECT_EQ(toast(), "Copied Min SVG code");
    // The copy reused the preview's code, so only the two refreshes reached the exporter.
    EXPECT_EQ(exports().calls.size(), 2u) << "the preview's code was of this very document";
}

// A trace as the engine writes it: a declaration, a comment and single quotes, which the editor
// would write otherwise.
class CodePreviewOfATracedDocument : public CodePreview {
  protected:
    // Replaces the base fixture's session with one whose SVG is written the tracer's way.
    void SetUp() override {
        tracedSession(resultOf({candidate("greedy", 0.99, kTracerWriting)}, "greedy"), "Badge.png");
    }
    static constexpr const char* kTracerWriting =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- traced -->\n<svg xmlns='http://www.w3.org/2000/svg' "
        "viewBox='0 0 10 10'><rect width='10' height='10' fill='#00aa00'/></svg>\n";
};

// Nothing edited: the code view's code is of the document shown, so the copy takes it at once
// and the canvas keeps its document.
TEST_F(CodePreviewOfATracedDocument, TheCodeShownIsCopiedWithoutMakingItAgain) {
    // With nothing edited, the copy takes the preview's code at once, with no second export. The
    // displayed SVG stays the tracer's text byte for byte.
    vm->setCodeFormat(CodeExportFormat::reactTSX);
    exports().queueResult(codeOf("export default function Badge() {}"));
    vm->refreshCodePreview();
    vm->copyCurrentCode();
    EXPECT_EQ(copies(), std::vector<std::string>{"export default function Badge() {}"});
    EXPECT_EQ(toast(), "Copied React TSX code");
    EXPECT_EQ(exports().calls.size(), 1u);
    EXPECT_EQ(vm->displayedSVGText(), kTracerWriting);
}

// With an empty preview, copying generates the code first and fills the preview with the same text
// it copies.
TEST_F(CodePreview, CopyingTheCurrentCodeWithAnEmptyPreviewMakesItFirst) {
    vm->setCodeFormat(CodeExportFormat::vueSFC);
    exports().queueResult(codeOf("<template>fresh</template>"));
    vm->copyCurrentCode();
    EXPECT_EQ(vm->codePreviewText(), "<template>fresh</template>");
    EXPECT_EQ(copies(), std::vector<std::string>{"<template>fresh</template>"});
    EXPECT_EQ(toast(), "Copied Vue SFC code");

    vm->setCodeFormat(CodeExportFormat::svg);
    vm->copyCurrentCode();
    EXPECT_EQ(copies().back(), *vm->displayedSVGText());
    EXPECT_EQ(toast(), "Copied SVG code");
}

// copyCodeFormat always sets the format. Its flag switches the canvas to code mode, or leaves it
// in vector mode. Its toasts end in "to clipboard", unlike copyCurrentCode's.
TEST_F(CodePreview, CopyingAFormatSetsItSwitchesTheViewWhenAskedAndReportsAFailure) {
    vm->copyCodeFormat(CodeExportFormat::svg, false);
    EXPECT_EQ(vm->codeFormat(), CodeExportFormat::svg);
    EXPECT_EQ(vm->canvasMode(), CanvasDisplayMode::vector);
    EXPECT_EQ(copies().back(), *vm->displayedSVGText());
    EXPECT_EQ(toast(), "Copied SVG XML to clipboard");

    exports().queueResult(codeOf("struct Badge: View {}"));
    vm->copyCodeFormat(CodeExportFormat::swiftUI, true);
    EXPECT_EQ(vm->canvasMode(), CanvasDisplayMode::code);
    EXPECT_EQ(copies().back(), "struct Badge: View {}");
    EXPECT_EQ(toast(), "Copied SwiftUI to clipboard");

    // On failure the format still changes, nothing is copied, and both a warning toast and the
    // preview error are set.
    exports().queueFailure(std::runtime_error("boom"));
    const std::size_t copied = copies().size();
    vm->copyCodeFormat(CodeExportFormat::reactTSX, false);
    EXPECT_EQ(vm->codeFormat(), CodeExportFormat::reactTSX);
    EXPECT_EQ(copies().size(), copied);
    EXPECT_EQ(toast(), "Failed to generate React TSX");
    EXPECT_EQ(vm->toastNotice()->style, ToastStyle::warning);
    EXPECT_EQ(vm->codePreviewError(), "Could not generate React TSX: boom");
}

TEST_F(CodePreview, TheDesignToolCopyCountsTheLayers) {
    ApplyEditsResponse layered = rendered(kCodeArt);
    layered.inspection.layers.assign(5, LayerInfo{"layer", 1, true, std::nullopt});
    // The queued answer serves the render that the toggle sends at once, so its five layers become
    // the inspection the copy counts.
    fakes->engine->edits.queueResult(layered);
    vm->toggleLayerVisibility("none");
    vm->copyForFigma();
    ASSERT_EQ(fakes->desktop->designToolCopies.size(), 1u);
    EXPECT_EQ(toast(), "Copied 5 semantic layers for Figma");
    // The reset renders again, and this answer's inspection has no layers.
    vm->resetAllEdits();
    fakes->engine->edits.resolvePending(rendered(kCodeArt));
    settle();
    vm->copyForFigma();
    EXPECT_EQ(toast(), "Copied SVG for Figma") << "an inspection without layers";
}

}  // namespace
}  // namespace qv::app::testing
