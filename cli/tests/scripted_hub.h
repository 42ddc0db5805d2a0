#pragma once
// A model hub cache holding the scripted tiny checkpoint, and the picture that checkpoint draws,
// for the tests that run the executable's model modes.

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "base/imaging/image_codec.h"
#include "model/checkpoint/precision_catalogue.h"
#include "model/tests/scripted_checkpoint.h"

// White with a #e02020 square over the middle half of each side: what the scripted checkpoint
// draws, at any size.
inline std::string scriptedSquarePNG(int side = 256) {
    qv::RGBAImage image{std::vector<uint8_t>(std::size_t(side) * side * 4, 255), side, side};
    for (int y = side / 4; y < 3 * side / 4; ++y)
        for (int x = side / 4; x < 3 * side / 4; ++x) {
            uint8_t* p = image.pixels.data() + (std::size_t(y) * side + x) * 4;
            p[0] = 0xe0;
            p[1] = p[2] = 0x20;
        }
    const auto png = qv::ImageCodec::encodePNG(image);
    return {png.begin(), png.end()};
}

// HF_HOME's layout under `home`: the scripted checkpoint of each given precision under its
// pinned revision, which "refs/main" names.
inline void writeScriptedHub(const std::filesystem::path& home,
                             std::initializer_list<qv::model::MLXModelPrecision> precisions) {
    std::filesystem::create_directories(home / "hub");
    for (qv::model::MLXModelPrecision p : precisions) {
        const std::filesystem::path repo = home / "hub" / qv::model::cacheDirectoryName(p);
        const std::string revision = qv::model::pinnedRevision(p);
        qv::model::testing::writeScriptedCheckpoint(repo / "snapshots" / revision, p);
        std::filesystem::create_directories(repo / "refs");
        std::ofstream(repo / "refs" / "main") << revision;
    }
}
