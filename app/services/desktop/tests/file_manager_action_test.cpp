/*
 * Tests DesktopFileManagerAction's install step and the shell script it installs, run through sh
 * the way a file manager would run it. writeStubs puts two small scripts into a bin folder; each
 * logs its arguments, one line per call, with '|' after every argument. The action is pointed at
 * that folder, so the logs show which programs the installed script called and with what.
 * runScript starts the script in a chosen folder with the selection as arguments, and studioLog
 * waits for the studio's line. The bin folder is named by kHostileBin, whose quote, $(...) and
 * double quotes break any use of the path that is not quoted.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/services/desktop/desktop_file_manager_action.h"
#include "app/services/desktop/file_manager_action_script.h"
#include "app/services/desktop/tests/desktop_test_support.h"
#include "base/encoding/shell_quote.h"
#include "tests/support/tool_run.h"

namespace qv::app {
namespace {

namespace fs = std::filesystem;
using qv::testing::runTool;
using ShellText::singleQuoted;

// A command line whose folder name would run a command if the installer pasted it unquoted.
constexpr const char* kHostileBin = "it's $(touch pwned) \"bin\"";

// The stand-in command line logs each call's arguments on one line, fails for inputs named
// "broken", and otherwise writes "svg of <input>" to the output; the stand-in studio logs the
// paths it was asked to open.
void writeStubs(const ScratchFolder& scratch, const fs::path& bin, bool withCLI) {
    fs::create_directories(bin);
    // The log path is single-quoted before it is pasted into the script text, since scratch paths
    // may hold spaces or quotes.
    const std::string log = singleQuoted((scratch / "cli.log").string());
    if (withCLI) {
        // Each argument is followed by '|', e.g. `convert a.png -o a.svg` logs
        // `convert|a.png|-o|a.svg|`; $2 is read as the input and $4 as the output, so the script
        // must pass convert, input, -o, output in that order.
        scratch.write(fs::relative(bin / "quorvel", scratch.path()),
                      "#!/bin/sh\n"
                      "line=; for a in \"$@\"; do line=\"$line$a|\"; done; printf '%s\\n' \"$line\" >> " + log + "\n"
                      "case $2 in *broken*) exit 1 ;; esac\n"
                      "printf 'svg of %s' \"$2\" > \"$4\"\n");
        // Replaces the permissions with read, write and execute for the owner only, enough to run
        // the file directly.
        fs::permissions(bin / "quorvel", fs::perms::owner_all);
    }
    // The studio script only logs its arguments; it writes no output file.
    scratch.write(fs::relative(bin / "quorvel-studio", scratch.path()),
                  "#!/bin/sh\nline=; for a in \"$@\"; do line=\"$line$a|\"; done; printf '%s\\n' \"$line\" >> " +
                      singleQuoted((scratch / "studio.log").string()) + "\n");
    fs::permissions(bin / "quorvel-studio", fs::perms::owner_all);
}

// Runs the installed script as a file manager does: in the folder shown, the selection as arguments.
int runScript(const DesktopFileManagerAction& action, const ScratchFolder& scratch, const fs::path& folder,
              const std::vector<std::string>& selection) {
    // HOME points into the scratch folder, so anything the script does under $HOME stays there;
    // each selected path is single-quoted and reaches the script unchanged.
    std::string command = "cd " + singleQuoted(folder.string()) + " && HOME=" +
                          singleQuoted((scratch / "home").string()) + " sh " + singleQuoted(action.scriptFile().string());
    for (const auto& path : selection)
        command += " " + singleQuoted(path);
    // Only the exit code of the shell command, which is the script's own, is returned.
    return runTool(command).exitCode;
}

std::string studioLog(const ScratchFolder& scratch) {
    // The studio is started in the background: its line is complete once it ends.
    std::string log;
    // Polls for up to 5 seconds and returns whatever was read, even a partial line, once the time
    // is up.
    testing::waitUntil([&] {
        log = ScratchFolder::read(scratch / "studio.log");
        return log.ends_with('\n');
    }, 5000);
    return log;
}

TEST(FileManagerAction, InstallWritesARunnableScriptAndAServiceMenuThatValidates) {
    ScratchFolder scratch;
    // The binary path runs through kHostileBin, so the installed script only works if it quotes
    // that path.
    DesktopFileManagerAction action(scratch / kHostileBin / "quorvel", scratch / "share");
    EXPECT_FALSE(action.isFileManagerActionInstalled());

    const ActionInstallResult installed = action.installFileManagerAction();
    ASSERT_TRUE(installed.ok()) << installed.errorMessage;
    // The reported location is the installed script's path under the share folder.
    EXPECT_EQ(*installed.location, scratch / "share/nautilus/scripts/Trace to SVG with Quorvel");
    EXPECT_TRUE(action.isFileManagerActionInstalled());
    // Both installed files must be executable by their owner.
    for (const fs::path& file : {action.scriptFile(), action.serviceMenuFile()}) {
        EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_exec, fs::perms::none) << file;
    }
    EXPECT_EQ(action.serviceMenuFile(), scratch / "share/kio/servicemenus/quorvel-trace-to-svg.desktop");
    // Checked only where the validator is installed; any output, even a warning, fails the test.
    if (qv::testing::toolAvailable("desktop-file-validate")) {
        const auto validation = runTool("desktop-file-validate " + singleQuoted(action.serviceMenuFile().string()));
        EXPECT_EQ(validation.exitCode, 0) << validation.output;
        EXPECT_EQ(validation.output, "");
    }
    // The service menu lists these three types as one exact substring, in this order.
    EXPECT_NE(ScratchFolder::read(action.serviceMenuFile()).find("MimeType=image/png;image/jpeg;image/webp;"),
              std::string::npos);

    // Installing again puts back a script that was changed meanwhile.
    scratch.write(fs::relative(action.scriptFile(), scratch.path()), "changed");
    ASSERT_TRUE(action.installFileManagerAction().ok());
    EXPECT_EQ(ScratchFolder::read(action.scriptFile()), fileManagerActionScript(scratch / kHostileBin / "quorvel"));
}

TEST(FileManagerAction, InstallIntoAFolderThatCannotBeMadeFailsWithTheMessage) {
    ScratchFolder scratch;
    // A plain file named share blocks creating the folders; the message must name the folder that
    // could not be made, and nothing counts as installed afterwards.
    scratch.write("share", "a file where the folder should be");
    DesktopFileManagerAction action(scratch / "quorvel", scratch / "share");
    const ActionInstallResult result = action.installFileManagerAction();
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.errorMessage.find("share/nautilus/scripts"), std::string::npos) << result.errorMessage;
    EXPECT_FALSE(action.isFileManagerActionInstalled());
}

TEST(FileManagerAction, TheScriptConvertsEachImageBesideItAndReplacesNothing) {
    ScratchFolder scratch;
    const fs::path bin = scratch / kHostileBin;
    writeStubs(scratch, bin, true);
    DesktopFileManagerAction action(bin / "quorvel", scratch / "share");
    ASSERT_TRUE(action.installFileManagerAction().ok());
    const fs::path work = scratch / "work";
    // The names carry a quote and $(...), a dot in a folder name, a name with no extension, a
    // failing input and a leading dash; photo.svg already exists so that the outputs get numbered
    // names.
    for (const char* name : {"it's $(touch pwned).png", "my.folder/photo", "shots/photo.png", "shots/photo.jpg",
                             "broken.png", "-n.png"})
        scratch.write(std::string("work/") + name, "pixels");
    scratch.write("work/shots/photo.svg", "keep");
    fs::create_directories(work / "album");

    // The selection mixes relative and absolute paths and a folder; the script must still exit
    // with 0 although one conversion fails.
    EXPECT_EQ(runScript(action, scratch, work,
                        {"it's $(touch pwned).png", "my.folder/photo", (work / "shots/photo.png").string(),
                         "shots/photo.jpg", "album", "broken.png", "-n.png"}),
              0);

    // The output sits beside its input with the extension replaced by .svg; "my.folder/photo" gets
    // "photo.svg", so the dot in the folder name is not taken for an extension.
    EXPECT_EQ(ScratchFolder::read(work / "it's $(touch pwned).svg"), "svg of " + (work / "it's $(touch pwned).png").string());
    EXPECT_EQ(ScratchFolder::read(work / "my.folder/photo.svg"), "svg of " + (work / "my.folder/photo").string());
    // The existing photo.svg is kept, so photo.png gets photo-2.svg and photo.jpg the next free
    // name, photo-3.svg.
    EXPECT_EQ(ScratchFolder::read(work / "shots/photo.svg"), "keep");
    EXPECT_EQ(ScratchFolder::read(work / "shots/photo-2.svg"), "svg of " + (work / "shots/photo.png").string());
    EXPECT_EQ(ScratchFolder::read(work / "shots/photo-3.svg"), "svg of " + (work / "shots/photo.jpg").string());
    // "-n.png" reached the converter as a file name and not as an option, since its output was
    // written.
    EXPECT_EQ(ScratchFolder::read(work / "-n.svg"), "svg of " + (work / "-n.png").string());
    EXPECT_FALSE(fs::exists(work / "album.svg"));
    EXPECT_FALSE(fs::exists(work / "broken.svg")) << "the failed conversion's claimed name is given back";
    // No "pwned" file in any folder the shell could have run in: the $(touch pwned) in the names
    // and paths was never run.
    for (const fs::path& folder : {work, scratch.path(), bin})
        EXPECT_FALSE(fs::exists(folder / "pwned")) << folder;

    const std::string calls = ScratchFolder::read(scratch / "cli.log");
    // The full call for photo.jpg: convert, absolute input, -o, numbered output, then --mode auto
    // and --use-daemon, each argument followed by '|'.
    EXPECT_NE(calls.find("convert|" + (work / "shots/photo.jpg").string() + "|-o|" +
                         (work / "shots/photo-3.svg").string() + "|--mode|auto|--use-daemon|\n"),
              std::string::npos)
        << calls;
    // The folder album is skipped outright: no logged call names it.
    EXPECT_EQ(calls.find("album"), std::string::npos);
    // The one failure opens in the studio.
    EXPECT_EQ(studioLog(scratch), (work / "broken.png").string() + "|\n");
}

TEST(FileManagerAction, WithoutACommandLineTheWholeSelectionOpensInTheStudio) {
    // The script could reach a command installed at either path, so the test skips where one
    // exists.
    for (const char* installed : {"/usr/local/bin/quorvel", "/usr/bin/quorvel"}) {
        if (fs::exists(installed)) GTEST_SKIP() << installed << " is installed on this machine";
    }
    ScratchFolder scratch;
    const fs::path bin = scratch / "bin";
    // With withCLI false only the studio script is written, so no converter is found.
    writeStubs(scratch, bin, false);
    DesktopFileManagerAction action(bin / "quorvel", scratch / "share");
    ASSERT_TRUE(action.installFileManagerAction().ok());
    scratch.write("work/a.png", "pixels");
    fs::create_directories(scratch / "work/album");

    EXPECT_EQ(runScript(action, scratch, scratch / "work", {"a.png", "album"}), 0);
    // The studio gets the whole selection in one call, the folder too, as absolute paths, and no
    // SVG is written.
    EXPECT_EQ(studioLog(scratch), (scratch / "work/a.png").string() + "|" + (scratch / "work/album").string() + "|\n");
    EXPECT_FALSE(fs::exists(scratch / "work/a.svg"));
}

}  // namespace
}  // namespace qv::app
