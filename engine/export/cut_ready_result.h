#pragma once
// The outcome of cut-ready preparation as every front end receives it.

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "base/svg/svg_inspection.h"
#include "engine/vec_bridge/fabrication_records.h"

namespace qv {

// JSON keys "svg_text", "inspection", "before", "after", "nodes_removed", "paths_closed"; every
// key is required when reading.
struct CutReadyResult {
    std::string svgText;              // the cut-ready document
    SVGInspectionResult inspection;   // of the cut-ready document
    FabricationAudit before;          // of the input, taken before any text outlining
    FabricationAudit after;           // of the cut-ready document
    std::int64_t nodesRemoved = 0;    // never negative: stroke expansion may add nodes
    std::int64_t pathsClosed = 0;     // never negative

    bool operator==(const CutReadyResult&) const = default;
};

void to_json(nlohmann::json& json, const CutReadyResult& result);
void from_json(const nlohmann::json& json, CutReadyResult& result);

}  // namespace qv
