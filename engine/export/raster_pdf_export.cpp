// The raster PDF page: the page takes the drawing's size in points, and the drawing is
// rendered once, anti-aliased on a transparent canvas, and laid over the whole page.

#include <algorithm>
#include <cmath>

#include "engine/export/effective_view_box.h"
#include "engine/export/native_exporters.h"
#include "engine/export/pdf_image_page.h"
#include "engine/export/raster_size.h"
#include "base/svg/svg_parse.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::NativeExporters {
namespace {

// Readers show smaller pages as specks; 16 points is a large icon.
constexpr double kMinPageSide = 16;
// The page side for a document whose box cannot be read.
constexpr double kFallbackPageSide = 1024;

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

}  // namespace

std::vector<std::uint8_t> exportPDF(const std::string& svg, std::optional<std::int64_t> width,
                                    std::optional<std::int64_t> height) {
    return exportPDF(svg, width, height, {});
}

std::vector<std::uint8_t> exportPDF(const std::string& svg, std::optional<std::int64_t> width,
                                    std::optional<std::int64_t> height, const PrerenderedRaster& prerendered) {
    const PageSize page = pageSize(svg, width, height);
    // The page's image keeps the page's proportions, however thin: only its longer side is held up.
    const RasterSize::PixelSize size = RasterSize::forSource(page.width, page.height, RasterSize::Floor::longerSide);
    if (prerendered) {
        if (const RGBAImage* image = prerendered(size.width, size.height))
            return PDFImagePage::write(*image, page.width, page.height);
    }
    RenderedRGBA rendered = FerroxVecBridge::renderSVGRGBA(svg, size.width, size.height, std::nullopt, false);
    return PDFImagePage::write(RGBAImage{std::move(rendered.pixels), rendered.width, rendered.height}, page.width,
                               page.height);
}

}  // namespace qv::NativeExporters
