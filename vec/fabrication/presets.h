#pragma once
// The five machine and print presets and the dispatcher that picks one by id. Each takes the
// SVG text and the whole request and returns a complete bundle with its archive, or throws
// FabricationError with its one message.

#include <string_view>

#include "vec/fabrication/preset_bundle.h"

namespace qv::fabrication {

// Craft cutter: closed, opaque outlines knocked out and welded, sized in inches or mm.
PresetBundle preset_cricut_vinyl(std::string_view svg_text, const PresetSpec& spec);
// Editable journal figure with live text, or strict black-and-white patent line art.
PresetBundle preset_journal_patent(std::string_view svg_text, const PresetSpec& spec);
// Laser and CNC: outer cut, engrave and score layers, as mm SVG and R12 DXF.
PresetBundle preset_lightburn_laser(std::string_view svg_text, const PresetSpec& spec);
// Embroidery digitizing: garment sizing, thread colours, speck pruning and thin-feature checks.
PresetBundle preset_embroidery_prep(std::string_view svg_text, const PresetSpec& spec);
// Screen print and DTF: spot-ink plates with marks, choked underbase, traps and a CMYK composite.
PresetBundle preset_screenprint_dtf(std::string_view svg_text, const PresetSpec& spec);

// The preset named by the trimmed, ASCII-lower-cased `preset_id`, its result unchanged.
PresetBundle presets_apply(std::string_view svg_text, const PresetSpec& spec);

}  // namespace qv::fabrication
