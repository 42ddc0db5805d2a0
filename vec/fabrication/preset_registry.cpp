/*
 * Holds the fixed catalogue of the five presets as people see it: id, name, category, summary,
 * default width and units, and each bundle's files.
 */
#include "vec/fabrication/preset_bundle.h"

namespace qv::fabrication {

// Built once on first call, so every caller gets the same vector; its ids are the ones
// presets_apply recognises.
const std::vector<PresetInfo>& presets_list() {
    // Defaults match the presets' own fallbacks: 3.5 in for vinyl and embroidery (3.5 × 25.4 =
    // 88.9 mm), 100 mm for laser, and 170 mm for the patent variant only, since the journal
    // variant keeps its document size.
    static const std::vector<PresetInfo> registry{
        {"cricut_vinyl", "Cricut / Vinyl Cutter", "Craft & Sign",
         "Outlined text, stripped gradients/masks, expanded strokes, welded & knocked-out solids, 0 0 viewBox in "
         "inches/mm.",
         3.5, "in", {"cricut_cut.svg", "preflight_audit.json"}},
        {"lightburn_laser", "LightBurn Laser / CNC", "Laser & CNC",
         "Auto-routed C00 outer cut (#000000), C01 engrave (#0000ff), and C02 score (#ff0000) layers with mm SVG + "
         "R12 DXF.",
         100, "mm", {"lightburn_laser.svg", "lightburn_laser_r12.dxf", "layer_map.json"}},
        {"screenprint_dtf", "Screen Print / DTF Separations", "Print & Apparel",
         "Spot ink quantization, knocked-out plates, choked white underbase, registration marks, PMS/CMYK manifest, "
         "& CMYK EPS.",
         10, "in", {"00_underbase.svg", "plates/*.svg", "composite_cmyk.eps", "manifest.json"}},
        {"embroidery_prep", "Embroidery Digitizing Prep", "Embroidery",
         "3.5 in target garment sizing, thread color quantization, <0.8 mm speckle pruning, <1.0 mm stroke checks, "
         "& digitizer spec.",
         3.5, "in", {"embroidery_prep.svg", "embroidery_prep.eps", "digitizer_spec.json"}},
        {"journal_patent", "Scientific Journal / USPTO Patent", "Publishing & Legal",
         "Nature-compliant editable layer + live <text> SVG/EPS OR strict 1-bit #000000 >=0.75 pt USPTO patent line "
         "art.",
         170, "mm", {"journal_editable.svg / patent_bw.svg", "*.eps"}},
    };
    return registry;
}

}  // namespace qv::fabrication
