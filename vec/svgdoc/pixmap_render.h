#pragma once
// SVG text to a pixmap of a chosen size: the document's box stretched to fill it, over an
// optional opaque background, with straight-alpha RGBA out.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "vec/svgdoc/document.h"

namespace qv::svgdoc {

// what() is the message the library reports.
class RenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BackgroundColor {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const BackgroundColor&) const = default;
};

// "#rgb", "rgb", "#rrggbb" or "rrggbb" with white space around; blank text means no
// background. Throws RenderError with "Unsupported background hex color: ..." or
// "Invalid hex color: ...", quoting the text as given.
std::optional<BackgroundColor> parseBackground(std::string_view text);

// A parsed document and the pixel size it will be drawn at.
class PreparedRender {
public:
    // Zero width or height takes the document's own size on that side. Throws RenderError
    // ("SVG parse failed: ...", "Failed to allocate WxH pixmap").
    static PreparedRender prepare(std::string_view svgText, std::uint32_t width, std::uint32_t height,
                                  bool crispEdges);

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    std::size_t byteLength() const { return static_cast<std::size_t>(width_) * height_ * 4; }
    const Document& document() const { return document_; }

    // Fills `rgba` (byteLength() bytes) with straight-alpha pixels, top row first. Throws
    // RenderError("too complex to render") when drawing would take the rasteriser too long.
    void drawInto(std::uint8_t* rgba, std::optional<std::string_view> background) const;

private:
    Document document_;
    float documentWidth_ = 1, documentHeight_ = 1;
    std::uint32_t width_ = 1, height_ = 1;
};

struct RenderedPixmap {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

RenderedPixmap renderSvgToPixmap(std::string_view svgText, std::uint32_t width, std::uint32_t height,
                                 std::optional<std::string_view> background, bool crispEdges);

// Premultiplied to straight alpha in place, over RGBA bytes.
void unpremultiplyRGBA(std::uint8_t* rgba, std::size_t pixelCount);

}  // namespace qv::svgdoc
