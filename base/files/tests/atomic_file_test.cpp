/*
 * Checks writeFileAtomically and StagedFile against real files in a ScratchFolder: replacing a
 * target, creating its folders, failing without touching the earlier file, and the mode the result
 * gets. Leftover temporary files are caught by counting folder entries with entriesIn after each
 * write. The file-size failure runs in a child process under EXPECT_EXIT, because the lowered
 * limit would otherwise hold for the rest of the test binary.
 */
#include "base/files/atomic_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using qv::Files::writeFileAtomically;

size_t entriesIn(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(AtomicFile, CreatesMissingFoldersAndReplacesTheTarget) {
    ScratchFolder scratch;
    const auto target = scratch / "a/b/out.svg";
    writeFileAtomically(target, "first");
    writeFileAtomically(target, "second, longer");
    EXPECT_EQ(ScratchFolder::read(target), "second, longer");
    // One entry in a/b means the second write left no temporary file beside the target.
    EXPECT_EQ(entriesIn(target.parent_path()), 1u);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::owner_read, fs::perms::owner_read);
    EXPECT_NE(fs::status(target).permissions() & fs::perms::others_read, fs::perms::none)
        << "a replaced output keeps the usual permissions, not a temporary file's";
}

// Exits 3 when the write failed with an error naming the target.
[[noreturn]] void writeWithFileSizeLimit(const fs::path& target) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Both limits are 4096 bytes, so the 64 KiB write below goes past them; with SIGXFSZ ignored,
    // the write fails with an error rather than a signal ending the child.
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Exit 4 would mean an error whose text lacks the path, and exit 0 that nothing was thrown.
    try {
        writeFileAtomically(target, std::string(64 * 1024, 'x'));
    } catch (const std::system_error& error) {
        ::_exit(std::string(error.what()).find(target.string()) != std::string::npos ? 3 : 4);
    }
    ::_exit(0);
}

TEST(AtomicFile, AFailedWriteLeavesTheEarlierFileWholeAndNoLeftovers) {
    ScratchFolder scratch;
    const auto target = scratch.write("out.svg", "<svg>earlier</svg>");
    // In a child: a file-size limit makes the write fail half way, as a full disk would.
    EXPECT_EXIT(writeWithFileSizeLimit(target), testing::ExitedWithCode(3), "");
    EXPECT_EQ(ScratchFolder::read(target), "<svg>earlier</svg>");
    EXPECT_EQ(entriesIn(scratch.path()), 1u);
}

TEST(AtomicFile, ATargetThatIsAFolderFailsCleanly) {
    ScratchFolder scratch;
    fs::create_directories(scratch / "out.svg/inner");
    EXPECT_THROW(writeFileAtomically(scratch / "out.svg", "data"), std::system_error);
    EXPECT_TRUE(fs::is_directory(scratch / "out.svg/inner"));
    EXPECT_EQ(entriesIn(scratch.path()), 1u);
}

TEST(AtomicFile, AStagedFileIsInvisibleUntilCommittedAndGoneIfNever) {
    ScratchFolder scratch;
    const auto kept = scratch.write("kept.svg", "<svg>earlier</svg>");
    {
        // It is never committed, so its destruction must discard the staged bytes and leave
        // kept.svg as it was.
        qv::Files::StagedFile dropped(kept, "<svg>never shown</svg>");
        // Built from a temporary, so this also covers moving a StagedFile before committing it.
        qv::Files::StagedFile moved(qv::Files::StagedFile(scratch / "new.svg", "new"));
        moved.commit();
        EXPECT_EQ(ScratchFolder::read(kept), "<svg>earlier</svg>");
    }
    EXPECT_EQ(ScratchFolder::read(scratch / "new.svg"), "new");
    EXPECT_EQ(ScratchFolder::read(kept), "<svg>earlier</svg>");
    EXPECT_EQ(entriesIn(scratch.path()), 2u) << "the uncommitted temporary file is removed";
}

TEST(AtomicFile, PermissionsFollowTheUmaskWhichStaysAsItWas) {
    ScratchFolder scratch;
    const mode_t before = ::umask(027);
    writeFileAtomically(scratch / "out.svg", "data");
    // umask returns the mask it replaces, so reading 027 back shows the write restored it; 0666 &
    // ~027 = 0640 is the mode expected below.
    EXPECT_EQ(::umask(before), mode_t(027));
    EXPECT_EQ(fs::status(scratch / "out.svg").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(AtomicFile, ANameAtTheFileSystemsLimitIsWrittenAndReplaced) {
    ScratchFolder scratch;
    // Lengths include ".svg", so 255 is a whole 255-byte name; each name is written twice, once
    // fresh and once as a replacement.
    for (const std::size_t length : {std::size_t(247), std::size_t(248), std::size_t(255)}) {
        const auto target = scratch / (std::string(length - 4, 'n') + ".svg");
        writeFileAtomically(target, "first");
        writeFileAtomically(target, "second");
        EXPECT_EQ(ScratchFolder::read(target), "second") << length << "-byte name";
    }
    EXPECT_EQ(entriesIn(scratch.path()), 3u) << "no temporary file is left beside them";
}

TEST(AtomicFile, AReplacementKeepsTheModeOfTheFileItReplaces) {
    ScratchFolder scratch;
    const mode_t before = ::umask(022);
    // Umask 022 would give a new file 0644, and none of these modes is that, so each result shows
    // the replaced file's mode was kept. to_string is decimal, giving out-384, out-416 and
    // out-493.
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0755)}) {
        const auto target = scratch.write("out-" + std::to_string(mode) + ".json", "old");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        writeFileAtomically(target, "new");
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(ScratchFolder::read(target), "new");
    }
    ::umask(before);
}

}  // namespace
