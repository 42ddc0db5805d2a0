/*
 * Checks how filesNamedOnCommandLine turns arguments into absolute, normalized paths against a
 * given working directory. The first argument, options, "-" and empty strings are never taken as
 * files.
 */
#include "app/shell/command_line_paths.h"

#include <gtest/gtest.h>

namespace qv::app {
namespace {

TEST(CommandLinePaths, NamesEveryNonOptionArgumentAbsolutely) {
    const QStringList arguments{QStringLiteral("quorvel-studio"), QStringLiteral("drawn.png"),
                                QStringLiteral("--new-window"),   QStringLiteral("/art/logo.webp"),
                                QStringLiteral("-"),              QStringLiteral("../scans/./page.tiff"),
                                QString()};
    // For example, "../scans/./page.tiff" from /home/me/work resolves to /home/me/scans/page.tiff,
    // with "." and ".." folded away.
    const std::vector<std::filesystem::path> expected{"/home/me/work/drawn.png", "/art/logo.webp",
                                                      "/home/me/scans/page.tiff"};
    EXPECT_EQ(filesNamedOnCommandLine(arguments, "/home/me/work"), expected);
}

TEST(CommandLinePaths, TheProgramsOwnNameIsNoFile) {
    EXPECT_TRUE(filesNamedOnCommandLine({QStringLiteral("/usr/bin/quorvel-studio")}, "/tmp").empty());
    // An empty argument list also yields no files.
    EXPECT_TRUE(filesNamedOnCommandLine({}, "/tmp").empty());
}

}  // namespace
}  // namespace qv::app
