#pragma once
// The machine presets: those of the vectorizer library's registry, each of which makes a bundle of
// its own for one kind of machine. "cut-ready" is not one of them (it only switches cut
// preparation on).

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Compares exactly: callers trim and lower-case the identifier first.
bool isMachinePresetID(std::string_view id);

// The machine presets' identifiers in registry order.
std::vector<std::string> machinePresetIDs();

// The units the preset's machine works in, as the registry lists them ("mm", "in"): what its
// physical size is given in when the job names no width. Throws std::out_of_range for an id that
// is not a machine preset's.
const std::string& presetDefaultUnits(std::string_view id);

}  // namespace qv
