/*
 * Decodes arbitrary fuzz input and traps when an accepted image's pixel buffer is not width ×
 * height × 4 bytes. Codec errors are expected and ignored.
 */
#include <cstddef>
#include <cstdint>

#include "base/imaging/image_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const qv::RGBAImage image =
            qv::ImageCodec::loadStraightRGBA(std::vector<std::uint8_t>(data, data + size), "fuzz");
        if (image.pixels.size() != static_cast<std::size_t>(image.width * image.height * 4))
            __builtin_trap();
    } catch (const qv::ImageCodecError&) {
    }
    return 0;
}
