// Draws the bundled demo picture and writes it as PNG: draw_sample [output.png]
#include <fstream>
#include <iostream>

#include "base/imaging/image_codec.h"
#include "samples/emoji_drawing.h"

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "sample.png";
    const std::vector<std::uint8_t> png = qv::ImageCodec::encodePNG(qv::samples::drawSmilingFace(160));
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out) {
        std::cerr << "Could not write " << path << "\n";
        return 1;
    }
    return 0;
}
