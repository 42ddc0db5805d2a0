/*
 * Checks readRegularFile and RegularFile against a ScratchFolder: a plain read, refusals of
 * whatever is not a regular file within the byte limit, and a file that grows after it is opened.
 * refusal turns a read into comparable text, returning the system_error message, or "read" when
 * nothing was thrown, so each case can check the exact wording.
 */
#include "base/files/regular_file.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include "tests/support/scratch_folder.h"
#include "tests/support/special_files.h"

namespace {

namespace fs = std::filesystem;
using qv::Files::Links;
using qv::Files::readRegularFile;

std::string refusal(const fs::path& path, std::size_t maxBytes, Links links) {
    try {
        readRegularFile(path, maxBytes, links);
    } catch (const std::system_error& error) {
        return error.what();
    }
    return "read";
}

TEST(RegularFile, ReadsARegularFileWholeAndFollowsALinkOnlyWhenAsked) {
    ScratchFolder scratch;
    const fs::path file = scratch.write("cache.json", "{\"a\": 1}");
    fs::create_symlink(file, scratch / "link.json");
    EXPECT_EQ(readRegularFile(file, 8), "{\"a\": 1}");
    EXPECT_EQ(readRegularFile(scratch / "link.json", 8, Links::follow), "{\"a\": 1}");
    // The 8-byte JSON read with a limit of 8 and this empty read with a limit of 0 show that only
    // bytes beyond the limit are refused.
    EXPECT_EQ(readRegularFile(scratch.write("empty", ""), 0), "");
}

TEST(RegularFile, WhatIsNotARegularFileOfItsSizeIsRefusedAtOnce) {
    ScratchFolder scratch;
    const qv::testing::UnwrittenFifo fifo(scratch / "fifo");
    qv::testing::linkToEndlessDevice(scratch / "zero");
    const fs::path file = scratch.write("nine", "123456789");
    fs::create_symlink(file, scratch / "link");
    fs::create_directory(scratch / "folder");
    struct Case {
        std::string name;
        Links links;
        std::string reason;
    };
    // "zero" is a link, so it is refused as a link when links are refused and as not regular when
    // followed; "nine" holds 9 bytes against a limit of 8.
    const Case cases[] = {
        {"fifo", Links::follow, "Not a regular file"},
        {"zero", Links::follow, "Not a regular file"},
        {"zero", Links::refuse, "Is a symbolic link"},
        {"link", Links::refuse, "Is a symbolic link"},
        {"folder", Links::follow, "Is a directory"},
        {"missing", Links::follow, "No such file or directory"},
        {"nine", Links::refuse, "File too large"},
    };
    for (const Case& c : cases) {
        const fs::path path = scratch / c.name;
        // Only the size refusal adds the limit, placed between the path and the colon.
        const std::string limit = c.name == "nine" ? " (more than 8 bytes)" : "";
        EXPECT_EQ(refusal(path, 8, c.links), "Could not read " + path.string() + limit + ": " + c.reason)
            << c.name;
    }
    EXPECT_FALSE(fifo.releasedAReader());
}

// A file that grows past the limit between the size check and the read stops at the limit.
TEST(RegularFile, AFileGrowingWhileReadStopsAtTheLimit) {
    ScratchFolder scratch;
    const fs::path file = scratch.write("growing", "");
    const auto opened = qv::Files::RegularFile::open(file, Links::refuse);
    std::ofstream(file, std::ios::binary) << std::string(100000, 'x');
    // Opened while empty, then rewritten to 100000 bytes: a limit of 65536 is refused while
    // reading, and the next call with a limit of 100000 still gets every byte.
    EXPECT_THROW(opened.readAll(65536), std::system_error);
    EXPECT_EQ(opened.readAll(100000).size(), 100000u);
}

}  // namespace
