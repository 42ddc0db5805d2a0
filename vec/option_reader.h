#pragma once
// Reading an option record from the options_json text of a library call. Null, empty or
// white-space-only text (Unicode white space) leaves every member at its default; otherwise the
// text must be one JSON object whose known members replace their defaults. Unknown members are
// read and ignored, a known member given twice is a fault, and so is a value of the wrong type.
// Faults fail the call with "Invalid options JSON: <description> at line L column C".
//
// A record describes itself as a list of OptionMember, one per key, pointing into a record that
// already holds its defaults:
//
//     FabricationOptions options;  // defaults
//     const OptionMember members[] = {{"close_open_paths", &options.close_open_paths}, ...};
//     read_option_record(options_json, "struct FabricationOptions", members);

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace qv::vec {

// Where one member's value goes. An optional target also takes JSON null, read as absent; a
// count takes only non-negative integers.
using OptionTarget = std::variant<bool*, double*, std::string*, std::optional<bool>*, std::optional<double>*,
                                  std::optional<uint64_t>*>;

struct OptionMember {
    std::string_view key;
    OptionTarget target;
};

// `record_name` names the record in type faults of the whole text ("struct PresetSpec").
// Throws FfiFailure on a fault; the targets may then be partly written.
void read_option_record(std::optional<std::string_view> options_json, std::string_view record_name,
                        std::span<const OptionMember> members);

}  // namespace qv::vec
