// Draws the bundled pictures and writes them as PNG:
//   draw_sample [output.png]         the demo picture
//   draw_sample --fixtures <folder>  the studio's five samples, into the folder
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "base/imaging/image_codec.h"
#include "samples/emoji_drawing.h"
#include "samples/studio_samples.h"

namespace {

bool writePNG(const std::filesystem::path& path, const qv::RGBAImage& image) {
    const std::vector<std::uint8_t> png = qv::ImageCodec::encodePNG(image);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out) {
        std::cerr << "Could not write " << path.string() << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--fixtures") {
        const std::filesystem::path folder = argv[2];
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        for (const qv::samples::StudioSample& sample : qv::samples::drawStudioSamples())
            if (!writePNG(folder / sample.filename, sample.image))
                return 1;
        return 0;
    }
    return writePNG(argc > 1 ? argv[1] : "sample.png", qv::samples::drawSmilingFace(160)) ? 0 : 1;
}
