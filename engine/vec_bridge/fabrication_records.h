#pragma once
// The records of cut-ready preparation, the fabrication audit and the editability metrics as
// the rest of the system holds them. JSON keys are the snake_case names of the library.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace qv {

// What cut-ready preparation does. All eight keys are always written.
struct FabricationOptions {
    bool closeOpenPaths = true;
    double simplifyTolerance = 0.0;  // document units; 0 or less: no simplification
    bool stripBackground = false;
    bool expandStrokes = false;
    bool weldSameColor = false;
    bool knockoutOverlaps = false;
    bool normalizeViewbox = true;  // carried to the library, which always starts the view box at 0 0
    bool outlineText = false;      // live text becomes shapes; otherwise it stays live text

    friend bool operator==(const FabricationOptions&, const FabricationOptions&) = default;
};

// What stands in the way of cutting a document (see the library's fabrication audit).
struct FabricationAudit {
    int64_t totalPaths = 0;
    int64_t totalNodes = 0;
    int64_t openPaths = 0;
    std::vector<std::string> openPathIds;
    int64_t liveTextCount = 0;
    int64_t embeddedRasterCount = 0;
    int64_t colorCount = 0;
    std::vector<std::string> colors;
    bool hasBackgroundRect = false;
    int64_t unexpandedStrokes = 0;
    int64_t useElementCount = 0;
    bool nonzeroViewboxOrigin = false;
    int64_t overlappingSameColorPairs = 0;
    bool readyForCut = false;
    std::vector<std::string> issues;

    friend bool operator==(const FabricationAudit&, const FabricationAudit&) = default;
};

// How editable a document is; `editabilityScore` runs from 0 to 1.
struct EditabilityMetrics {
    int64_t pathCount = 0;
    int64_t anchorNodeCount = 0;
    double cubicCurveRatio = 0;
    int64_t primitiveDiversity = 0;
    int64_t semanticLayerCount = 0;
    int64_t liveTextCount = 0;
    int64_t embeddedRasterCount = 0;
    int64_t openPaths = 0;
    bool cricutReadyPass = false;
    int64_t byteSize = 0;
    double editabilityScore = 0;

    friend bool operator==(const EditabilityMetrics&, const EditabilityMetrics&) = default;
};

// Writing fails with RecordEncodingError for a number that is not finite; reading requires
// every key (optional fields excepted) with a value of its own type, and ignores other keys.
void to_json(nlohmann::json& json, const FabricationOptions& options);
void from_json(const nlohmann::json& json, FabricationOptions& options);
void to_json(nlohmann::json& json, const FabricationAudit& audit);
void from_json(const nlohmann::json& json, FabricationAudit& audit);
void to_json(nlohmann::json& json, const EditabilityMetrics& metrics);
void from_json(const nlohmann::json& json, EditabilityMetrics& metrics);

}  // namespace qv
