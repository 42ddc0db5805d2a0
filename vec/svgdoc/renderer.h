#pragma once
// Draws the normalised tree with cairo.

#include "vec/svgdoc/document.h"

typedef struct _cairo cairo_t;

namespace qv::svgdoc {

// What the context draws onto. A raster target is an image surface, and clip paths and pattern
// tiles are drawn as device pixels there. A vector target (a PDF page) keeps them as shapes, so
// that only masks and embedded images become pixels in it.
enum class RenderTarget { raster, vector };

// Draws the document with source-over compositing onto the context's target, which covers
// `deviceWidth` x `deviceHeight` device units (pixels, or a vector page's points); the context's
// current transform maps document pixels to device units. The context's state is restored
// afterwards. Throws RenderTooComplex (render_budget.h) when the document asks more of the
// rasteriser than one render may do; the context is then left mid-way and is only fit to be
// destroyed.
void renderDocument(const Document& document, cairo_t* cr, int deviceWidth, int deviceHeight,
                    RenderTarget target = RenderTarget::raster);

}  // namespace qv::svgdoc
