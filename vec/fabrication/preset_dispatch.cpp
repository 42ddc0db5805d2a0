/*
 * Sends a request to one of the five presets by its preset_id, which is trimmed and lower-cased
 * first, so " Cricut_Vinyl " reaches the vinyl preset.
 */
#include <string>

#include "base/strings/strings.h"
#include "vec/fabrication/presets.h"

namespace qv::fabrication {

PresetBundle presets_apply(std::string_view svg_text, const PresetSpec& spec) {
    const std::string id = strings::toLower(strings::trim(spec.preset_id));
    if (id == "cricut_vinyl") return preset_cricut_vinyl(svg_text, spec);
    if (id == "lightburn_laser") return preset_lightburn_laser(svg_text, spec);
    if (id == "screenprint_dtf") return preset_screenprint_dtf(svg_text, spec);
    if (id == "embroidery_prep") return preset_embroidery_prep(svg_text, spec);
    if (id == "journal_patent") return preset_journal_patent(svg_text, spec);
    // An unrecognised id throws, and the message quotes the normalised id rather than the text
    // that was sent.
    throw FabricationError("Unknown preset_id '" + id +
                           "'. Expected one of: cricut_vinyl, lightburn_laser, screenprint_dtf, embroidery_prep, "
                           "journal_patent.");
}

}  // namespace qv::fabrication
