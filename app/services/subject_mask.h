#pragma once
// Finds the background of a picture the way a person would cut out a subject photographed on a
// plain backdrop: the backdrop is the colour most of the picture's border shares (or
// transparency), and the background is every pixel of about that colour that the border reaches
// without crossing the subject. Colours are compared in CIE Lab, so the tolerance means the same
// visible difference in light and dark pictures.

#include <optional>

#include "base/imaging/rgba_image.h"

namespace qv::app::SubjectMask {

struct Settings {
    // CIE76 distance from the backdrop colour within which a pixel is backdrop: a little more than
    // the grain of a photographed plain backdrop or JPEG noise, well below a subject's contrast.
    double backdropTolerance = 12;
    // The share of border pixels that must be backdrop; below it the border has no dominant colour.
    double dominantBorderShare = 0.6;
    // Subject islands smaller than this share of the picture (and than 16 pixels) are specks of
    // the backdrop, not parts of the subject.
    double minimumIslandShare = 0.0005;
    // A subject that covers this much of the picture is no distinct subject.
    double maximumSubjectShare = 0.98;
};

// The picture, same size, with its background transparent and a one-pixel soft edge around the
// subject; none when it has no distinct subject (nothing is left, nearly everything is, the border
// has no dominant colour, or the picture is smaller than 3 × 3).
std::optional<RGBAImage> isolate(const RGBAImage& image, const Settings& settings = {});

}  // namespace qv::app::SubjectMask
