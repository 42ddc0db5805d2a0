// Saving the selected result and what is made from it through save panels, and every converted
// session's SVG into one folder. Exports take the selected candidate's document with its pending
// edits applied, never a running trace's partial SVG.

#include <algorithm>
#include <set>

#include "app/viewmodels/physical_width.h"
#include "app/viewmodels/studio_view_model.h"
#include "app/viewmodels/studio_view_model_p.h"
#include "app/viewmodels/view_model_futures.h"
#include "base/files/atomic_file.h"
#include "base/files/file_name_component.h"
#include "base/strings/strings.h"

namespace qv::app {
namespace fs = std::filesystem;
namespace {

// Save panel filters: a description and the extension without its dot.
const SaveFileType kSVGType{"SVG image", "svg"};
const SaveFileType kPNGType{"PNG image", "png"};
const SaveFileType kGIFType{"GIF image", "gif"};
const SaveFileType kDXFType{"DXF drawing", "dxf"};
const SaveFileType kEPSType{"EPS document", "eps"};
const SaveFileType kZIPType{"ZIP archive", "zip"};

constexpr const char* kTimelapseUnavailable = "Timelapse GIF unavailable for this item.";
constexpr const char* kUntitled = "Untitled";
// File systems take names of at most 255 bytes; this leaves room for "-<n>.svg".
constexpr std::size_t kMaxExportStemBytes = 200;

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// A session title as a file name of the chosen folder: no folder separators, no control
// characters, no leading dots, not empty, short enough, and never cut inside a character.
std::string exportStem(const std::string& title) {
    std::string text = title;
    // Separators become dashes before the name is cleaned, so a title "logo/v2" is handed on as
    // "logo-v2".
    for (char& c : text)
        if (c == '/' || c == '\\')
            c = '-';
    std::string stem(strings::trim(Files::safeFileNameComponent(text)));
    if (stem.size() > kMaxExportStemBytes) {
        std::size_t cut = kMaxExportStemBytes;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
        stem.resize(cut);
    }
    return stem.empty() ? kUntitled : stem;
}

bool occupied(const fs::path& file) {
    std::error_code error;
    // symlink_status makes a link count even when its target is gone; a path whose status cannot
    // be read counts as free.
    return fs::exists(fs::symlink_status(file, error));
}

// The SVG an export of all writes for a session: the edited document of the candidate it shows,
// else the winner's as traced.
std::optional<std::string> sessionSVG(const SessionItem& session) {
    // Callers pass only sessions that have a result.
    const CompleteResultDTO& result = *session.result;
    std::string name = result.winnerName;
    if (!result.candidates.empty()) {
        const auto last = static_cast<std::int64_t>(result.candidates.size()) - 1;
        // The selected index is clamped into range: -1 picks the first candidate, and 7 with 3
        // candidates picks the last.
        name = result.candidates[static_cast<std::size_t>(std::clamp<std::int64_t>(session.selectedCandidateIndex, 0,
                                                                                   last))]
                   .name;
    }
    // The candidate's edited text wins when it has a state; otherwise the winner's traced SVG is
    // used, and nothing is returned when no candidate carries the winner's name.
    if (const auto state = session.candidateStates.find(name); state != session.candidateStates.end())
        return state->second.editedSvgText;
    for (const CandidateDTO& candidate : result.candidates)
        if (candidate.name == result.winnerName)
            return candidate.svgText;
    return std::nullopt;
}

}  // namespace

// ---- what is exported ----

std::optional<std::string> StudioViewModel::exportableSVG() {
    if (const std::optional<CandidateRef> ref = activeCandidateRef()) {
        // Rendered edits are in the edited SVG already: exported as the canvas and the code view
        // have it, not written out once more in other bytes.
        if (!in_->renders.contains(*ref))
            return candidateState(*ref)->editedSvgText;
        const EditFlush flush = flushPendingEditsSync();
        if (flush.outcome == EditFlush::Outcome::flushed)
            return flush.svgText;
        setErrorBanner(flush.error);
        return std::nullopt;
    }
    // With no active candidate, the selected candidate's SVG is exported as traced.
    if (const CandidateDTO* candidate = selectedCandidate())
        return candidate->svgText;
    return std::nullopt;
}

void StudioViewModel::handleSavePanelResult(const SaveResult& result) {
    switch (result.kind) {
        case SaveResult::Kind::failed:
            setErrorBanner("Could not save file: " + result.errorMessage);
            break;
        case SaveResult::Kind::cancelled:
            // A cancelled panel is silent.
            break;
        case SaveResult::Kind::saved:
            showToast("Saved " + result.location.filename().string(), ToastStyle::success);
            break;
    }
}

// The computing exports: the engine makes the bytes from the exported document while
// `isExportingFile` holds, then the save panel offers them.
void StudioViewModel::exportThroughSavePanel(const std::string& defaultName, const SaveFileType& type,
                                             const std::function<ExportBytes(const std::string& svgText)>& make) {
    const std::optional<std::string> svg = exportableSVG();
    // When no SVG can be had, nothing is offered; a flush failure has already reached the banner.
    if (svg)
        saveExportedBytes(make(*svg), defaultName, type);
}

void StudioViewModel::saveExportedBytes(ExportBytes bytes, const std::string& defaultName, const SaveFileType& type) {
    // Set before waiting; most save actions check it, so they refuse to start while bytes are
    // being made or the panel is open.
    s_.isExportingFile = true;
    publish(Part::busy);
    whenSettled(std::move(bytes), this, [this, defaultName, type](Outcome<std::vector<std::uint8_t>> made) {
        // A cancelled computation ends silently and any other failure goes to the banner; the flag
        // is cleared in every case.
        if (made.ok())
            handleSavePanelResult(in_->services.desktop->saveDataPanel(*made.value, defaultName, {type}));
        else if (!made.cancelled)
            setErrorBanner(made.error);
        s_.isExportingFile = false;
        publish(Part::busy);
    });
}

// ---- one file ----

void StudioViewModel::saveSVGFile() {
    const SessionItem* session = selectedSession();
    if (session == nullptr)
        return;
    const std::string title = session->title;
    // Plain SVG needs no engine work, so it skips the busy flag and goes straight to the panel.
    if (const std::optional<std::string> svg = exportableSVG())
        handleSavePanelResult(in_->services.desktop->saveDataPanel(bytesOf(*svg), title + ".svg", {kSVGType}));
}

void StudioViewModel::savePNGFile(int scale) {
    const SessionItem* session = selectedSession();
    if (s_.isExportingFile || scale < 1 || session == nullptr || !session->result)
        return;
    // The pixel size is the traced image's size times the scale: a 640×480 source at scale 2 gives
    // 1280×960.
    const std::int64_t width = session->result->origWidth * scale;
    const std::int64_t height = session->result->origHeight * scale;
    // The lambda captures by reference, so it must be called before exportThroughSavePanel
    // returns, as it is.
    exportThroughSavePanel(session->title + "@" + std::to_string(scale) + "x.png", kPNGType,
                           [&](const std::string& svg) { return in_->services.engine->exportPNG(svg, width, height); });
}

void StudioViewModel::savePDFFile() {
    const SessionItem* session = selectedSession();
    if (s_.isExportingFile || session == nullptr || !session->result)
        return;
    const std::string name = session->title + ".pdf";
    const std::int64_t width = session->result->origWidth;
    const std::int64_t height = session->result->origHeight;
    const std::optional<std::string> svg = exportableSVG();
    if (!svg)
        return;
    s_.isExportingFile = true;
    publish(Part::busy);
    // The PDF service runs its own save panel and reports a SaveResult; the QPointer drops the
    // callback if the view model is gone by then.
    in_->services.vectorPDF->exportVectorPDF(*svg, width, height, name,
                                             [self = QPointer<StudioViewModel>(this)](SaveResult saved) {
                                                 if (!self)
                                                     return;
                                                 self->s_.isExportingFile = false;
                                                 self->publish(Part::busy);
                                                 self->handleSavePanelResult(saved);
                                             });
}

void StudioViewModel::saveTimelapseGIF() {
    const SessionItem* session = selectedSession();
    // Every unmet condition, a running export included, gets the same unavailable toast.
    if (s_.isExportingFile || session == nullptr || !session->result || !session->result->hasTimelapse) {
        showToast(kTimelapseUnavailable, ToastStyle::warning);
        return;
    }
    saveExportedBytes(in_->services.engine->buildTimelapseGIF(session->result->jobId),
                      session->title + "-timelapse.gif", kGIFType);
}

void StudioViewModel::saveDXFFile() {
    const SessionItem* session = selectedSession();
    if (s_.isExportingFile || session == nullptr)
        return;
    // Defaults when no candidate is active: no physical width, millimetres, R12.
    DXFExportOptions options{std::nullopt, "mm", "R12", false};
    if (const CandidateSessionState* state = activeCandidateState()) {
        options.physicalWidth = physicalWidthFromText(state->physicalWidthText);
        options.units = state->dxfUnits;
        options.version = state->dxfVersion;
    }
    // Splines are used only for R2000 output, whatever the case of the stored version.
    options.useSplines = strings::toUpper(options.version) == "R2000";
    exportThroughSavePanel(session->title + ".dxf", kDXFType,
                           [&](const std::string& svg) { return in_->services.engine->exportDXF(svg, options); });
}

void StudioViewModel::saveEPSFile() {
    const SessionItem* session = selectedSession();
    if (s_.isExportingFile || session == nullptr)
        return;
    const CandidateSessionState* state = activeCandidateState();
    // CMYK only when an active candidate state asks for it.
    const EPSExportOptions options{state != nullptr && state->epsCMYK};
    exportThroughSavePanel(session->title + ".eps", kEPSType,
                           [&](const std::string& svg) { return in_->services.engine->exportEPS(svg, options); });
}

void StudioViewModel::saveSeparationsZIP() {
    const SessionItem* session = selectedSession();
    if (s_.isExportingFile || session == nullptr)
        return;
    // The flag is read now, before the export starts.
    const bool marks = s_.includeRegMarks;
    exportThroughSavePanel(session->title + "-separations.zip", kZIPType, [&](const std::string& svg) {
        return in_->services.engine->exportSeparationsZIP(svg, marks);
    });
}

// ---- every session into one folder ----

void StudioViewModel::exportAllSVGsToFolder() {
    std::vector<const SessionItem*> converted;
    // Only sessions with a result are exported; with none, no folder panel appears.
    for (const SessionItem& session : s_.sessions)
        if (session.result)
            converted.push_back(&session);
    if (converted.empty())
        return;
    // The selected candidate's pending edits are part of what it shows.
    if (activeCandidateRef()) {
        // The flush puts the active candidate's pending edits into its edited text before
        // sessionSVG reads it; a failed flush stops before the panel.
        const EditFlush flush = flushPendingEditsSync();
        if (flush.outcome == EditFlush::Outcome::failed) {
            setErrorBanner(flush.error);
            return;
        }
    }
    const std::optional<fs::path> folder = in_->services.desktop->openFolderPanel("Export All SVGs Here");
    if (!folder)
        return;

    // Equal titles get "-2", "-3", ...; a file already in the folder is never replaced, its name
    // is passed over the same way.
    std::set<std::string> taken;
    std::int64_t written = 0;
    std::optional<std::string> lastFailure;
    for (const SessionItem* session : converted) {
        const std::optional<std::string> svg = sessionSVG(*session);
        if (!svg)
            continue;
        const std::string stem = exportStem(session->title);
        std::string name = stem + ".svg";
        // Titles "A", "A", "A" give A.svg, A-2.svg and A-3.svg, and an A.svg already in the folder
        // pushes the first to A-2.svg.
        for (int n = 2; taken.contains(name) || occupied(*folder / name); ++n)
            name = stem + "-" + std::to_string(n) + ".svg";
        // A name stays taken even if its write fails.
        taken.insert(name);
        try {
            Files::writeFileAtomically(*folder / name, *svg);
            ++written;
        } catch (const std::exception& error) {
            // A failed write does not stop the loop; only the last error message is kept.
            lastFailure = error.what();
        }
    }

    // Every write failed: banner. Some failed: warning toast with the count. None failed: success
    // toast, which says 0 when every session lacked an SVG.
    if (lastFailure && written == 0) {
        setErrorBanner("Batch SVG export failed: " + *lastFailure);
        return;
    }
    if (lastFailure)
        showToast("Exported " + std::to_string(written) + " SVGs (" + *lastFailure + ")", ToastStyle::warning);
    else
        showToast("Exported " + std::to_string(written) + " SVG files to " + folderName(*folder), ToastStyle::success);
    // The folder is revealed only when at least one file was written.
    if (written > 0)
        in_->services.desktop->revealInFileManager(*folder);
}

}  // namespace qv::app
