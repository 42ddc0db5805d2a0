#pragma once
// The option records the library's entry points read from options_json (see option_reader.h
// for the rules): each missing member keeps the record's default.

#include <optional>
#include <string_view>

#include "vec/fabrication/cut_ready.h"
#include "vec/fabrication/export_options.h"
#include "vec/fabrication/preset_spec.h"

namespace qv::vec {

fabrication::FabricationOptions read_fabrication_options(std::optional<std::string_view> options_json);
fabrication::DXFExportOptions read_dxf_options(std::optional<std::string_view> options_json);
fabrication::EPSExportOptions read_eps_options(std::optional<std::string_view> options_json);
fabrication::PresetSpec read_preset_spec(std::optional<std::string_view> options_json);

}  // namespace qv::vec
