#pragma once

#include <cstddef>
#include <cstdint>

#include "clustering/image/format.h"

namespace qv::examples {

// Pictures drawn in memory, for the demo and the tracer benchmark. All are deterministic.

// A smiling face on a transparent background: flat fills with anti-aliased edges.
clustering::ColorImage draw_emoji(size_t size);

// An opaque picture of smooth colour ramps: a diagonal sky and a radial sun.
clustering::ColorImage draw_gradient(size_t size);

// Adds uniform noise of up to +-amplitude to every colour channel of opaque pixels.
void add_noise(clustering::ColorImage& image, int amplitude, uint32_t seed);

}  // namespace qv::examples
