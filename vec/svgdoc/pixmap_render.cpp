/*
 * Turns SVG text into straight-alpha RGBA pixels with cairo. prepare parses the document with
 * off-canvas glyphs skipped and fixes the pixel size, refusing sides cairo cannot hold. drawInto
 * then paints the optional background, stretches the document's box over the pixmap and renders
 * it. Finally it rewrites cairo's premultiplied native-endian words as unpremultiplied R, G, B, A
 * bytes. renderSvgToPixmap runs both steps over a freshly sized buffer, and each failure it meets
 * on the way reaches the caller as RenderError.
 */
#include "vec/svgdoc/pixmap_render.h"

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/svg/number_scanner.h"
#include "base/strings/strings.h"
#include "vec/svgdoc/parse_options.h"
#include "vec/svgdoc/render_budget.h"
#include "vec/svgdoc/renderer.h"

namespace qv::svgdoc {

namespace {

// cairo's image surfaces are limited to this many pixels per side.
constexpr std::uint32_t kMaxSide = 32767;

}  // namespace

std::optional<BackgroundColor> parseBackground(std::string_view given) {
    std::string_view text = strings::trim(given);
    if (text.empty()) return std::nullopt;
    if (text.front() == '#') text.remove_prefix(1);
    if (text.size() != 3 && text.size() != 6) {
        throw RenderError("Unsupported background hex color: " + std::string(given));
    }
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        // In the three-digit form each digit is read twice, so "#f80" gives red 15*16+15 = 255,
        // green 136 and blue 0.
        const int hi = hexDigitValue(text.size() == 6 ? text[2 * i] : text[i]);
        const int lo = hexDigitValue(text.size() == 6 ? text[2 * i + 1] : text[i]);
        // A negative value from hexDigitValue marks a character that is not a hex digit.
        if (hi < 0 || lo < 0) throw RenderError("Invalid hex color: " + std::string(given));
        channels[i] = hi * 16 + lo;
    }
    return BackgroundColor{static_cast<std::uint8_t>(channels[0]), static_cast<std::uint8_t>(channels[1]),
                           static_cast<std::uint8_t>(channels[2])};
}

void unpremultiplyRGBA(std::uint8_t* rgba, std::size_t pixelCount) {
    for (std::size_t i = 0; i < pixelCount; ++i, rgba += 4) {
        const unsigned a = rgba[3];
        // Opaque pixels are already straight, and fully transparent ones get zero colour because
        // there is no alpha to divide by.
        if (a == 255) continue;
        if (a == 0) {
            rgba[0] = rgba[1] = rgba[2] = 0;
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            // Rounds to nearest: c = 64 at a = 128 gives (16320 + 64) / 128 = 128. A channel
            // larger than its alpha could exceed 255, hence the clamp.
            const unsigned value = (255u * rgba[c] + a / 2) / a;
            rgba[c] = static_cast<std::uint8_t>(value > 255 ? 255 : value);
        }
    }
}

PreparedRender PreparedRender::prepare(std::string_view svgText, std::uint32_t width, std::uint32_t height,
                                       bool crispEdges) {
    ParseOptions options;
    // Glyphs that cannot reach the pixmap need no layout for a render.
    options.skipGlyphsOffCanvas = true;
    if (crispEdges) options.shapeRendering = ShapeRendering::crispEdges;
    PreparedRender prepared;
    try {
        prepared.document_ = parseDocument(svgText, options);
    } catch (const ParseError& error) {
        throw RenderError(std::string("SVG parse failed: ") + error.what());
    }
    // Sides below one are raised to one, so the scale in drawInto never divides by zero.
    prepared.documentWidth_ = std::max(1.0f, static_cast<float>(prepared.document_.width));
    prepared.documentHeight_ = std::max(1.0f, static_cast<float>(prepared.document_.height));
    // A zero request takes the document's side rounded up, so 10.2 becomes 11. Huge sides saturate
    // at the uint32 maximum, which the kMaxSide check then refuses.
    auto side = [](std::uint32_t requested, float own) -> std::uint32_t {
        if (requested != 0) return requested;
        const double rounded = std::ceil(static_cast<double>(own));
        return rounded >= 4294967295.0 ? 4294967295u : std::max<std::uint32_t>(1, static_cast<std::uint32_t>(rounded));
    };
    prepared.width_ = side(width, prepared.documentWidth_);
    prepared.height_ = side(height, prepared.documentHeight_);
    // Refused here, before any buffer is allocated, with the same message an allocation failure
    // gives.
    if (prepared.width_ > kMaxSide || prepared.height_ > kMaxSide) {
        throw RenderError("Failed to allocate " + std::to_string(prepared.width_) + "x" +
                          std::to_string(prepared.height_) + " pixmap");
    }
    return prepared;
}

void PreparedRender::drawInto(std::uint8_t* rgba, std::optional<std::string_view> backgroundText) const {
    const auto background = backgroundText ? parseBackground(*backgroundText) : std::nullopt;
    const int w = static_cast<int>(width_), h = static_cast<int>(height_);
    // cairo draws over whatever the buffer holds, so it starts as transparent black.
    std::memset(rgba, 0, byteLength());
    // For ARGB32 a row of w*4 bytes is the stride cairo uses, so the caller's byteLength() buffer
    // is drawn into directly.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(rgba, CAIRO_FORMAT_ARGB32, w, h, w * 4);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        throw RenderError("Failed to allocate " + std::to_string(width_) + "x" + std::to_string(height_) + " pixmap");
    }
    cairo_t* cr = cairo_create(surface);
    // The background is painted before the document, so the document composites over it and every
    // pixel ends opaque.
    if (background) {
        cairo_set_source_rgb(cr, background->red / 255.0, background->green / 255.0, background->blue / 255.0);
        cairo_paint(cr);
    }
    // Each axis is scaled on its own: a 50x100 document drawn into 200x200 gets factors 4 and 2.
    cairo_scale(cr, static_cast<double>(width_) / documentWidth_, static_cast<double>(height_) / documentHeight_);
    try {
        renderDocument(document_, cr, w, h);
    } catch (const RenderTooComplex& error) {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        throw RenderError(error.what());
    }
    cairo_destroy(cr);
    // The flush makes every drawing operation reach the buffer before it is read directly.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    // cairo's native-endian 0xAARRGGBB words become R, G, B, A bytes.
    auto* words = reinterpret_cast<std::uint32_t*>(rgba);
    const std::size_t count = static_cast<std::size_t>(w) * h;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = words[i];
        std::uint8_t* out = rgba + i * 4;
        out[0] = static_cast<std::uint8_t>(p >> 16);
        out[1] = static_cast<std::uint8_t>(p >> 8);
        out[2] = static_cast<std::uint8_t>(p);
        out[3] = static_cast<std::uint8_t>(p >> 24);
    }
    // With a background every alpha is 255, so this leaves the colours as they are.
    unpremultiplyRGBA(rgba, count);
}

RenderedPixmap renderSvgToPixmap(std::string_view svgText, std::uint32_t width, std::uint32_t height,
                                 std::optional<std::string_view> background, bool crispEdges) {
    const PreparedRender prepared = PreparedRender::prepare(svgText, width, height, crispEdges);
    RenderedPixmap pixmap;
    // A failed allocation is reported with the same message as an oversized pixmap.
    try {
        pixmap.rgba.resize(prepared.byteLength());
    } catch (const std::bad_alloc&) {
        throw RenderError("Failed to allocate " + std::to_string(prepared.width()) + "x" +
                          std::to_string(prepared.height()) + " pixmap");
    }
    prepared.drawInto(pixmap.rgba.data(), background);
    pixmap.width = prepared.width();
    pixmap.height = prepared.height();
    return pixmap;
}

}  // namespace qv::svgdoc
