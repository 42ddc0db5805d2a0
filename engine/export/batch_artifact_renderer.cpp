#include "engine/export/batch_artifact_renderer.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>

#include "engine/export/code_component_artifact.h"
#include "engine/export/side_by_side.h"
#include "engine/export/native_exporters.h"
#include "base/imaging/image_codec.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::BatchArtifactRenderer {
namespace {

std::vector<std::uint8_t> utf8Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// The cut-prepared document of one call, made on first use only: preparation is the costly step.
class CutPreparedSlot {
  public:
    CutPreparedSlot(const std::string& svg, const FabricationOptions& options, bool outlineText)
        : svg_(svg), options_(options), outlineText_(outlineText) {}

    const std::string& get() {
        if (!prepared_) {
            prepared_ = NativeExporters::prepareCutReadySVG(
                            svg_, options_.closeOpenPaths, options_.simplifyTolerance, options_.stripBackground,
                            options_.expandStrokes, options_.weldSameColor, options_.knockoutOverlaps,
                            outlineText_)
                            .svgText;
        }
        return *prepared_;
    }

  private:
    const std::string& svg_;
    const FabricationOptions& options_;
    bool outlineText_;
    std::optional<std::string> prepared_;
};

bool changesGeometry(bool cutReady, const FabricationOptions& options) {
    return cutReady || options.expandStrokes || options.weldSameColor || options.knockoutOverlaps ||
           options.simplifyTolerance > 0;
}

// The drawing rendered at the PNG output's size, once per call, on first use: the PDF page of the
// source size is drawn from a raster of the same size as a rule, and the two share it.
class SharedRaster {
  public:
    SharedRaster(const std::string& svg, PixelSize size) : svg_(svg), size_(size) {}

    PixelSize size() const { return size_; }
    const RGBAImage& get() {
        std::call_once(rendered_, [&] {
            RenderedRGBA rendered =
                FerroxVecBridge::renderSVGRGBA(svg_, size_.width, size_.height, std::nullopt, false);
            raster_ = {std::move(rendered.pixels), rendered.width, rendered.height};
        });
        return raster_;
    }

  private:
    const std::string& svg_;
    PixelSize size_;
    std::once_flag rendered_;
    RGBAImage raster_;
};

}  // namespace

PixelSize pngSize(std::int64_t origWidth, std::int64_t origHeight) {
    return RasterSize::forSource(static_cast<double>(std::max<std::int64_t>(origWidth, 1)),
                                 static_cast<double>(std::max<std::int64_t>(origHeight, 1)),
                                 RasterSize::Floor::everySide);
}

std::vector<RenderedArtifact> renderArtifacts(const std::string& svgText, const std::string& stem,
                                              std::int64_t origWidth, std::int64_t origHeight,
                                              const std::vector<BatchOutputFormat>& formats, bool cutReady,
                                              const FabricationOptions& cutOptions, const DXFExportOptions& dxf,
                                              const EPSExportOptions& eps, bool includeRegMarks,
                                              const RenderedArtifactSink& onRendered) {
    const std::vector<BatchOutputFormat> effective =
        formats.empty() ? std::vector<BatchOutputFormat>{BatchOutputFormat::svg} : formats;
    // The base every format but cut-svg is made from; its failure fails the call before any output.
    CutPreparedSlot cutPrepared(svgText, cutOptions, /*outlineText=*/true);
    // Stripping the background plate alone goes through the same preparation, which leaves live
    // text live unless outlining was asked for.
    CutPreparedSlot backgroundStripped(svgText, cutOptions, cutOptions.outlineText);
    const std::string& base = changesGeometry(cutReady, cutOptions) ? cutPrepared.get()
                              : cutOptions.stripBackground      ? backgroundStripped.get()
                                                                : svgText;

    SharedRaster raster(base, pngSize(origWidth, origHeight));
    const auto render = [&](BatchOutputFormat format) -> std::vector<std::uint8_t> {
        switch (format) {
            case BatchOutputFormat::svg: return utf8Bytes(base);
            case BatchOutputFormat::cutSvg: return utf8Bytes(cutPrepared.get());
            case BatchOutputFormat::dxf: return NativeExporters::exportDXF(base, dxf);
            case BatchOutputFormat::eps: return NativeExporters::exportEPS(base, eps);
            case BatchOutputFormat::pdf:
                return NativeExporters::exportPDF(
                    base, origWidth, origHeight, [&](std::int64_t w, std::int64_t h) -> const RGBAImage* {
                        return PixelSize{w, h} == raster.size() ? &raster.get() : nullptr;
                    });
            case BatchOutputFormat::png: return ImageCodec::encodePNG(raster.get());
            case BatchOutputFormat::tsx:
            case BatchOutputFormat::vue:
            case BatchOutputFormat::swift: return utf8Bytes(codeComponentText(format, base, stem));
            case BatchOutputFormat::separations: return NativeExporters::exportColorSeparationsZIP(base, includeRegMarks);
        }
        return {};
    };

    // Each distinct format once, side by side: every one reads only the base (or, for cut-svg
    // alone, the slot), so they share nothing that changes.
    std::vector<BatchOutputFormat> distinct;
    for (const BatchOutputFormat format : effective)
        if (std::find(distinct.begin(), distinct.end(), format) == distinct.end())
            distinct.push_back(format);
    std::vector<std::vector<std::uint8_t>> rendered(distinct.size());
    const std::vector<std::exception_ptr> failures =
        runSideBySide(distinct.size(), [&](std::size_t i) {
            rendered[i] = render(distinct[i]);
            if (onRendered)
                onRendered(BatchOutputFormats::filename(distinct[i], stem), rendered[i]);
        });

    // In list order, as one format after another would: the first failure is the one reported.
    std::vector<RenderedArtifact> artifacts;
    for (const BatchOutputFormat format : effective) {
        const std::size_t i = std::size_t(std::find(distinct.begin(), distinct.end(), format) - distinct.begin());
        if (failures[i])
            std::rethrow_exception(failures[i]);
        artifacts.push_back({format, BatchOutputFormats::filename(format, stem), rendered[i],
                             BatchOutputFormats::isBinary(format)});
    }
    return artifacts;
}

}  // namespace qv::BatchArtifactRenderer
