// The raster PDF page: the page takes the drawing's size in points, and the drawing is
// rendered once, anti-aliased on a transparent canvas, and laid over the whole page.

#include <algorithm>
#include <cmath>

#include "engine/export/effective_view_box.h"
#include "engine/export/native_exporters.h"
#include "engine/export/pdf_image_page.h"
#include "base/svg/svg_parse.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::NativeExporters {
namespace {

// Readers show smaller pages as specks; 16 points is a large icon.
constexpr double kMinPageSide = 16;
// The page side for a document whose box cannot be read.
constexpr double kFallbackPageSide = 1024;
// Twice the page in pixels prints sharply at 144 dpi; more only grows the file.
constexpr double kMaxUpscale = 2;
// The longer image side stays between these: at most 64 MiB of RGBA, and never a thumbnail.
constexpr double kMaxRenderSide = 4096;
constexpr double kMinRenderSide = 64;

struct PageSize {
    double width = 0;
    double height = 0;
};

double pageSide(std::optional<std::int64_t> requested, double documentSide) {
    double side = kFallbackPageSide;
    if (requested && *requested >= 1) {
        side = static_cast<double>(*requested);
    } else if (std::isfinite(documentSide) && documentSide > 0) {
        side = documentSide;
    }
    return std::max(side, kMinPageSide);
}

PageSize pageSize(const std::string& svg, std::optional<std::int64_t> width, std::optional<std::int64_t> height) {
    const XMLDocument document = svgparse::parseWithRoot(svg);
    const ViewBox box = SVGCodeExporter::effectiveViewBox(document.root());
    return {pageSide(width, box.width), pageSide(height, box.height)};
}

struct RasterSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// One scale for both sides keeps the image's aspect that of the page.
RasterSize rasterForPage(const PageSize& page) {
    const double longer = std::max(page.width, page.height);
    const double scale = std::max(std::min(kMaxUpscale, kMaxRenderSide / longer), kMinRenderSide / longer);
    auto pixels = [&](double side) {
        return static_cast<std::int64_t>(std::clamp(std::round(side * scale), 1.0, kMaxRenderSide));
    };
    return {pixels(page.width), pixels(page.height)};
}

}  // namespace

std::vector<std::uint8_t> exportPDF(const std::string& svg, std::optional<std::int64_t> width,
                                    std::optional<std::int64_t> height) {
    return exportPDF(svg, width, height, {});
}

std::vector<std::uint8_t> exportPDF(const std::string& svg, std::optional<std::int64_t> width,
                                    std::optional<std::int64_t> height, const PrerenderedRaster& prerendered) {
    const PageSize page = pageSize(svg, width, height);
    const RasterSize size = rasterForPage(page);
    if (prerendered) {
        if (const RGBAImage* image = prerendered(size.width, size.height))
            return PDFImagePage::write(*image, page.width, page.height);
    }
    RenderedRGBA rendered = FerroxVecBridge::renderSVGRGBA(svg, size.width, size.height, std::nullopt, false);
    return PDFImagePage::write(RGBAImage{std::move(rendered.pixels), rendered.width, rendered.height}, page.width,
                               page.height);
}

}  // namespace qv::NativeExporters
