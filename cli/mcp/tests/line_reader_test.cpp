/*
 * Checks BoundedLineReader against input fed through a real pipe by a writer thread, so reads end
 * wherever the pipe delivers bytes rather than at line ends. Each test compares the full list of
 * (text, overlong) pairs the reader yields until next() returns empty.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "cli/mcp/line_reader.h"

namespace qv {
namespace {

struct ReadLine {
    std::string text;
    bool overlong;
    bool operator==(const ReadLine&) const = default;
};

std::vector<ReadLine> readAll(const std::string& input, std::size_t cap) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    // The writer needs its own thread because a pipe buffer is finite, so writing 300000 bytes
    // before anyone reads would block. Closing the write end is what lets next() report the end of
    // input.
    std::thread writer([&] {
        std::string_view rest(input);
        while (!rest.empty()) {
            const ssize_t n = ::write(fds[1], rest.data(), rest.size());
            if (n <= 0)
                break;
            rest.remove_prefix(std::size_t(n));
        }
        ::close(fds[1]);
    });
    BoundedLineReader reader(fds[0], cap);
    std::vector<ReadLine> lines;
    while (const auto line = reader.next()) lines.push_back({line->text, line->overlong});
    writer.join();
    ::close(fds[0]);
    return lines;
}

TEST(BoundedLineReaderTest, SplitsAtNewlinesAndDropsCarriageReturns) {
    EXPECT_EQ(readAll("one\r\ntwo\n\nlast", 16),
              (std::vector<ReadLine>{{"one", false}, {"two", false}, {"", false}, {"last", false}}));
    EXPECT_TRUE(readAll("", 16).empty());
}

// The trailing 17 'y' with no newline still exceeds the cap of 16, so the last line is reported as
// overlong even though input ends instead of a newline.
TEST(BoundedLineReaderTest, AnOverlongLineIsReportedAndSkippedToItsNewline) {
    EXPECT_EQ(readAll("short\n" + std::string(40, 'x') + "\nafter\n" + std::string(17, 'y'), 16),
              (std::vector<ReadLine>{{"short", false}, {"", true}, {"after", false}, {"", true}}));
    // Exactly at the limit is still a line.
    EXPECT_EQ(readAll(std::string(16, 'z') + "\n", 16), (std::vector<ReadLine>{{std::string(16, 'z'), false}}));
}

TEST(BoundedLineReaderTest, LinesSpanningManyReadsArriveWhole) {
    const std::string big(300000, 'b');
    EXPECT_EQ(readAll(big + "\nnext\n", 1 << 20), (std::vector<ReadLine>{{big, false}, {"next", false}}));
    // With a 1000-byte cap, the 300000-byte line is reported once as overlong with empty text, and
    // reading resumes cleanly at "next".
    EXPECT_EQ(readAll(big + "\nnext\n", 1000), (std::vector<ReadLine>{{"", true}, {"next", false}}));
}

}  // namespace
}  // namespace qv
