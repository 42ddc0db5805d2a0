#pragma once
// What a request asks done to a finished conversion's SVG: the preset request it describes, and
// the colour and preset transforms the conversion routes apply to every SVG they answer.

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/vec_bridge/preset_records.h"

namespace qv::BridgeOptions {

// The preset request for `presetID` from the request's keys (see the option reading rule), with
// the defaults the presets expect: units those the registry lists for the preset (exact id), else
// "in"; underbase and registration marks on; choke 0.5 pt, trap 0; variant "journal". The id is
// not checked here: the library refuses one it does not know.
PresetSpec parsePresetSpec(const nlohmann::json& object, const std::string& presetID);

// The palette transform when "target_palette"/"palette", "max_colors" or `monochrome` asks for
// one; then the "preset"/"preset_id" (trimmed, lower-cased): none, "default" or "none" keep the
// SVG; "icon-24"/"icon_24" refit it to a 24 grid; "cut-ready"/"cut_ready" prepare it for cutting
// with text outlined; "clean" only simplifies; a machine preset answers its preview. Any other
// preset throws HTTPBridgeError 400 "Unsupported preset: <preset>".
std::string applyBridgeConvertTransforms(const std::string& svg, const nlohmann::json& object,
                                         bool monochrome);

}  // namespace qv::BridgeOptions
