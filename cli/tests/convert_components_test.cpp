// convert's component outputs read by the compilers of their ecosystems, from the packages the
// code exporters' fixture installs.
#include <gtest/gtest.h>

#include <unistd.h>

#include "base/imaging/image_codec.h"
#include "run_process.h"

namespace {

namespace fs = std::filesystem;

// QV_COMPONENT_READERS_DIR is set at build time; the node packages and check_components.mjs live
// there.
const fs::path kReaders = QV_COMPONENT_READERS_DIR;

// A folder below the installed packages, so that the components' imports resolve.
class ComponentFolder {
  public:
    // The folder name includes this process's id so that test processes running at the same time
    // get separate folders. It is cleared first so that leftovers from an earlier run with the
    // same id cannot affect the result.
    ComponentFolder() : path_(kReaders / "work" / ("convert-" + std::to_string(getpid()))) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ComponentFolder() {
        // The error_code overload of remove_all reports failures without throwing, which keeps the
        // destructor from throwing.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

std::string stripedPNG() {
    qv::RGBAImage image{std::vector<uint8_t>(200 * 100 * 4, 255), 200, 100};
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        // (i / 4) % 200 is the pixel's column, so the left 100 columns lose green and blue and
        // turn red, while the right half stays white.
        if ((i / 4) % 200 < 100) image.pixels[i + 1] = image.pixels[i + 2] = 0;
    }
    const auto png = qv::ImageCodec::encodePNG(image);
    return {png.begin(), png.end()};
}

TEST(ConvertComponents, TSXPassesTheStrictCompilerAndVueCompiles) {
    const ComponentFolder folder;
    std::ofstream(folder.path() / "in.png", std::ios::binary) << stripedPNG();
    // All three components must be written before any compiler runs, because each one is read from
    // this folder.
    for (const char* output : {"Logo.tsx", "Logo.vue", "Logo.swift"}) {
        const auto result = runQuorvel({"convert", "in.png", "-o", output, "--mode", "facetor", "--no-daemon"},
                                       folder.path());
        ASSERT_EQ(result.exitCode, 0) << output << result.err;
    }
    // tsc type-checks only (--noEmit) under --strict with the react-jsx transform; the package
    // paths resolve because the folder lies below kReaders.
    const auto tsc = runProcess(QV_NODE, "node",
                                {(kReaders / "node_modules/typescript/bin/tsc").string(), "--noEmit", "--strict",
                                 "--jsx", "react-jsx", "--target", "es2020", "--module", "esnext",
                                 "--moduleResolution", "bundler", (folder.path() / "Logo.tsx").string()},
                                folder.path());
    EXPECT_EQ(tsc.exitCode, 0) << tsc.out << tsc.err;
    const auto vue = runProcess(QV_NODE, "node",
                                {(kReaders / "check_components.mjs").string(), "vue-compile",
                                 (folder.path() / "Logo.vue").string()},
                                folder.path());
    EXPECT_EQ(vue.exitCode, 0) << vue.out << vue.err;
    // The Swift output is checked only for the text "struct Logo"; no Swift compiler is run.
    EXPECT_NE(ScratchFolder::read(folder.path() / "Logo.swift").find("struct Logo"), std::string::npos);
}

}  // namespace
