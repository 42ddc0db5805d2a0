/*
 * Each override below hands pass() its operation name, a lambda that calls the StudioViewModel
 * version, and its own parameters. pass() appends one Call with the name and one
 * describeArgument() text per parameter, then runs the lambda only when forwardCalls is set.
 * Construction goes through the private constructor, which gives the base whatever services.take()
 * yields. The public constructor then keeps the FakeStudioServices object in services_ so tests
 * can still reach it. count() and lastArguments() read the calls vector back, and script() goes
 * straight to scriptViewState() without being recorded.
 */
#pragma once
// A view model for tests of the views: every operation a view calls is recorded (its name and its
// arguments as text) instead of run, unless `forwardCalls` is on, and any published state can be
// set at once with script(), which emits every change signal. It stands on fake services
// (FakeStudioServices), reachable through services(), so nothing touches an engine, a display or
// the disk; the accessors and derived values are the real view model's.
//
//     RecordingStudioViewModel vm;
//     vm.script([](StudioViewState& s) { s.isRunning = true; });
//     view.press("Stop");
//     EXPECT_EQ(vm.count("cancelActiveJob"), 1);

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/viewmodels/studio_view_model.h"
#include "app/viewmodels/testing/call_arguments.h"
#include "app/viewmodels/testing/fake_studio_services.h"

namespace qv::app::testing {

// Because these methods are overrides, a call made through a StudioViewModel reference or pointer,
// as a view holds one, is intercepted and recorded just like a direct call on this class.
class RecordingStudioViewModel : public StudioViewModel {
  public:
    // operation is the literal name given to pass(), and arguments holds one text per parameter in
    // declaration order, so an operation without parameters records an empty vector.
    struct Call {
        std::string operation;
        std::vector<std::string> arguments;
    };

    // A bare RecordingStudioViewModel builds its own fakes, and a test can pass in a
    // FakeStudioServices it has set up first. The unique_ptr parameter lives until this
    // constructor ends, so the reference handed to the delegated constructor stays valid while the
    // base is built.
    explicit RecordingStudioViewModel(
        std::unique_ptr<FakeStudioServices> services = std::make_unique<FakeStudioServices>(),
        QObject* parent = nullptr)
        : RecordingStudioViewModel(*services, parent) {
        // services must be non-null, since the delegation dereferences it. The object is stored
        // only after the base is built, so services() returns the same object that gave its parts
        // to the base.
        services_ = std::move(services);
    }

    // The fakes the view model stands on.
    FakeStudioServices& services() { return *services_; }

    // Every operation called, oldest first.
    std::vector<Call> calls;
    // Runs each operation for real after recording it.
    bool forwardCalls = false;

    // Counts exact name matches over the whole history. A name that was never called gives zero
    // rather than failing, so a zero expectation passes the same way for a wrong name.
    std::size_t count(std::string_view operation) const {
        std::size_t n = 0;
        for (const Call& call : calls) n += call.operation == operation ? 1 : 0;
        return n;
    }
    // The arguments of the latest call of the operation; none when it was not called.
    std::optional<std::vector<std::string>> lastArguments(std::string_view operation) const {
        // Walks from the newest call backwards, so an operation called several times reports its
        // most recent arguments.
        for (auto call = calls.rbegin(); call != calls.rend(); ++call)
            if (call->operation == operation)
                return call->arguments;
        // An empty optional means never called, whereas a called operation with no parameters
        // returns an engaged, empty vector.
        return std::nullopt;
    }

    // Sets published state directly; every change signal follows.
    void script(const std::function<void(StudioViewState&)>& edit) { scriptViewState(edit); }

    // The lambda captures the parameters by reference, and pass() calls it before returning, so
    // those references are still live when the base method runs.
    void setWatchRecipe(const WatchRecipe& recipe) override {
        pass(
            "setWatchRecipe", [&] { StudioViewModel::setWatchRecipe(recipe); }, recipe);
    }
    // With forwardCalls off, this only records, so a test that needs started-up state sets it
    // through script() instead.
    void startup() override {
        pass("startup", [&] { StudioViewModel::startup(); });
    }
    void shutdown() override {
        pass("shutdown", [&] { StudioViewModel::shutdown(); });
    }
    void syncSelectedModeWithActiveSession() override {
        pass("syncSelectedModeWithActiveSession",
             [&] { StudioViewModel::syncSelectedModeWithActiveSession(); });
    }
    void openSettings(SettingsTab tab) override {
        pass(
            "openSettings", [&] { StudioViewModel::openSettings(tab); }, tab);
    }
    // Default arguments on a virtual call come from the static type of the call expression, so a
    // view calling through StudioViewModel gets the base's defaults. Either way all four
    // parameters are recorded, unset optionals included, which keeps each argument at a fixed
    // position for lastArguments().
    void enqueueFiles(const std::vector<std::filesystem::path>& locations,
                      const std::optional<std::filesystem::path>& watchedRoot = std::nullopt,
                      const std::optional<TraceMode>& modeOverride = std::nullopt,
                      const std::optional<std::string>& customTitle = std::nullopt) override {
        pass(
            "enqueueFiles",
            [&] { StudioViewModel::enqueueFiles(locations, watchedRoot, modeOverride, customTitle); },
            locations, watchedRoot, modeOverride, customTitle);
    }
    void openFilesDialog() override {
        pass("openFilesDialog", [&] { StudioViewModel::openFilesDialog(); });
    }
    void openFolderDialog() override {
        pass("openFolderDialog", [&] { StudioViewModel::openFolderDialog(); });
    }
    void pasteFromClipboard() override {
        pass("pasteFromClipboard", [&] { StudioViewModel::pasteFromClipboard(); });
    }
    void captureScreenRegion() override {
        pass("captureScreenRegion", [&] { StudioViewModel::captureScreenRegion(); });
    }
    // The whole byte vector is one argument, so this records a single text entry however many
    // bytes it holds.
    void enqueueDroppedImageData(const std::vector<std::uint8_t>& bytes) override {
        pass(
            "enqueueDroppedImageData", [&] { StudioViewModel::enqueueDroppedImageData(bytes); }, bytes);
    }
    void loadSampleFixture(const std::string& filename) override {
        pass(
            "loadSampleFixture", [&] { StudioViewModel::loadSampleFixture(filename); }, filename);
    }
    // The session ID is stored as its describeArgument text, so expectations compare text rather
    // than QUuid values.
    void cancelQueuedSession(const QUuid& sessionID) override {
        pass(
            "cancelQueuedSession", [&] { StudioViewModel::cancelQueuedSession(sessionID); }, sessionID);
    }
    void cancelActiveJob() override {
        pass("cancelActiveJob", [&] { StudioViewModel::cancelActiveJob(); });
    }
    void requestModeSwitch(TraceMode mode) override {
        pass(
            "requestModeSwitch", [&] { StudioViewModel::requestModeSwitch(mode); }, mode);
    }
    void confirmPendingModeSwitch() override {
        pass("confirmPendingModeSwitch", [&] { StudioViewModel::confirmPendingModeSwitch(); });
    }
    void cancelPendingModeSwitch() override {
        pass("cancelPendingModeSwitch", [&] { StudioViewModel::cancelPendingModeSwitch(); });
    }
    // The nullopt default still occupies one recorded entry.
    void retraceCurrentSession(const std::optional<TraceMode>& mode = std::nullopt) override {
        pass(
            "retraceCurrentSession", [&] { StudioViewModel::retraceCurrentSession(mode); }, mode);
    }
    // sessionID is entry 0 and allowUndo is entry 1 of the recorded arguments.
    void deleteSession(const QUuid& sessionID, bool allowUndo) override {
        pass(
            "deleteSession", [&] { StudioViewModel::deleteSession(sessionID, allowUndo); }, sessionID,
            allowUndo);
    }
    void undoLastSessionDelete() override {
        pass("undoLastSessionDelete", [&] { StudioViewModel::undoLastSessionDelete(); });
    }
    void zoomIn() override {
        pass("zoomIn", [&] { StudioViewModel::zoomIn(); });
    }
    void zoomOut() override {
        pass("zoomOut", [&] { StudioViewModel::zoomOut(); });
    }
    void applyZoomMultiplier(double multiplier) override {
        pass(
            "applyZoomMultiplier", [&] { StudioViewModel::applyZoomMultiplier(multiplier); }, multiplier);
    }
    void zoomFit() override {
        pass("zoomFit", [&] { StudioViewModel::zoomFit(); });
    }
    void cycleCanvasBackdrop() override {
        pass("cycleCanvasBackdrop", [&] { StudioViewModel::cycleCanvasBackdrop(); });
    }
    // message, style and actionLabel are recorded in that order. An omitted actionLabel still
    // takes the third slot.
    void showToast(const std::string& message, ToastStyle style,
                   const std::optional<std::string>& actionLabel = std::nullopt) override {
        pass(
            "showToast", [&] { StudioViewModel::showToast(message, style, actionLabel); }, message, style,
            actionLabel);
    }
    void dismissMissingModelFallbackBanner(const QUuid& sessionID) override {
        pass(
            "dismissMissingModelFallbackBanner",
            [&] { StudioViewModel::dismissMissingModelFallbackBanner(sessionID); }, sessionID);
    }
    void dismissQABanner(const QUuid& sessionID) override {
        pass(
            "dismissQABanner", [&] { StudioViewModel::dismissQABanner(sessionID); }, sessionID);
    }
    // The index is recorded as given, negative or past the end, because nothing checks it before
    // pass(). Only a forwarded call reaches the base's own handling of it.
    void selectCandidate(std::int64_t index) override {
        pass(
            "selectCandidate", [&] { StudioViewModel::selectCandidate(index); }, index);
    }
    void handleSelectedSessionChanged() override {
        pass("handleSelectedSessionChanged", [&] { StudioViewModel::handleSelectedSessionChanged(); });
    }
    void refreshFabricationPreflight() override {
        pass("refreshFabricationPreflight", [&] { StudioViewModel::refreshFabricationPreflight(); });
    }
    void setColorOverride(const std::string& originalHex, const std::string& newHex) override {
        pass(
            "setColorOverride", [&] { StudioViewModel::setColorOverride(originalHex, newHex); }, originalHex,
            newHex);
    }
    void setTextOverride(std::int64_t index, const std::string& newText,
                         const std::optional<std::string>& originalContent) override {
        pass(
            "setTextOverride", [&] { StudioViewModel::setTextOverride(index, newText, originalContent); },
            index, newText, originalContent);
    }
    void setTextFontOverride(std::int64_t index, const std::string& fontFamily) override {
        pass(
            "setTextFontOverride", [&] { StudioViewModel::setTextFontOverride(index, fontFamily); }, index,
            fontFamily);
    }
    void toggleLayerVisibility(const std::string& layerID) override {
        pass(
            "toggleLayerVisibility", [&] { StudioViewModel::toggleLayerVisibility(layerID); }, layerID);
    }
    void showAllLayers() override {
        pass("showAllLayers", [&] { StudioViewModel::showAllLayers(); });
    }
    void setStripBackground(bool strip) override {
        pass(
            "setStripBackground", [&] { StudioViewModel::setStripBackground(strip); }, strip);
    }
    void setMonochromeCurrentColor(bool on) override {
        pass(
            "setMonochromeCurrentColor", [&] { StudioViewModel::setMonochromeCurrentColor(on); }, on);
    }
    void setUseCSSVars(bool on) override {
        pass(
            "setUseCSSVars", [&] { StudioViewModel::setUseCSSVars(on); }, on);
    }
    void setSpotColorLimit(const std::optional<std::int64_t>& maxColors) override {
        pass(
            "setSpotColorLimit", [&] { StudioViewModel::setSpotColorLimit(maxColors); }, maxColors);
    }
    void applyBrandPalette(const std::optional<BrandPalette>& palette) override {
        pass(
            "applyBrandPalette", [&] { StudioViewModel::applyBrandPalette(palette); }, palette);
    }
    void resetSwatchOverridesOnly() override {
        pass("resetSwatchOverridesOnly", [&] { StudioViewModel::resetSwatchOverridesOnly(); });
    }
    void resetBrandColorRules() override {
        pass("resetBrandColorRules", [&] { StudioViewModel::resetBrandColorRules(); });
    }
    void resetAllEdits() override {
        pass("resetAllEdits", [&] { StudioViewModel::resetAllEdits(); });
    }
    void undoActiveEdits() override {
        pass("undoActiveEdits", [&] { StudioViewModel::undoActiveEdits(); });
    }
    void redoActiveEdits() override {
        pass("redoActiveEdits", [&] { StudioViewModel::redoActiveEdits(); });
    }
    void runLocalRetype() override {
        pass("runLocalRetype", [&] { StudioViewModel::runLocalRetype(); });
    }
    void revertTextToPaths(std::int64_t index) override {
        pass(
            "revertTextToPaths", [&] { StudioViewModel::revertTextToPaths(index); }, index);
    }
    void outlineAllText() override {
        pass("outlineAllText", [&] { StudioViewModel::outlineAllText(); });
    }
    void requestColorSnapToggle(bool on) override {
        pass(
            "requestColorSnapToggle", [&] { StudioViewModel::requestColorSnapToggle(on); }, on);
    }
    void confirmPendingColorSnapRetrace() override {
        pass("confirmPendingColorSnapRetrace", [&] { StudioViewModel::confirmPendingColorSnapRetrace(); });
    }
    void cancelPendingColorSnapRetrace() override {
        pass("cancelPendingColorSnapRetrace", [&] { StudioViewModel::cancelPendingColorSnapRetrace(); });
    }
    void isolateSubjectWithVision() override {
        pass("isolateSubjectWithVision", [&] { StudioViewModel::isolateSubjectWithVision(); });
    }
    void revertVisionBackground() override {
        pass("revertVisionBackground", [&] { StudioViewModel::revertVisionBackground(); });
    }
    void overrideAutoRoute() override {
        pass("overrideAutoRoute", [&] { StudioViewModel::overrideAutoRoute(); });
    }
    void saveSVGFile() override {
        pass("saveSVGFile", [&] { StudioViewModel::saveSVGFile(); });
    }
    // The scale is recorded without a range check. Only the forwarded base call acts on it.
    void savePNGFile(int scale) override {
        pass(
            "savePNGFile", [&] { StudioViewModel::savePNGFile(scale); }, scale);
    }
    void savePDFFile() override {
        pass("savePDFFile", [&] { StudioViewModel::savePDFFile(); });
    }
    void saveTimelapseGIF() override {
        pass("saveTimelapseGIF", [&] { StudioViewModel::saveTimelapseGIF(); });
    }
    void saveDXFFile() override {
        pass("saveDXFFile", [&] { StudioViewModel::saveDXFFile(); });
    }
    void saveEPSFile() override {
        pass("saveEPSFile", [&] { StudioViewModel::saveEPSFile(); });
    }
    void saveSeparationsZIP() override {
        pass("saveSeparationsZIP", [&] { StudioViewModel::saveSeparationsZIP(); });
    }
    void exportAllSVGsToFolder() override {
        pass("exportAllSVGsToFolder", [&] { StudioViewModel::exportAllSVGsToFolder(); });
    }
    void refreshCodePreview() override {
        pass("refreshCodePreview", [&] { StudioViewModel::refreshCodePreview(); });
    }
    void copyCurrentCode() override {
        pass("copyCurrentCode", [&] { StudioViewModel::copyCurrentCode(); });
    }
    void copyCodeFormat(CodeExportFormat format, bool switchToCodeView) override {
        pass(
            "copyCodeFormat", [&] { StudioViewModel::copyCodeFormat(format, switchToCodeView); }, format,
            switchToCodeView);
    }
    void copyForFigma() override {
        pass("copyForFigma", [&] { StudioViewModel::copyForFigma(); });
    }
    void setRegionSelectMode(bool on) override {
        pass(
            "setRegionSelectMode", [&] { StudioViewModel::setRegionSelectMode(on); }, on);
    }
    void toggleRegionSelectMode() override {
        pass("toggleRegionSelectMode", [&] { StudioViewModel::toggleRegionSelectMode(); });
    }
    void selectRegionForRetrace(const NormalizedRect& rect) override {
        pass(
            "selectRegionForRetrace", [&] { StudioViewModel::selectRegionForRetrace(rect); }, rect);
    }
    void cancelPendingRegion() override {
        pass("cancelPendingRegion", [&] { StudioViewModel::cancelPendingRegion(); });
    }
    void executeRegionRetrace(TraceMode mode) override {
        pass(
            "executeRegionRetrace", [&] { StudioViewModel::executeRegionRetrace(mode); }, mode);
    }
    void cancelActiveRegionRetrace() override {
        pass("cancelActiveRegionRetrace", [&] { StudioViewModel::cancelActiveRegionRetrace(); });
    }
    void notifyRegionTooSmall() override {
        pass("notifyRegionTooSmall", [&] { StudioViewModel::notifyRegionTooSmall(); });
    }
    // Six parameters give six entries in declaration order: entry 0 is closeOpenPaths and entry 5
    // is outlineTextOnCut.
    void updateCutPreferences(bool closeOpenPaths, double simplifyTolerance,
                              const std::optional<bool>& expandStrokes,
                              const std::optional<bool>& weldSameColor,
                              const std::optional<bool>& knockoutOverlaps,
                              const std::optional<bool>& outlineTextOnCut) override {
        pass(
            "updateCutPreferences",
            [&] {
                // Every argument is passed on unchanged, so a forwarded call behaves as the base
                // method would if called directly.
                StudioViewModel::updateCutPreferences(closeOpenPaths, simplifyTolerance, expandStrokes,
                                                      weldSameColor, knockoutOverlaps, outlineTextOnCut);
            },
            closeOpenPaths, simplifyTolerance, expandStrokes, weldSameColor, knockoutOverlaps,
            outlineTextOnCut);
    }
    void updateExportOptions(const std::optional<std::string>& physicalWidthText,
                             const std::optional<std::string>& dxfUnits,
                             const std::optional<std::string>& dxfVersion,
                             const std::optional<bool>& epsCMYK) override {
        pass(
            "updateExportOptions",
            [&] { StudioViewModel::updateExportOptions(physicalWidthText, dxfUnits, dxfVersion, epsCMYK); },
            physicalWidthText, dxfUnits, dxfVersion, epsCMYK);
    }
    // Unset optionals still take their slot. A call that sets only maxColors records five entries,
    // four of them describing empty optionals.
    void updatePresetOptions(const std::optional<std::string>& presetID,
                             const std::optional<std::int64_t>& maxColors,
                             const std::optional<bool>& includeUnderbase,
                             const std::optional<double>& chokePt,
                             const std::optional<std::string>& variant) override {
        pass(
            "updatePresetOptions",
            [&] {
                StudioViewModel::updatePresetOptions(presetID, maxColors, includeUnderbase, chokePt, variant);
            },
            presetID, maxColors, includeUnderbase, chokePt, variant);
    }
    void applySelectedPresetPreview() override {
        pass("applySelectedPresetPreview", [&] { StudioViewModel::applySelectedPresetPreview(); });
    }
    void exportSelectedPresetBundle() override {
        pass("exportSelectedPresetBundle", [&] { StudioViewModel::exportSelectedPresetBundle(); });
    }
    void applyCutReadyOptimization() override {
        pass("applyCutReadyOptimization", [&] { StudioViewModel::applyCutReadyOptimization(); });
    }
    // Unless forwardCalls is on, only the name is recorded and none of the base's start-watching
    // code runs.
    void startWatchingFolder() override {
        pass("startWatchingFolder", [&] { StudioViewModel::startWatchingFolder(); });
    }
    void stopWatchingFolder() override {
        pass("stopWatchingFolder", [&] { StudioViewModel::stopWatchingFolder(); });
    }
    void toggleWatchOutputFormat(WatchOutputFormat format) override {
        pass(
            "toggleWatchOutputFormat", [&] { StudioViewModel::toggleWatchOutputFormat(format); }, format);
    }
    void chooseWatchOutputDirectory() override {
        pass("chooseWatchOutputDirectory", [&] { StudioViewModel::chooseWatchOutputDirectory(); });
    }
    void resetWatchOutputDirectory() override {
        pass("resetWatchOutputDirectory", [&] { StudioViewModel::resetWatchOutputDirectory(); });
    }
    void copyEquivalentWatchCLICommand() override {
        pass("copyEquivalentWatchCLICommand", [&] { StudioViewModel::copyEquivalentWatchCLICommand(); });
    }
    void refreshModelsStatus() override {
        pass("refreshModelsStatus", [&] { StudioViewModel::refreshModelsStatus(); });
    }
    void startModelDownload(const std::string& precision) override {
        pass(
            "startModelDownload", [&] { StudioViewModel::startModelDownload(precision); }, precision);
    }
    void cancelModelDownload() override {
        pass("cancelModelDownload", [&] { StudioViewModel::cancelModelDownload(); });
    }
    void deleteModelWeights(const std::string& precision) override {
        pass(
            "deleteModelWeights", [&] { StudioViewModel::deleteModelWeights(precision); }, precision);
    }
    void revealModelCache(const std::string& precision) override {
        pass(
            "revealModelCache", [&] { StudioViewModel::revealModelCache(precision); }, precision);
    }
    void switchModelPrecision(const std::string& precision) override {
        pass(
            "switchModelPrecision", [&] { StudioViewModel::switchModelPrecision(precision); }, precision);
    }
    void toggleFigmaLoopback(bool allow) override {
        pass(
            "toggleFigmaLoopback", [&] { StudioViewModel::toggleFigmaLoopback(allow); }, allow);
    }
    void testLocalBridge() override {
        pass("testLocalBridge", [&] { StudioViewModel::testLocalBridge(); });
    }
    void installQuickActionFromSettings() override {
        pass("installQuickActionFromSettings", [&] { StudioViewModel::installQuickActionFromSettings(); });
    }
    void installCLIToolFromSettings() override {
        pass("installCLIToolFromSettings", [&] { StudioViewModel::installCLIToolFromSettings(); });
    }
    void refreshCLIStatus() override {
        pass("refreshCLIStatus", [&] { StudioViewModel::refreshCLIStatus(); });
    }

  private:
    // Private, so every instance comes through the public constructor, which goes on to store the
    // fakes object. The base receives what take() yields, while the FakeStudioServices object
    // stays with this class.
    RecordingStudioViewModel(FakeStudioServices& services, QObject* parent)
        : StudioViewModel(services.take(), parent) {}

    // Run is the lambda from each override. Arguments are that override's parameters, bound by
    // const reference.
    template <class Run, class... Arguments>
    void pass(const char* operation, Run run, const Arguments&... arguments) {
        // Recording comes first, so a forwarded call that throws is still in the history. Any
        // overridden operation the base reaches while running is recorded after this one.
        calls.push_back({operation, {describeArgument(arguments)...}});
        // forwardCalls is read on every call, so switching it mid-test affects only later calls.
        if (forwardCalls)
            run();
    }

    // Null while the delegated constructor runs; set in the public constructor's body.
    std::unique_ptr<FakeStudioServices> services_;
};

}  // namespace qv::app::testing
