#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/imaging/image_codec.h"
#include "run_process.h"
#include "tests/support/scoped_environment.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;

const char* const kSmallSVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect width="4" height="4" fill="#f00"/></svg>)";

// A copy of the executable alone in a folder: what needs no command body still answers, and a body
// fails with the loader's reason instead of crashing.
TEST(CommandModule, WithoutTheModuleOnlyTheBodiesFail) {
    ScratchFolder scratch;
    const auto lone = scratch / "quorvel";
    std::filesystem::copy_file(QUORVEL_EXECUTABLE, lone);
    scratch.write("in.svg", kSmallSVG);
    const std::string loneExecutable = lone.string();

    const auto version = runProcess(loneExecutable, loneExecutable, {"--version"}, scratch.path());
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "0.1.0 (quorvel-vec 0.1.0)\n");
    EXPECT_EQ(runProcess(loneExecutable, loneExecutable, {"help", "facetor"}, scratch.path()).exitCode, 0);
    EXPECT_EQ(runProcess(loneExecutable, loneExecutable, {"facetor", "in.png"}, scratch.path()).exitCode, 64);

    const std::vector<std::string> bodies[] = {{"inspect", "in.svg"}, {"facetor", "in.png", "-o", "out.svg"}};
    for (const auto& body : bodies) {
        const auto result = runProcess(loneExecutable, loneExecutable, body, scratch.path());
        EXPECT_EQ(result.exitCode, 1) << body[0];
        EXPECT_EQ(result.out, "") << body[0];
        EXPECT_THAT(result.err, StartsWith("Error: The command module " + (scratch / "quorvel-commands.so").string() +
                                           " could not be loaded: "))
            << body[0];
        EXPECT_THAT(result.err, HasSubstr("No such file")) << body[0];
    }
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

// A trace maps none of the engines it does not use: the model's OpenBLAS, Tesseract and libcurl
// (with the TLS and archive libraries they bring) are opened only by the commands that need them,
// the trace-only module leaves out the renderer's graphics, font and XML libraries as well, and a
// PNG without a profile needs neither the JPEG, TIFF or WebP decoders nor colour management.
// The loader's own account of what it opened is the witness.
TEST(CommandModule, ATraceLoadsOnlyImageDecodingAndTheTracer) {
    if (!QV_FACETOR_MODULE_BUILT)
        GTEST_SKIP() << "built without lld, so without the trace-only module";
    ScratchFolder scratch;
    const qv::RGBAImage image{std::vector<uint8_t>(8 * 8 * 4, 200), 8, 8};
    const auto png = qv::ImageCodec::encodePNG(image);
    scratch.write("in.png", std::string(png.begin(), png.end()));
    const ScopedEnvironment loaderLog("LD_DEBUG", "files");
    const auto result = runQuorvel({"facetor", "in.png", "-o", "out.svg"}, scratch.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.err, HasSubstr("quorvel-facetor.so"));
    EXPECT_THAT(result.err, HasSubstr("libpng"));
    for (const char* library : {"quorvel-commands.so", "libopenblas", "libtesseract", "liblept", "libcurl", "libssl",
                                "libgnutls", "libgomp", "libcairo", "libfontconfig", "libharfbuzz", "libxml2",
                                "libjpeg", "libtiff", "libwebp", "liblcms2"})
        EXPECT_THAT(result.err, testing::Not(HasSubstr(library))) << library;
}

}  // namespace
