#pragma once
// The preset records as the library's callers read them: members in record order, the bundle's
// metadata in ascending key order, every cmyk member four numbers or nulls.

#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "vec/fabrication/preset_bundle.h"

namespace qv::vec {

nlohmann::ordered_json preset_bundle_to_json(const fabrication::PresetBundle& bundle);
nlohmann::ordered_json preset_list_to_json(const std::vector<fabrication::PresetInfo>& presets);

}  // namespace qv::vec
