/*
 * Answers questions about the machine presets from a registry fetched once from the vectorizer
 * bridge and kept in a function-local static. Every lookup scans that list for an exact id match,
 * so the check, the id list and the default units always agree with one another.
 */
#include "engine/conversion/machine_presets.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv {
namespace {

// The registry is compiled into the library: read once, it never changes.
const std::vector<PresetInfo>& registry() {
    // A function-local static is built on the first call only, even when callers race, so pointers
    // returned by registered stay valid.
    static const std::vector<PresetInfo> presets = FerroxVecBridge::listPresets();
    return presets;
}

// Returns the first entry whose id equals the argument exactly, or nullptr; nothing is trimmed or
// lower-cased here.
const PresetInfo* registered(std::string_view id) {
    const auto& presets = registry();
    const auto found = std::find_if(presets.begin(), presets.end(), [&](const PresetInfo& p) { return p.id == id; });
    return found == presets.end() ? nullptr : &*found;
}

}  // namespace

bool isMachinePresetID(std::string_view id) {
    return registered(id) != nullptr;
}

std::vector<std::string> machinePresetIDs() {
    std::vector<std::string> ids;
    for (const PresetInfo& preset : registry()) ids.push_back(preset.id);
    return ids;
}

const std::string& presetDefaultUnits(std::string_view id) {
    if (const PresetInfo* preset = registered(id))
        return preset->defaultUnits;
    // Any id outside the registry throws, including "cut-ready" and ids that are not yet trimmed.
    throw std::out_of_range("Not a machine preset: " + std::string(id));
}

}  // namespace qv
