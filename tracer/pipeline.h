#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clustering/image/format.h"
#include "tracer/colorfit/palette.h"
#include "tracer/compose.h"
#include "tracer/ir/region.h"
#include "tracer/ir/vector.h"
#include "tracer/optimize.h"
#include "tracer/progress.h"

namespace qv::tracer {

using clustering::ColorImage;

// Cuts an image into layers. Both operations throw EmptyImage, NoKeyColor or Cancelled.
class Frontend {
  public:
    virtual ~Frontend() = default;
    virtual Segmentation segment(const ColorImage& image) const = 0;
    // Reports phase 0 and checks for cancellation between units of work.
    virtual Segmentation segment_with(const ColorImage& image, const Ctx& ctx) const = 0;
};

// The chain of stages one Config describes. Immutable while it runs, so one pipeline can
// trace several images in turn. Failures are thrown as `Error`.
struct Pipeline {
    std::vector<std::unique_ptr<ColorFitter>> color_fitters;
    CurvePasses curve_passes;
    std::vector<std::unique_ptr<OptimizerPass>> optimizer_passes;
    Compositing compositing;
    std::unique_ptr<Frontend> frontend;
    std::optional<uint32_t> path_precision;
    bool relative_commands = false;
    bool shorthands = false;

    VectorDocument run(const ColorImage& image) const;
    VectorDocument run_with_progress(const ColorImage& image, const Ctx& ctx) const;
    Segmentation segment(const ColorImage& image) const;
    Segmentation segment_with_progress(const ColorImage& image, const Ctx& ctx) const;
    // Works on a copy, so a cached segmentation can be finished many times.
    VectorDocument finish(const Segmentation& seg) const;
    VectorDocument finish_with_progress(const Segmentation& seg, const Ctx& ctx) const;
    std::string to_svg(const ColorImage& image) const;
};

// Colour fitters, fitting and optimizer passes on a segmentation the caller hands over.
VectorDocument apply_stages(const Pipeline& pipeline, Segmentation seg, const Ctx& ctx);

}  // namespace qv::tracer
