#pragma once
// The studio's conversion sessions and the editable state of each candidate of a finished result:
// the live edits (kept as data and re-applied to a base SVG), the cut, export and preset settings,
// and undo and redo stacks of whole snapshots. Plain values, made and changed on the main thread.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QUuid>

#include "app/model/inspection_records.h"
#include "app/model/interface_enums.h"
#include "app/model/result_records.h"
#include "engine/vec_bridge/preset_records.h"

namespace qv::app {

// The live edits and the cut, export and preset settings of a candidate: what its state and its
// undo snapshots share, field for field.
struct CandidateEditSettings {
    std::optional<QUuid> selectedPaletteID;
    std::set<std::string> hiddenLayers;
    std::map<std::string, std::string> colorOverrides;  // document colour to new colour, both hex
    std::map<std::int64_t, std::string> textOverrides;  // by text node index
    std::map<std::int64_t, std::string> fontOverrides;
    std::map<std::int64_t, std::string> fontWeightOverrides;
    std::optional<bool> stripBackground;  // absent: no choice recorded
    std::optional<std::vector<std::string>> targetPalette;
    std::optional<std::int64_t> maxColors;
    bool monochromeCurrentColor = false;
    bool useCSSVars = false;
    double simplifyTolerance = 0;
    bool closeOpenPaths = true;
    bool expandStrokes = false;
    bool weldSameColor = false;
    bool knockoutOverlaps = false;
    bool outlineTextOnCut = false;
    std::string physicalWidthText;
    std::string dxfUnits;
    std::string dxfVersion;
    bool epsCMYK = false;
    std::string selectedPresetID;
    std::int64_t presetMaxColors = 0;
    bool presetIncludeUnderbase = false;
    double presetChokePt = 0;
    std::string presetVariant;
    std::vector<std::string> presetWarnings;
    std::vector<PresetColorSpec> presetColorSpecs;

    friend bool operator==(const CandidateEditSettings&, const CandidateEditSettings&) = default;
};

// The undoable part of a candidate's state. The base SVG and colours are optional here so that a
// snapshot can leave them as they are when restored.
struct CandidateEditSnapshot : CandidateEditSettings {
    std::optional<std::string> baseSvgText;
    std::optional<std::string> cutBaseSvgText;
    std::optional<std::vector<ColorEntry>> baseColors;

    friend bool operator==(const CandidateEditSnapshot&, const CandidateEditSnapshot&) = default;
};

struct CandidateSessionState : CandidateEditSettings {
    std::string baseSvgText;
    std::optional<std::string> cutBaseSvgText;  // a baked base; edits apply to it when present
    std::string editedSvgText;
    std::string renderedPngB64;
    std::string diffPngB64;
    AccuracyMetricsDTO metrics;
    SVGInspection inspection;
    std::vector<ColorEntry> initialBaseColors;
    std::vector<ColorEntry> baseColors;
    std::optional<bool> initialStripBackground;
    std::optional<FabricationAuditDTO> fabricationAudit;
    std::vector<CandidateEditSnapshot> undoStack;  // oldest first
    std::vector<CandidateEditSnapshot> redoStack;
    // Which base the edits render from: the view model gives every new base (a new result, a
    // bake, an undo or redo, a reset) a new number, so that a render or a bake started from an
    // older base is recognised when its answer comes back.
    std::uint64_t baseRevision = 0;

    // The untouched state of a candidate of a result just applied.
    static CandidateSessionState freshFor(const CandidateDTO& candidate);

    // Whether the user has changed the candidate away from its untouched state.
    bool hasManualEdits() const;
    // The document the live edits apply to: the baked base when there is one.
    const std::string& effectiveBaseSvgText() const;
    CandidateEditSnapshot makeEditSnapshot() const;
    void restore(const CandidateEditSnapshot& snapshot);

    friend bool operator==(const CandidateSessionState&, const CandidateSessionState&) = default;
};

// One image handed to the studio. Told apart by id only; it has no equality.
struct SessionItem {
    QUuid id;
    std::string title;
    std::filesystem::path sourceURL;
    std::filesystem::path originalSourceURL;
    TraceMode mode = TraceMode::accurate;
    std::chrono::system_clock::time_point createdAt;
    std::int64_t origWidth = 0;
    std::int64_t origHeight = 0;
    std::optional<CompleteResultDTO> result;
    std::map<std::string, CandidateSessionState> candidateStates;  // by candidate name
    std::int64_t selectedCandidateIndex = 0;
    std::optional<std::vector<std::uint8_t>> thumbnailData;
    std::optional<std::string> errorMessage;
    bool bgRemovedByVision = false;
    bool needsQAReview = false;
    bool qaAutoFallbackUsed = false;
    std::optional<std::filesystem::path> watchedRootURL;
    bool isFromWatchFolder = false;

    bool hasAnyManualEdits() const;
    // Takes a finished result: size, mode and QA flag from it, the error cleared, one fresh
    // candidate state per candidate (earlier edits and history are dropped) and the winner selected.
    void applyResult(const CompleteResultDTO& finished, TraceMode producedBy, bool belowQualityGate);
    // The candidate shown and edited, when the result, the index and the state all exist.
    const CandidateSessionState* activeCandidateState() const;
};

}  // namespace qv::app
