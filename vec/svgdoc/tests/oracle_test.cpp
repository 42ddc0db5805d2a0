// Renders real third-party icons with our renderer and with librsvg's rsvg-convert and
// compares the pictures by structural similarity.

#include <gtest/gtest.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/imaging/image_codec.h"
#include "vec/svgdoc/pixmap_render.h"
#include "vec/svgdoc/tests/ssim.h"

// posix_spawn hands this process's environment to the child.
extern char** environ;

namespace qv::svgdoc {
namespace {

namespace fs = std::filesystem;

const fs::path kIconRoot = "/usr/share/icons/Tango/scalable";

// Walks PATH in order and returns the first existing entry with this name, falling back to
// /usr/bin:/bin when PATH is unset; only existence is checked.
std::optional<fs::path> findProgram(const std::string& name) {
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(path, dir, ':')) {
        const fs::path candidate = fs::path(dir) / name;
        if (fs::exists(candidate)) return candidate;
    }
    return std::nullopt;
}

// Spawns the program and waits for it, reporting success only for a normal exit with status 0.
// storage owns the strings so the char* pointers in argv stay valid through the spawn. argv[0] is
// the program path, and the list ends in nullptr as exec requires.
bool runProgram(const fs::path& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::vector<std::string> storage{program.string()};
    storage.insert(storage.end(), args.begin(), args.end());
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each parameter names one category folder under kIconRoot.
class TangoOracleTest : public ::testing::TestWithParam<std::string> {};

TEST_P(TangoOracleTest, MatchesLibrsvg) {
    const fs::path folder = kIconRoot / GetParam();
    // Without the icons or rsvg-convert the test skips instead of failing.
    if (!fs::is_directory(folder)) GTEST_SKIP() << "tango-icon-theme is not installed (" << folder << ")";
    const auto rsvg = findProgram("rsvg-convert");
    if (!rsvg) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";

    std::vector<fs::path> icons;
    // Symlinks are left out so aliased icons count once; sorting gives a stable order for traces
    // and verbose output.
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".svg" && !fs::is_symlink(entry.path())) icons.push_back(entry.path());
    }
    std::sort(icons.begin(), icons.end());
    // The temporary folder is shared by every checkout on the machine: a per-process name keeps
    // concurrent runs from reading each other's reference pictures.
    const fs::path reference =
        fs::path(::testing::TempDir()) / ("tango-" + GetParam() + "-" + std::to_string(getpid()) + ".png");
    double total = 0;
    int counted = 0;
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const fs::path& icon = icons[i];
        SCOPED_TRACE(icon.string());
        // Sizes of 0 keep the document's own size; rsvg-convert is then told that exact size so
        // both images line up pixel for pixel.
        RenderedPixmap ours = renderSvgToPixmap(readFile(icon), 0, 0, std::nullopt, false);
        ASSERT_TRUE(runProgram(*rsvg, {"-w", std::to_string(ours.width), "-h", std::to_string(ours.height), "-o",
                                       reference.string(), icon.string()}));
        const RGBAImage theirs = ImageCodec::loadStraightRGBA(reference);
        ASSERT_EQ(theirs.width, ours.width);
        ASSERT_EQ(theirs.height, ours.height);
        // ssimOverWhite composites both images over white, so areas transparent in both compare as
        // equal white.
        const double score = testing::ssimOverWhite(ours.rgba, theirs.pixels, static_cast<int>(ours.width),
                                                    static_cast<int>(ours.height));
        // Each icon must reach 0.85 on its own, and the category mean must reach 0.97;
        // QV_ORACLE_VERBOSE prints every score.
        EXPECT_GE(score, 0.85) << icon.filename();
        if (std::getenv("QV_ORACLE_VERBOSE")) std::printf("%.4f %s\n", score, icon.c_str());
        total += score;
        ++counted;
    }
    // One reference file is overwritten for each icon and deleted once at the end.
    fs::remove(reference);
    // An empty folder fails here instead of dividing by zero below.
    ASSERT_GT(counted, 0);
    EXPECT_GE(total / counted, 0.97);
}

INSTANTIATE_TEST_SUITE_P(Categories, TangoOracleTest,
                         ::testing::Values("actions", "apps", "categories", "devices", "emblems", "emotes",
                                           "mimetypes", "places", "status"));

}  // namespace
}  // namespace qv::svgdoc
