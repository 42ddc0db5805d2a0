/*
 * Splits a descriptor's bytes into lines through one 64 KiB buffer. refill reads a fresh chunk
 * once the buffer is used up, and next scans for a newline, adding each piece to the current line
 * until the line ends or input runs out.
 */
#include "cli/mcp/line_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qv {
namespace {

// Large enough that a big request arrives in few reads, small enough to be irrelevant in memory.
constexpr std::size_t kReadChunk = 1 << 16;

}  // namespace

BoundedLineReader::BoundedLineReader(int fd, std::size_t maxLineBytes)
    : fd_(fd), maxLineBytes_(maxLineBytes), buffer_(kReadChunk) {}

bool BoundedLineReader::refill() {
    if (atEnd_)
        return false;
    // Resetting the start is sound because refill runs only when every byte before end_ has been
    // consumed.
    begin_ = 0;
    while (true) {
        const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
        if (got > 0) {
            end_ = static_cast<std::size_t>(got);
            return true;
        }
        if (got < 0 && errno == EINTR)
            continue;
        end_ = 0;
        atEnd_ = true;
        return false;
    }
}

std::optional<BoundedLineReader::Line> BoundedLineReader::next() {
    Line line;
    bool sawAnything = false;
    while (true) {
        if (begin_ == end_ && !refill())
            break;
        sawAnything = true;
        const char* start = buffer_.data() + begin_;
        const char* stop = buffer_.data() + end_;
        const char* newline = std::find(start, stop, '\n');
        const std::size_t piece = static_cast<std::size_t>(newline - start);
        if (!line.overlong) {
            // Once the line would pass the limit its text is freed and later pieces are only
            // skipped; with a limit of 10, 8 bytes held and a 5-byte piece, the line becomes
            // overlong.
            if (line.text.size() + piece > maxLineBytes_) {
                line.overlong = true;
                line.text.clear();
                line.text.shrink_to_fit();
            } else {
                line.text.append(start, piece);
            }
        }
        begin_ += piece;
        if (newline != stop) {
            ++begin_;
            if (!line.text.empty() && line.text.back() == '\r')
                line.text.pop_back();
            return line;
        }
    }
    // At end of input, trailing bytes without a newline still form a line, and an empty remainder
    // yields none.
    if (!sawAnything || (line.text.empty() && !line.overlong))
        return std::nullopt;
    if (!line.text.empty() && line.text.back() == '\r')
        line.text.pop_back();
    return line;
}

}  // namespace qv
