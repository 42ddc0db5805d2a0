#pragma once
// The body of a bridge's batch-item request, one image with the options of its conversion: written
// by the clients (convert through a bridge, batch daemon delegation and MCP through it) and read by
// the bridge's batch-item route.

#include <filesystem>
#include <stdexcept>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/conversion/conversion_options.h"

namespace qv::BatchItemBody {

// The image by path and, when the file can be read, by content; the stem of the output files;
// every option, the optional ones only when set, the preset's keys only with a preset id that is
// not empty. A machine preset's physical size goes as "physical_width" and "units" when the job
// gives a width, and not at all otherwise: the bridge then sizes the preset in its own units.
// The image and EPS keys are sent as the options hold them (an EPS choice left to the preset is
// sent as RGB).
nlohmann::json encode(const std::filesystem::path& image, const std::string& stem, const ConversionOptions& options);

// A body the route refuses: the message is the whole answer text.
class InvalidBody : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Decoded {
    std::string stem;  // one file-name component, never empty
    ConversionOptions options;
};

// The options of a body read leniently (base/json/lenient_members.h), absent keys taking the
// route's defaults: those of ConversionOptions, of the preset record for the preset's keys, "svg"
// for the formats and "traced" for the stem. The mode is lower-cased only, the preset id
// ("preset_id", else "preset") trimmed and lower-cased; cut-ready is also on for the preset
// "cut-ready". Physical size: "physical_width", else "dxf_physical_width"; units: "units", else
// with a width "dxf_units" (the preset's own when absent), else the preset's own. The image is
// not read here. Throws InvalidBody "Unsupported mode: <mode>" or "Unsupported format: <entry as
// sent>".
Decoded decode(const nlohmann::json& body);

}  // namespace qv::BatchItemBody
