#pragma once
// The outcome of cut-ready preparation as every front end receives it.

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "base/json/record_table.h"
#include "base/svg/svg_inspection.h"
#include "engine/vec_bridge/fabrication_records.h"

namespace qv {

struct CutReadyResult {
    std::string svgText;              // the cut-ready document
    SVGInspectionResult inspection;   // of the cut-ready document
    FabricationAudit before;          // of the input, taken before any text outlining
    FabricationAudit after;           // of the cut-ready document
    std::int64_t nodesRemoved = 0;    // never negative: stroke expansion may add nodes
    std::int64_t pathsClosed = 0;     // never negative

    bool operator==(const CutReadyResult&) const = default;
};

template <>
struct RecordTable<CutReadyResult> {
    using R = CutReadyResult;
    static constexpr std::string_view name = "CutReadyResult";
    static constexpr auto members = std::tuple{
        field("svg_text", &R::svgText),
        field("inspection", &R::inspection),
        field("before", &R::before),
        field("after", &R::after),
        field("nodes_removed", &R::nodesRemoved),
        field("paths_closed", &R::pathsClosed),
    };
};

// Every key is required when reading, as the JSON library converts (LibraryRecordFamily); the
// audits keep their own strict reading.
void to_json(nlohmann::json& json, const CutReadyResult& result);
void from_json(const nlohmann::json& json, CutReadyResult& result);

}  // namespace qv
