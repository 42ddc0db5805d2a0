#pragma once
// The five sample pictures the studio's empty canvas offers, each a kind of artwork people trace:
// a round badge, a flowchart, a line chart, a wide logo on transparency and an illustrated mug.

#include <string>
#include <vector>

#include "base/imaging/rgba_image.h"

namespace qv::samples {

struct StudioSample {
    std::string filename;
    RGBAImage image;
};

// In the order the studio lists them.
std::vector<StudioSample> drawStudioSamples();

}  // namespace qv::samples
