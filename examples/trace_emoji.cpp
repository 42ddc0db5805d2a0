// Draws a smiling face in memory, traces it with the settings of the studio's default
// tracer preset and writes the SVG where the first argument says.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

#include "examples/sample_art.h"
#include "tracer/config.h"

int main(int argc, char** argv) {
    const std::filesystem::path out = argc > 1 ? argv[1] : "build/demo/emoji.svg";
    try {
        const qv::clustering::ColorImage image = qv::examples::draw_emoji(512);
        qv::tracer::Config config;
        config.filter_speckle = 4;
        config.color_precision = 6;
        config.layer_difference = 16;
        config.path_precision = 3;
        const std::string svg = qv::tracer::Config::build(config).to_svg(image);
        if (out.has_parent_path())
            std::filesystem::create_directories(out.parent_path());
        std::ofstream file(out, std::ios::binary);
        file << svg;
        file.close();
        if (!file) {
            std::fprintf(stderr, "could not write %s\n", out.c_str());
            return 1;
        }
        std::printf("Traced a 512x512 drawn emoji to %s (%zu bytes)\n",
                    std::filesystem::absolute(out).c_str(), svg.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "trace failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
