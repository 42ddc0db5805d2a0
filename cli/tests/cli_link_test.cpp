/*
 * Checks installing and uninstalling the quorvel command-line link, through the executable and by
 * calling the installer functions directly, with a scratch folder as HOME and a PATH without its
 * folders. The cases cover tilde targets, a PATH note that pastes safely into a shell, replacing
 * what is at the target, failure and fallback between places, refusing to remove a folder, the
 * studio's link and desktop entry, and which links count as the product's.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/cli_failure.h"
#include "cli/cli_link_installer.h"
#include "run_process.h"
#include "tests/support/scoped_environment.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// The system-wide standard place; when anything is there, the test of standard places is skipped.
const std::string kSystemLink = "/usr/local/bin/quorvel";

std::string canonicalExecutable() {
    // Installed links are expected to point at the executable's resolved path.
    return fs::canonical(QUORVEL_EXECUTABLE).string();
}

bool systemLinkPresent() {
    std::error_code error;
    // symlink_status makes a dangling link count as present.
    return fs::exists(fs::symlink_status(kSystemLink, error));
}

// A scratch folder as the user's home, with a PATH that does not hold its folders.
class CLILink : public testing::Test {
  protected:
    ScratchFolder home_;
    // home_ is declared first, so its path exists when HOME is set to it, and both variables are
    // restored before the folder is destroyed.
    ScopedEnvironment homeVariable_{"HOME", home_.path().c_str()};
    ScopedEnvironment pathVariable_{"PATH", "/usr/bin:/bin"};
};

TEST_F(CLILink, InstallsAtAnExpandedTargetAndPrintsAPathLineThatRunsNothing) {
    // The folder name holds a command substitution in both shell forms and a single quote, which
    // the printed PATH line must keep as plain text.
    const fs::path folder = home_ / "$(touch pwned) `touch pwned2` it's";
    // The target starts with ~/, which install-cli expands to HOME.
    const std::string target = "~/" + folder.filename().string() + "/quorvel";
    const auto installed = runQuorvel({"install-cli", "--target", target}, home_.path());
    ASSERT_EQ(installed.exitCode, 0) << installed.err;

    const std::string link = (folder / "quorvel").string();
    const std::string firstLine = "Installed CLI symlink: " + link + " -> " + canonicalExecutable() + "\n";
    ASSERT_THAT(installed.out, testing::StartsWith(firstLine));
    EXPECT_EQ(fs::read_symlink(link).string(), canonicalExecutable());
    const std::string note = installed.out.substr(firstLine.size());
    const std::string lead = "Note: Add " + folder.string() + " to PATH if not already present: ";
    ASSERT_THAT(note, testing::StartsWith(lead));

    // The pasted part sets PATH to the folder before the old PATH, and executes nothing inside.
    const std::string pasted = note.substr(lead.size(), note.size() - lead.size() - 1);
    const auto shell =
        runProcess("/bin/bash", "bash", {"-c", pasted + "; printf %s \"$PATH\""}, home_.path());
    EXPECT_EQ(shell.exitCode, 0) << shell.err;
    EXPECT_EQ(shell.out, folder.string() + ":/usr/bin:/bin");
    EXPECT_FALSE(fs::exists(home_ / "pwned"));
    EXPECT_FALSE(fs::exists(home_ / "pwned2"));
}

TEST_F(CLILink, ReplacesWhatIsAtTheTargetAndSaysNothingOfAFolderOnPath) {
    const fs::path bin = home_ / "bin";
    // An ordinary file is at the target, and a leftover dot file beside it must survive.
    home_.write("bin/quorvel", "old file");
    home_.write("bin/.quorvel-link-leftover", "");
    // bin is on PATH, so no Note line is printed.
    ScopedEnvironment onPath("PATH", ("/usr/bin:" + bin.string()).c_str());
    // The second round replaces the link made by the first.
    for (int round = 0; round < 2; ++round) {
        const auto installed =
            runQuorvel({"install-cli", "--target", (bin / "quorvel").string()}, home_.path());
        ASSERT_EQ(installed.exitCode, 0) << installed.err;
        EXPECT_EQ(installed.out, "Installed CLI symlink: " + (bin / "quorvel").string() + " -> " +
                                     canonicalExecutable() + "\n");
        EXPECT_EQ(fs::read_symlink(bin / "quorvel").string(), canonicalExecutable());
    }
    // No temporary link is left behind; only what was there before.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(bin)) names.push_back(entry.path().filename().string());
    // Besides the CLI link, install-cli also adds the studio's link beside it.
    EXPECT_THAT(names, testing::UnorderedElementsAre("quorvel", "quorvel-studio", ".quorvel-link-leftover"));
    // A folder on PATH with a trailing slash is not the same entry.
    ScopedEnvironment slashed("PATH", (bin.string() + "/").c_str());
    const auto again = runQuorvel({"install-cli", "--target", (bin / "quorvel").string()}, home_.path());
    EXPECT_THAT(again.out, HasSubstr("Note: Add "));
}

TEST_F(CLILink, ARenameThatFailsLeavesNoTemporaryLinkAndTheLastPlaceIsReported) {
    // A non-empty folder at the target: the link cannot replace it.
    home_.write("occupied/quorvel/keep.txt", "keep");
    try {
        // installCLISymlink is called in-process, so a CLIFailure can be caught and its kind
        // checked.
        qv::QuorvelCLIRunner::installCLISymlink((home_ / "occupied/quorvel").string());
        ADD_FAILURE() << "installed over a folder";
    } catch (const qv::CLIFailure& failure) {
        EXPECT_EQ(failure.kind, qv::CLIFailure::Kind::usage);
        EXPECT_THAT(failure.what(), testing::StartsWith("Failed to install symlink at " +
                                                        (home_ / "occupied/quorvel").string() + ": "));
    }
    // The occupied folder still holds only its quorvel folder, so no temporary link was left.
    EXPECT_EQ(std::distance(fs::directory_iterator(home_ / "occupied"), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::exists(home_ / "occupied/quorvel/keep.txt"));

    // Without a target the first place that works is used: a folder that cannot be made (a file
    // stands in its way) falls through to the next, which is created.
    home_.write("blocked", "a file");
    const auto fallback = qv::QuorvelCLIRunner::installCLISymlink(
        std::nullopt, {home_ / "blocked/bin/quorvel", home_ / ".local/bin/quorvel"});
    // inPATH is false because the PATH here holds only /usr/bin and /bin.
    EXPECT_EQ(fallback.symlinkPath, (home_ / ".local/bin/quorvel").string());
    EXPECT_FALSE(fallback.inPATH);
    EXPECT_TRUE(fs::is_symlink(home_ / ".local/bin/quorvel"));
    try {
        // Both places fail, and the message must name only blocked/two, the last one tried.
        qv::QuorvelCLIRunner::installCLISymlink(
            std::nullopt, {home_ / "blocked/one/quorvel", home_ / "blocked/two/quorvel"});
        ADD_FAILURE() << "installed under a file";
    } catch (const std::exception& error) {
        EXPECT_THAT(error.what(), HasSubstr("blocked/two"));
        EXPECT_THAT(error.what(), testing::Not(HasSubstr("blocked/one")));
    }
}

TEST_F(CLILink, UninstallRemovesLinksAndFilesButRefusesAFolder) {
    home_.write("Documents/letter.txt", "precious");
    // A real folder as target is refused with exit code 1 and its contents stay.
    const auto folder = runQuorvel({"uninstall-cli", "--target", "~/Documents"}, home_.path());
    EXPECT_EQ(folder.exitCode, 1);
    EXPECT_THAT(folder.err, HasSubstr("Refusing to remove " + (home_ / "Documents").string()));
    EXPECT_EQ(ScratchFolder::read(home_ / "Documents/letter.txt"), "precious");

    // A link to the folder is removed as a link; the folder stays.
    fs::create_directory_symlink(home_ / "Documents", home_ / "docs");
    const auto link = runQuorvel({"uninstall-cli", "--target", "~/docs"}, home_.path());
    EXPECT_EQ(link.exitCode, 0) << link.err;
    EXPECT_EQ(link.out, "Removed " + (home_ / "docs").string() + "\n");
    EXPECT_TRUE(fs::exists(home_ / "Documents/letter.txt"));

    // A link made by install-cli is reported as a CLI symlink when removed.
    ASSERT_EQ(runQuorvel({"install-cli", "--target", "~/bin/quorvel"}, home_.path()).exitCode, 0);
    const auto product = runQuorvel({"uninstall-cli", "--target", "~/bin/quorvel"}, home_.path());
    EXPECT_EQ(product.exitCode, 0) << product.err;
    EXPECT_EQ(product.out, "Removed CLI symlink: " + (home_ / "bin/quorvel").string() + "\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(home_ / "bin/quorvel")));

    // A plain file at the target is removed too, with the plain message; afterwards nothing is
    // left, which still exits 0.
    home_.write("bin/quorvel", "a file");
    const auto file = runQuorvel({"uninstall-cli", "--target", "~/bin/quorvel"}, home_.path());
    EXPECT_EQ(file.out, "Removed " + (home_ / "bin/quorvel").string() + "\n");
    const auto nothing = runQuorvel({"uninstall-cli", "--target", "~/bin/quorvel"}, home_.path());
    EXPECT_EQ(nothing.exitCode, 0);
    EXPECT_EQ(nothing.out, "No installed quorvel symlink found.\n");
}

TEST_F(CLILink, InstallsTheStudiosLinkAndDesktopEntryBesideAndUninstallTakesThemAway) {
    // With XDG_DATA_HOME unset, the entry goes under ~/.local/share/applications.
    ScopedEnvironment dataHome("XDG_DATA_HOME", nullptr);
    const fs::path bin = home_ / "my tools";
    ASSERT_EQ(runQuorvel({"install-cli", "--target", (bin / "quorvel").string()}, home_.path()).exitCode, 0);
    // The studio link points straight at the executable's resolved path, like the CLI link.
    EXPECT_EQ(fs::read_symlink(bin / "quorvel-studio").string(), canonicalExecutable());
    const fs::path entry = home_ / ".local/share/applications/quorvel-studio.desktop";
    const std::string text = ScratchFolder::read(entry);
    // The folder's blank makes the desktop quote the program.
    EXPECT_THAT(text, HasSubstr("\nExec=\"" + (bin / "quorvel-studio").string() + "\" %F\n"));
    EXPECT_THAT(text, HasSubstr("\nMimeType=image/png;image/jpeg;image/webp;image/tiff;image/bmp;\n"));
    // desktop-file-validate must accept the written entry.
    const auto validated = runProcess("/usr/bin/desktop-file-validate", "desktop-file-validate", {entry.string()},
                                      home_.path());
    EXPECT_EQ(validated.exitCode, 0) << validated.out << validated.err;

    // Uninstalling the CLI link also takes away the studio link and the desktop entry.
    ASSERT_EQ(runQuorvel({"uninstall-cli", "--target", (bin / "quorvel").string()}, home_.path()).exitCode, 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(bin / "quorvel-studio")));
    EXPECT_FALSE(fs::exists(entry));
}

TEST_F(CLILink, WithoutATargetOnlyTheProductsLinksCountAsInstalled) {
    // Without a target the standard places are used, and they include the system-wide one, which
    // the test cannot control.
    if (systemLinkPresent())
        GTEST_SKIP() << kSystemLink << " exists on this machine; the standard paths are not the test's own";
    fs::create_directories(home_ / ".local/bin");
    const fs::path local = home_ / ".local/bin/quorvel";

    // Another tool's link and a plain file at the standard place are left alone.
    fs::create_symlink("/usr/bin/true", local);
    EXPECT_EQ(runQuorvel({"uninstall-cli"}, home_.path()).out, "No installed quorvel symlink found.\n");
    EXPECT_TRUE(fs::is_symlink(local));
    fs::remove(local);
    home_.write(".local/bin/quorvel", "#!/bin/sh\n");
    EXPECT_EQ(runQuorvel({"uninstall-cli"}, home_.path()).out, "No installed quorvel symlink found.\n");
    // The lookup ignores the plain file until owner execute permission is added.
    EXPECT_EQ(qv::QuorvelCLIRunner::installedCLISymlinkPath(), std::nullopt);  // not executable
    fs::permissions(local, fs::perms::owner_exec, fs::perm_options::add);
    EXPECT_EQ(qv::QuorvelCLIRunner::installedCLISymlinkPath(), local.string());
    fs::remove(local);

    // A link into a bundle named in capitals still counts; once its destination is gone it is
    // not an installed executable any more.
    home_.write("Apps/Quorvel.app/quorvel", "");
    fs::permissions(home_ / "Apps/Quorvel.app/quorvel", fs::perms::owner_exec, fs::perm_options::add);
    fs::create_symlink(home_ / "Apps/Quorvel.app/quorvel", local);
    EXPECT_EQ(qv::QuorvelCLIRunner::installedCLISymlinkPath(), local.string());
    fs::remove_all(home_ / "Apps");
    // With the bundle gone the link dangles, so the lookup reports nothing, while uninstall-cli
    // still removes it as the product's link.
    EXPECT_EQ(qv::QuorvelCLIRunner::installedCLISymlinkPath(), std::nullopt);
    const auto removed = runQuorvel({"uninstall-cli"}, home_.path());
    EXPECT_EQ(removed.out, "Removed CLI symlink: " + local.string() + "\n");
}

}  // namespace
