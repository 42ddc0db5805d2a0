#pragma once
// A small drawn picture and its forms as a request carries it.

#include <cstdlib>
#include <string>

#include "base/encoding/base64.h"
#include "base/imaging/image_codec.h"
#include "base/imaging/rgba_image.h"

namespace qv::test {

// A light square with a dark block in one corner: a few colours and clean edges.
inline RGBAImage drawnPicture(std::int64_t size = 32) {
    RGBAImage image{std::vector<std::uint8_t>(std::size_t(size * size * 4)), size, size};
    for (std::int64_t y = 0; y < size; ++y) {
        for (std::int64_t x = 0; x < size; ++x) {
            std::uint8_t* px = image.pixels.data() + (y * size + x) * 4;
            const bool block = x < size / 2 && y < size / 2;
            px[0] = block ? 20 : 240, px[1] = block ? 60 : 230, px[2] = block ? 200 : 210, px[3] = 255;
        }
    }
    return image;
}

inline std::string pictureBase64(std::int64_t size = 32) {
    return Base64::encode(ImageCodec::encodePNG(drawnPicture(size)));
}

}  // namespace qv::test
