/*
 * Converts the palette to OKLab once per call, then gives each layer the palette entry at the
 * smallest squared OKLab distance from its own colour.
 */
#include "tracer/colorfit/palette.h"

#include "tracer/colorfit/oklab.h"

namespace qv::tracer {

void FixedPalette::fit(Segmentation& seg) const {
    // With no palette every layer keeps its colour, which is what an automatic palette that found
    // nothing relies on.
    if (palette_.empty())
        return;
    std::vector<Oklab> labs;
    labs.reserve(palette_.size());
    for (const Color& c : palette_) labs.push_back(srgb_to_oklab(c.r, c.g, c.b));
    for (Layer& layer : seg.layers) {
        const Oklab lab = srgb_to_oklab(layer.color.r, layer.color.g, layer.color.b);
        size_t best = 0;
        double best_d = lab.sq_distance(labs[0]);
        for (size_t i = 1; i < labs.size(); ++i) {
            const double d = lab.sq_distance(labs[i]);
            // A strict comparison, so a later entry at exactly the same distance never replaces
            // the earlier one.
            if (d < best_d) {
                best = i;
                best_d = d;
            }
        }
        layer.color = palette_[best];
    }
}

}  // namespace qv::tracer
