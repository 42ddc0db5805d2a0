#pragma once
// Draws the normalised tree with cairo.

#include "vec/svgdoc/document.h"

typedef struct _cairo cairo_t;

namespace qv::svgdoc {

// Draws the document with source-over compositing onto the context's target, which must be
// an image surface of `deviceWidth` x `deviceHeight` pixels; the context's current transform
// maps document pixels to device pixels. The context's state is restored afterwards.
// Throws RenderTooComplex (render_budget.h) when the document asks more of the rasteriser than
// one render may do; the context is then left mid-way and is only fit to be destroyed.
void renderDocument(const Document& document, cairo_t* cr, int deviceWidth, int deviceHeight);

}  // namespace qv::svgdoc
