/*
 * Renders SVG text into a one-page PDF held entirely in memory. The page size is checked first,
 * then the text is parsed with the page as its viewport. A cairo PDF surface streams its output
 * through appendToBytes into a local vector, and the drawing is clipped to the page and drawn by
 * renderDocument in vector mode. The surface is finished before its status is read, so write
 * failures surface only after all output is flushed. Parse and complexity errors are rethrown as
 * RenderError.
 */
#include "vec/svgdoc/vector_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <memory>
#include <string>

#include "vec/svgdoc/parse_options.h"
#include "vec/svgdoc/pixmap_render.h"
#include "vec/svgdoc/render_budget.h"
#include "vec/svgdoc/renderer.h"

namespace qv::svgdoc {

namespace {

// cairo's stream callback, called once per chunk of PDF output; the closure is the byte vector
// owned by renderSvgToPDF.
cairo_status_t appendToBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
    // bad_alloc must not propagate back through cairo's C code, so it is turned into a status that
    // cairo keeps on the surface and that is read after finishing.
    try {
        bytes->insert(bytes->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        return CAIRO_STATUS_NO_MEMORY;
    }
    return CAIRO_STATUS_SUCCESS;
}

// Deleters let unique_ptr release cairo objects on every exit path, including the RenderError
// throws below.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

}  // namespace

std::vector<std::uint8_t> renderSvgToPDF(std::string_view svgText, std::uint32_t pageWidth, std::uint32_t pageHeight) {
    // Besides the size rules, the upper bound keeps both sides within int for the casts passed to
    // renderDocument.
    if (pageWidth == 0 || pageHeight == 0 || pageWidth > kMaxVectorPageSide || pageHeight > kMaxVectorPageSide) {
        throw RenderError("Invalid PDF page size " + std::to_string(pageWidth) + "x" + std::to_string(pageHeight));
    }
    ParseOptions options;
    options.skipGlyphsOffCanvas = true;
    // The page size becomes the viewport, so relative lengths in the document resolve against the
    // page.
    options.viewport = ParseOptions::Viewport{double(pageWidth), double(pageHeight)};
    Document document;
    try {
        document = parseDocument(svgText, options);
    } catch (const ParseError& error) {
        throw RenderError(std::string("SVG parse failed: ") + error.what());
    }

    std::vector<std::uint8_t> bytes;
    // The surface writes into bytes as it goes; bytes is declared first, so it outlives the
    // surface that points at it.
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_pdf_surface_create_for_stream(appendToBytes, &bytes, pageWidth, pageHeight));
    // Without a creation date of its own the file would carry the time of the export.
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATE_DATE, "");
    {
        // The inner scope destroys the context before the surface is finished.
        std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
        // One document pixel is one point: the page is the CSS box the drawing fills.
        cairo_rectangle(cr.get(), 0, 0, pageWidth, pageHeight);
        cairo_clip(cr.get());
        try {
            // A RenderTooComplex is rethrown as RenderError, the one error type callers see.
            renderDocument(document, cr.get(), int(pageWidth), int(pageHeight), RenderTarget::vector);
        } catch (const RenderTooComplex& error) {
            throw RenderError(error.what());
        }
        cairo_show_page(cr.get());
    }
    // Finishing pushes the remaining output through appendToBytes; only after this is the surface
    // status complete.
    cairo_surface_finish(surface.get());
    if (const cairo_status_t status = cairo_surface_status(surface.get()); status != CAIRO_STATUS_SUCCESS) {
        throw RenderError(std::string("PDF writing failed: ") + cairo_status_to_string(status));
    }
    return bytes;
}

}  // namespace qv::svgdoc
