// Feeds arbitrary text through the document model and the renderer at a small size, as the
// bridge's render requests do. Run it with a per-input time limit (-timeout=2): a document
// that renders for longer is a finding as much as a crash is.
// Only the renderer's own errors may escape.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vec/svgdoc/pixmap_render.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The last byte picks the variant so that one corpus covers both edge modes and the
    // document's own size as well as a fixed one.
    const std::uint8_t variant = size > 0 ? data[size - 1] : 0;
    const std::uint32_t side = (variant & 1) ? 0 : 48;
    try {
        const auto prepared = qv::svgdoc::PreparedRender::prepare(text, side, side, (variant & 2) != 0);
        // The document's own size can be large; the renderer is what is under test, not the allocator.
        if (prepared.byteLength() > 4u * 256 * 256) return 0;
        std::vector<std::uint8_t> pixels(prepared.byteLength());
        prepared.drawInto(pixels.data(), (variant & 4) ? std::optional<std::string_view>("#fff") : std::nullopt);
    } catch (const qv::svgdoc::RenderError&) {
    }
    return 0;
}
