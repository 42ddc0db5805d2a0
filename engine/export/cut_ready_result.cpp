#include "engine/export/cut_ready_result.h"

#include <nlohmann/json.hpp>

namespace qv {

void to_json(nlohmann::json& json, const CutReadyResult& result) {
    json = {{"svg_text", result.svgText},
            {"inspection", result.inspection},
            {"before", result.before},
            {"after", result.after},
            {"nodes_removed", result.nodesRemoved},
            {"paths_closed", result.pathsClosed}};
}

void from_json(const nlohmann::json& json, CutReadyResult& result) {
    json.at("svg_text").get_to(result.svgText);
    json.at("inspection").get_to(result.inspection);
    json.at("before").get_to(result.before);
    json.at("after").get_to(result.after);
    json.at("nodes_removed").get_to(result.nodesRemoved);
    json.at("paths_closed").get_to(result.pathsClosed);
}

}  // namespace qv
