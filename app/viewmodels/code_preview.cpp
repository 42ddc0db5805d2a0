// The code view's text and the clipboard copies. The code is made on the engine's worker: of
// several previews asked for, only the latest one's answer is shown.

#include "app/viewmodels/studio_view_model.h"
#include "app/viewmodels/studio_view_model_p.h"
#include "app/viewmodels/view_model_futures.h"

namespace qv::app {
namespace {

constexpr const char* kDefaultComponentName = "TracedGraphic";
// The padding the exporter leaves around an icon's artwork, in its own units.
constexpr double kIconPadding = 2;

SVGCodeExportOptions codeOptions() {
    SVGCodeExportOptions options;
    options.iconGrid.reset();
    options.iconPadding = kIconPadding;
    options.currentColor = false;
    options.forwardRef = false;
    options.emSizing = false;
    return options;
}

// The component's name: the selected session's title.
std::string componentName(const SessionItem* session) {
    return session != nullptr ? session->title : kDefaultComponentName;
}

}  // namespace

void StudioViewModel::refreshCodePreview() {
    const std::optional<std::string> svg = displayedSVGText();
    if (!svg || s_.codeFormat == CodeExportFormat::svg) {
        showCodePreview(svg.value_or(std::string()));
        return;
    }
    generateCodePreview(*svg, s_.codeFormat, {});
}

void StudioViewModel::copyCurrentCode() {
    if (s_.codePreviewError)
        return;
    const std::optional<std::string> svg = exportableSVG();
    if (!svg)
        return;
    const CodeExportFormat format = s_.codeFormat;
    const std::string toast = "Copied " + label(format) + " code";
    if (format == CodeExportFormat::svg) {
        in_->services.desktop->copyPlainText(*svg);
        showToast(toast, ToastStyle::success);
        return;
    }
    const auto copyPreview = [this, toast] {
        in_->services.desktop->copyPlainText(s_.codePreviewText);
        showToast(toast, ToastStyle::success);
    };
    // The preview already holds the code of this very document: copied as it is.
    if (in_->codePreviewMadeFrom == Internals::CodeRequest{*svg, format, componentName(selectedSession())} &&
        !s_.codePreviewText.empty()) {
        copyPreview();
        return;
    }
    generateCodePreview(*svg, format, [copyPreview](bool generated) {
        if (generated)
            copyPreview();
    });
}

void StudioViewModel::copyCodeFormat(CodeExportFormat format, bool switchToCodeView) {
    const std::optional<std::string> svg = exportableSVG();
    if (!svg)
        return;
    s_.codeFormat = format;
    publish(Part::codePreview);
    if (switchToCodeView)
        setCanvasMode(CanvasDisplayMode::code);
    if (format == CodeExportFormat::svg) {
        showCodePreview(*svg);
        in_->services.desktop->copyPlainText(*svg);
        showToast("Copied SVG XML to clipboard", ToastStyle::success);
        return;
    }
    generateCodePreview(*svg, format, [this, format](bool generated) {
        if (!generated) {
            showToast("Failed to generate " + label(format), ToastStyle::warning);
            return;
        }
        in_->services.desktop->copyPlainText(s_.codePreviewText);
        showToast("Copied " + label(format) + " to clipboard", ToastStyle::success);
    });
}

// Text shown as it is (SVG, or nothing); a generation still under way is dropped.
void StudioViewModel::showCodePreview(const std::string& text) {
    in_->codePreviewStop.request_stop();
    ++in_->codePreviewGeneration;
    in_->codePreviewMadeFrom.reset();
    s_.codePreviewError.reset();
    s_.codePreviewText = text;
    publish(Part::codePreview);
}

// The code of the document in the format becomes the preview, or the preview says why there is
// none; `then` learns which, unless a newer preview replaced this one first.
void StudioViewModel::generateCodePreview(const std::string& svgText, CodeExportFormat format,
                                          std::function<void(bool generated)> then) {
    in_->codePreviewStop.request_stop();
    in_->codePreviewStop = std::stop_source();
    const std::uint64_t generation = ++in_->codePreviewGeneration;
    Internals::CodeRequest request{svgText, format, componentName(selectedSession())};
    auto code = in_->services.engine->exportCode(request.svgText, format, request.name, codeOptions(),
                                                 in_->codePreviewStop.get_token());
    whenSettled(std::move(code), this,
                [this, generation, request = std::move(request),
                 then = std::move(then)](Outcome<NativeExportCodeResponse> answer) mutable {
                    if (generation != in_->codePreviewGeneration || answer.cancelled)
                        return;
                    if (answer.ok()) {
                        s_.codePreviewError.reset();
                        s_.codePreviewText = std::move(answer.value->code);
                        in_->codePreviewMadeFrom = std::move(request);
                    } else {
                        s_.codePreviewText.clear();
                        s_.codePreviewError = "Could not generate " + label(request.format) + ": " + answer.error;
                        in_->codePreviewMadeFrom.reset();
                    }
                    publish(Part::codePreview);
                    if (then)
                        then(answer.ok());
                });
}

void StudioViewModel::copyForFigma() {
    const std::optional<std::string> svg = exportableSVG();
    if (!svg)
        return;
    in_->services.desktop->copyForDesignTool(*svg);
    const CandidateSessionState* state = activeCandidateState();
    if (state != nullptr && !state->inspection.layers.empty())
        showToast("Copied " + std::to_string(state->inspection.layers.size()) + " semantic layers for Figma",
                  ToastStyle::success);
    else
        showToast("Copied SVG for Figma", ToastStyle::success);
}

}  // namespace qv::app
