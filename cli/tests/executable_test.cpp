/*
 * Runs the built program as a child process and matches its exit code, standard output and
 * standard error across many command lines. The first test is a table of help and version forms,
 * parser rejections that exit 64 with an error, usage line and hint, and value checks that exit 1
 * with a single message line. The other two tests copy the executable alone into a scratch folder
 * and vary argv[0]. Names other than the command-line ones start the studio unless a command word
 * comes first, and a studio module that fails to load is reported with the loader's reason.
 */
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "run_process.h"

namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Matcher;
using testing::StartsWith;
using testing::StrEq;

// One table row: the arguments, the expected exit code, and matchers for all of stdout and all of
// stderr.
struct CommandLineCase {
    std::vector<std::string> arguments;
    int exitCode;
    Matcher<const std::string&> out;
    Matcher<const std::string&> err;
};

// Matches the parser's rejection text for one command path: the Error: prefix, the cause, that
// command's usage line and the pointer to its --help. For example, the path "quorvel facetor"
// requires "Usage: quorvel facetor" and "See 'quorvel facetor --help'".
Matcher<const std::string&> rejectedAgainst(const std::string& path, const std::string& cause) {
    return AllOf(StartsWith("Error: "), HasSubstr(cause), HasSubstr("Usage: " + path),
                 HasSubstr("\n  See '" + path + " --help' for more information.\n"));
}

// The regex requires the subcommands to appear in this order, not merely each to be present
// somewhere.
const auto kRootHelp = AllOf(
    HasSubstr("Usage: quorvel [OPTIONS] [SUBCOMMAND]"), HasSubstr("--version"),
    testing::ContainsRegex("doctor.*presets.*install-cli.*uninstall-cli.*convert.*batch.*trace.*facetor.*"
                           "inspect.*outline-text.*retype.*preflight.*score.*serve-native.*mcp.*version"));

// The rows also fix the order of checks: --mode is reported ahead of --precision, and the width
// conflict and a bad preset are reported before the missing input file. 18446744073709551616 is
// one past the largest unsigned 64-bit value.
TEST(QuorvelExecutable, AnswersEachKindOfCommandLine) {
    // Exit code 64, the sysexits usage code, marks text the parser itself refuses: unknown
    // options, missing arguments, non-numbers and numbers out of range. Exit code 1 marks values
    // that parse but that the command then refuses.
    const CommandLineCase cases[] = {
        {{}, 0, kRootHelp, IsEmpty()},
        {{"--help"}, 0, kRootHelp, IsEmpty()},
        {{"help"}, 0, kRootHelp, IsEmpty()},
        {{"--version"}, 0, StrEq("0.1.0 (quorvel-vec 0.1.0)\n"), IsEmpty()},
        {{"version"}, 0, StrEq("quorvel 0.1.0 (quorvel-vec 0.1.0)\n"), IsEmpty()},
        {{"help", "trace"},
         0,
         AllOf(HasSubstr("Usage: quorvel trace [OPTIONS] input"), HasSubstr("Input raster image."),
               HasSubstr("--mode TEXT=accurate"), HasSubstr("--precision TEXT=q8"),
               HasSubstr("--max-tokens INT=12000"), HasSubstr("--dxf-version TEXT=r12")),
         IsEmpty()},
        {{"facetor", "--help"}, 0, HasSubstr("Usage: quorvel facetor [OPTIONS] input"), IsEmpty()},
        {{"facetor", "in.png", "-o", "out.svg", "--bogus"},
         64,
         IsEmpty(),
         rejectedAgainst("quorvel facetor", "--bogus")},
        {{"facetor", "in.png"}, 64, IsEmpty(), rejectedAgainst("quorvel facetor", "--output")},
        {{"score", "in.png"}, 64, IsEmpty(), rejectedAgainst("quorvel score", "candidate-svg")},
        {{"convert", "in.png", "-o", "o.svg", "--max-tokens", "abc"},
         64,
         IsEmpty(),
         rejectedAgainst("quorvel convert", "abc")},
        // Numbers that do not fit are rejected as firmly as text that is not a number.
        {{"convert", "in.png", "-o", "o.svg", "--max-tokens", "99999999999999999999"},
         64,
         IsEmpty(),
         rejectedAgainst("quorvel convert", "Value 99999999999999999999 is out of range")},
        {{"trace", "in.png", "-o", "o.svg", "--max-tokens", "-99999999999999999999"},
         64,
         IsEmpty(),
         rejectedAgainst("quorvel trace", "--max-tokens")},
        {{"batch", "in", "--max-colors", "18446744073709551616"},
         64,
         IsEmpty(),
         rejectedAgainst("quorvel batch", "--max-colors")},
        {{"frobnicate"}, 64, IsEmpty(), rejectedAgainst("quorvel", "frobnicate")},
        {{"-V"}, 64, IsEmpty(), rejectedAgainst("quorvel", "-V")},
        {{"trace", "in.png", "-o", "out.svg", "--precision", "fp16"},
         1,
         IsEmpty(),
         StrEq("Error: Invalid --precision 'fp16' (expected q8|bf16).\n")},
        {{"trace", "in.png", "-o", "out.svg", "--mode", "slow", "--precision", "fp16"},
         1,
         IsEmpty(),
         StrEq("Error: Invalid --mode 'slow' (expected auto|accurate|fast|facetor).\n")},
        {{"serve-native", "--precision", "fp16"},
         1,
         IsEmpty(),
         StrEq("Error: Invalid --precision 'fp16' (expected q8|bf16).\n")},
        {{"convert", "missing.png", "-o", "o.svg", "--width-mm", "10", "--width-in", "2"},
         1,
         IsEmpty(),
         StrEq("Error: Specify either --width-mm or --width-in, not both\n")},
        {{"convert", "missing.png", "-o", "o.svg"},
         1,
         IsEmpty(),
         testing::MatchesRegex("Error: Input file not found: /.*/missing\\.png\n")},
        // Values that would otherwise be ignored are refused before the input is looked at.
        {{"convert", "missing.png", "-o", "o.svg", "--preset", "bogus"},
         1,
         IsEmpty(),
         StrEq("Error: Invalid --preset 'bogus' (expected cricut_vinyl|lightburn_laser|screenprint_dtf|"
               "embroidery_prep|journal_patent|cut-ready).\n")},
        {{"batch", "missing", "--palette", "#ff0000, #zz"},
         1,
         IsEmpty(),
         StrEq("Error: Invalid --palette colour '#zz' (expected comma-separated CSS colours such as #ff0000, "
               "#f00, red or rgb(255,0,0)).\n")},
        {{"facetor", "missing.png", "-o", "out.svg"},
         1,
         IsEmpty(),
         StartsWith("Error: Could not open image at ")},
    };
    // One working folder is shared by every row, and the rows run in table order.
    ScratchFolder scratch;
    for (const auto& c : cases) {
        const auto result = runQuorvel(c.arguments, scratch.path());
        // The printed argument list labels each failure so the offending row can be found.
        const std::string line = testing::PrintToString(c.arguments);
        // stderr is attached when the exit code differs, since it holds the program's reason.
        EXPECT_EQ(result.exitCode, c.exitCode) << line << "\n" << result.err;
        EXPECT_THAT(result.out, c.out) << line;
        EXPECT_THAT(result.err, c.err) << line;
    }
}

// Run from a lone copy, with no studio module beside it: the app face says so instead of
// opening a window.
TEST(QuorvelExecutable, OtherNamesStartTheStudioUnlessACommandWordComesFirst) {
    // argument0 is passed as argv[0], separately from the file actually run, so one binary can be
    // tried under several names.
    struct Case {
        std::string argument0;
        std::vector<std::string> arguments;
        int exitCode;
        Matcher<const std::string&> out;
    };
    // Command words match exactly: "Convert" and " convert" don't count and fall through to the
    // studio, while "version" runs the command line. The quorvel and quorvel-cli names print the
    // root help even with no arguments.
    const Case cases[] = {
        {"/opt/Quorvel/Quorvel", {}, 1, IsEmpty()},
        {"/opt/Quorvel/Quorvel", {"/tmp/photo.png"}, 1, IsEmpty()},
        {"/opt/Quorvel/Quorvel", {"Convert"}, 1, IsEmpty()},
        {"/opt/Quorvel/Quorvel", {" convert"}, 1, IsEmpty()},
        {"/opt/Quorvel/Quorvel", {"version"}, 0, StrEq("quorvel 0.1.0 (quorvel-vec 0.1.0)\n")},
        {"Quorvel", {"--version"}, 0, StrEq("0.1.0 (quorvel-vec 0.1.0)\n")},
        {"/usr/local/bin/quorvel-cli", {"--help"}, 0, kRootHelp},
        {"/usr/local/bin/quorvel", {}, 0, kRootHelp},
    };
    ScratchFolder scratch;
    const auto loneCopy = scratch.path() / "quorvel";
    // The copy sits in a folder with no studio module beside it, which is why the studio rows end
    // with exit 1.
    std::filesystem::copy_file(QUORVEL_EXECUTABLE, loneCopy);
    for (const auto& c : cases) {
        const auto result = runProcess(loneCopy.string(), c.argument0, c.arguments, scratch.path());
        const std::string line = c.argument0 + " " + testing::PrintToString(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << line;
        EXPECT_THAT(result.out, c.out) << line;
        // Only the studio rows, those expecting exit 1, check stderr, looking for the
        // missing-studio message.
        if (c.exitCode == 1) {
            EXPECT_THAT(result.err, HasSubstr("studio is not part of this build")) << line;
        }
    }
}

// A module that is there but cannot be loaded is named with the loader's reason, not run.
TEST(QuorvelExecutable, StudioModuleThatWillNotLoadIsReported) {
    ScratchFolder scratch;
    const auto copy = scratch.path() / "quorvel";
    std::filesystem::copy_file(QUORVEL_EXECUTABLE, copy);
    // A text file under the module's name, so the loader finds a file there but cannot load it.
    std::ofstream(scratch.path() / "quorvel-studio.so") << "not a shared object\n";
    // The studio name as argv[0] with no arguments takes the studio path, which must then report
    // the failed load.
    const auto result = runProcess(copy.string(), "/opt/Quorvel/Quorvel", {}, scratch.path());
    EXPECT_EQ(result.exitCode, 1);
    // The loader's own reason follows the colon; its wording is not pinned.
    EXPECT_THAT(result.err, HasSubstr("quorvel-studio.so could not be loaded: "));
    EXPECT_THAT(result.out, IsEmpty());
}

}  // namespace
