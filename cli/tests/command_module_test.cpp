#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/imaging/image_codec.h"
#include "run_process.h"
#include "tests/support/scoped_environment.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;

// An 8 x 8 grey PNG.
std::string tinyPNG() {
    const qv::RGBAImage image{std::vector<uint8_t>(8 * 8 * 4, 200), 8, 8};
    const auto png = qv::ImageCodec::encodePNG(image);
    return std::string(png.begin(), png.end());
}

const char* const kSmallSVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect width="4" height="4" fill="#f00"/></svg>)";

// A copy of the executable alone in a folder: what needs no command body still answers, a body
// fails with the loader's reason instead of crashing, and facetor, when the executable carries its
// body, still traces.
TEST(CommandModule, WithoutTheModuleOnlyTheBodiesFail) {
    ScratchFolder scratch;
    const auto lone = scratch / "quorvel";
    std::filesystem::copy_file(QUORVEL_EXECUTABLE, lone);
    scratch.write("in.svg", kSmallSVG);
    scratch.write("in.png", tinyPNG());
    const std::string loneExecutable = lone.string();

    const auto version = runProcess(loneExecutable, loneExecutable, {"--version"}, scratch.path());
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "0.1.0 (quorvel-vec 0.1.0)\n");
    EXPECT_EQ(runProcess(loneExecutable, loneExecutable, {"help", "facetor"}, scratch.path()).exitCode, 0);
    EXPECT_EQ(runProcess(loneExecutable, loneExecutable, {"facetor", "in.png"}, scratch.path()).exitCode, 64);

    std::vector<std::vector<std::string>> bodies{{"inspect", "in.svg"}};
    const std::vector<std::string> facetor{"facetor", "in.png", "-o", "out.svg"};
    if (QV_FACETOR_IN_EXECUTABLE) {
        const auto traced = runProcess(loneExecutable, loneExecutable, facetor, scratch.path());
        EXPECT_EQ(traced.exitCode, 0) << traced.err;
        EXPECT_TRUE(std::filesystem::exists(scratch / "out.svg"));
    } else {
        bodies.push_back(facetor);
    }
    for (const auto& body : bodies) {
        const auto result = runProcess(loneExecutable, loneExecutable, body, scratch.path());
        EXPECT_EQ(result.exitCode, 1) << body[0];
        EXPECT_EQ(result.out, "") << body[0];
        EXPECT_THAT(result.err, StartsWith("Error: The command module " + (scratch / "quorvel-commands.so").string() +
                                           " could not be loaded: "))
            << body[0];
        EXPECT_THAT(result.err, HasSubstr("No such file")) << body[0];
    }
    if (!QV_FACETOR_IN_EXECUTABLE)
        EXPECT_FALSE(std::filesystem::exists(scratch / "out.svg"));
}

// An installed link elsewhere still finds the module beside the real executable.
TEST(CommandModule, ALinkToTheExecutableFindsTheModuleBesideItsTarget) {
    ScratchFolder scratch;
    const auto link = scratch / "bin/quorvel";
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_symlink(QUORVEL_EXECUTABLE, link);
    scratch.write("in.svg", kSmallSVG);
    const auto result = runProcess(link.string(), link.string(), {"inspect", "in.svg"}, scratch.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.out, StartsWith("{"));
}

// What the loader opened for a command line, by its own account.
std::string librariesOpenedFor(const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
    const ScopedEnvironment loaderLog("LD_DEBUG", "files");
    const auto result = runQuorvel(arguments, folder);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.err;
}

// A trace maps none of the engines it does not use: the model's OpenBLAS, Tesseract and libcurl
// (with the TLS and archive libraries they bring) are opened only by the commands that need them,
// the executable's own trace leaves out the renderer's graphics, font and XML libraries as well,
// and a PNG without a profile needs neither the JPEG, TIFF or WebP decoders nor colour management.
// Help and version, in the same executable, open not even libpng.
TEST(CommandModule, ATraceLoadsOnlyImageDecodingAndTheTracer) {
    if (!QV_FACETOR_IN_EXECUTABLE)
        GTEST_SKIP() << "built without lld, so facetor runs from the command module";
    ScratchFolder scratch;
    scratch.write("in.png", tinyPNG());
    const std::string trace = librariesOpenedFor({"facetor", "in.png", "-o", "out.svg"}, scratch.path());
    EXPECT_THAT(trace, HasSubstr("libpng"));
    for (const char* library : {"quorvel-commands.so", "libopenblas", "libtesseract", "liblept", "libcurl", "libssl",
                                "libgnutls", "libgomp", "libcairo", "libfontconfig", "libharfbuzz", "libxml2",
                                "libjpeg", "libtiff", "libwebp", "liblcms2"})
        EXPECT_THAT(trace, testing::Not(HasSubstr(library))) << library;
    for (const std::vector<std::string>& answer : {std::vector<std::string>{"--version"}, {"help", "facetor"}}) {
        const std::string opened = librariesOpenedFor(answer, scratch.path());
        for (const char* library : {"quorvel-commands.so", "libpng", "libz", "libjpeg"})
            EXPECT_THAT(opened, testing::Not(HasSubstr(library))) << answer.back() << ": " << library;
    }
}

}  // namespace
