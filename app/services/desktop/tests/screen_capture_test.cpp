/*
 * Tests DesktopServices' interactive region capture with the portal switched off, against a shell
 * script that is the only program on PATH. Capture writes that script into a PrivateRuntime's
 * scratch folder, runs one capture at a time and waits for its callback, and reads back the
 * arguments the script logged. The tests check that each capture gets a new file in the runtime's
 * image folder, that a cancelled or failed run yields IncomingImage::none() and leaves no file,
 * and that having no tool yields the refusal message.
 */
#include <gtest/gtest.h>

#include <optional>

#include "app/services/desktop/desktop_services.h"
#include "app/services/desktop/screen_capture.h"
#include "app/services/desktop/tests/desktop_test_support.h"
#include "base/encoding/shell_quote.h"
#include "tests/support/tool_run.h"

namespace qv::app {
namespace {

namespace fs = std::filesystem;
using testing::PrivateRuntime;

// A stand-in capture tool on a PATH of its own: it logs its arguments, writes the picture (or not)
// to the file named last, and exits with the given status.
struct StubTool {
    const char* writes;  // what it leaves in the target file; null for nothing
    int exitCode;
};

class Capture {
  public:
    // Members initialise in declaration order, so bin_ must stay declared before path_, which
    // reads bin_.string(); PATH then holds bin_ alone. The folder is created even without a
    // script, so in the no-tool case the lookup finds nothing at all.
    Capture(const PrivateRuntime& runtime, const std::optional<StubTool>& maim)
        : bin_(runtime.scratch() / "bin"), log_(runtime.scratch() / "maim.log"),
          path_("PATH", bin_.string()) {
        fs::create_directories(bin_);
        if (!maim)
            return;
        // The script appends each argument on its own line to the log, then loops once more so
        // $last ends as the final argument, the target file; for "-s /x/a.png" the log gains
        // "-s\n/x/a.png\n".
        std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> " +
                             ShellText::singleQuoted(log_.string()) + "\n" + "for last in \"$@\"; do :; done\n";
        // With a null `writes` no target file is made; with "" printf still creates the file,
        // empty.
        if (maim->writes)
            script += std::string("printf '%s' ") + ShellText::singleQuoted(maim->writes) + " > \"$last\"\n";
        script += "exit " + std::to_string(maim->exitCode) + "\n";
        runtime.scratch().write("bin/maim", script);
        // Without the execute bits the PATH lookup would not run the script.
        fs::permissions(bin_ / "maim", fs::perms::owner_all);
    }

    // Checks that the callback comes after the call returns and only once; if the wait times out
    // it returns none(), so the test's later checks fail instead of the test crashing.
    IncomingImage run() {
        std::optional<IncomingImage> outcome;
        DesktopSeams seams = DesktopSeams::system();
        // Turns off the portal seam, so the capture goes through the command found on PATH.
        seams.usePortal = false;
        DesktopServices(seams).captureInteractiveRegion([&](IncomingImage image) {
            EXPECT_FALSE(outcome) << "called twice";
            outcome = std::move(image);
        });
        EXPECT_FALSE(outcome) << "the answer comes later, not inside the call";
        EXPECT_TRUE(testing::waitUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(IncomingImage::none());
    }

    std::string log() const { return ScratchFolder::read(log_); }

  private:
    fs::path bin_, log_;
    ScopedEnvironment path_;
};

// Two captures with one script must get different names in the same folder, each holding exactly
// the bytes the script wrote.
TEST(ScreenCapture, ACaptureLandsInThePrivateFolderUnderAFreshName) {
    PrivateRuntime runtime;
    Capture capture(runtime, StubTool{"PNG-BYTES", 0});
    const IncomingImage first = capture.run();
    const IncomingImage second = capture.run();
    ASSERT_TRUE(first.location && second.location);
    EXPECT_NE(*first.location, *second.location);
    EXPECT_EQ(first.location->parent_path(), runtime.imageFolder());
    EXPECT_TRUE(first.location->filename().string().starts_with("quorvel-capture-"));
    EXPECT_EQ(ScratchFolder::read(*first.location), "PNG-BYTES");
    // The interactive selection, the file named last.
    EXPECT_EQ(capture.log(), "-s\n" + first.location->string() + "\n-s\n" + second.location->string() + "\n");
}

// Each case checks that a non-zero exit (even after writing part of a file), no file, or an empty
// file all count as nothing taken and leave the image folder empty.
TEST(ScreenCapture, ACancelledOrFailedCaptureYieldsNothingAndLeavesNoFile) {
    const struct {
        const char* name;
        StubTool tool;
    } cases[] = {
        {"exit 1 after a partial file", {"PART", 1}},
        {"exit 1, no file", {nullptr, 1}},
        {"exit 0, no file (the user pressed Escape)", {nullptr, 0}},
        {"exit 0, empty file", {"", 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateRuntime runtime;
        Capture capture(runtime, c.tool);
        EXPECT_EQ(capture.run(), IncomingImage::none());
        EXPECT_TRUE(runtime.images().empty());
    }
}

// With no script on PATH the result is the refusal carrying kNoCaptureToolMessage, not none().
TEST(ScreenCapture, WithoutAnyToolTheWarningNamesWhatToInstall) {
    PrivateRuntime runtime;
    Capture capture(runtime, std::nullopt);
    EXPECT_EQ(capture.run(), IncomingImage::refused(kNoCaptureToolMessage));
    EXPECT_TRUE(runtime.images().empty());
}

}  // namespace
}  // namespace qv::app
