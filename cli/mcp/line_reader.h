#pragma once
// Reads newline-framed messages from a descriptor without ever holding more than a fixed number
// of bytes of one line: a longer line is reported as overlong and skipped to its newline.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class BoundedLineReader {
  public:
    struct Line {
        std::string text;      // without its newline and a carriage return before it; empty when overlong
        bool overlong = false;
    };

    BoundedLineReader(int fd, std::size_t maxLineBytes);

    // The next line; nothing at the end of input (a last line without newline still counts).
    // A read error other than an interruption ends the input too.
    std::optional<Line> next();

  private:
    bool refill();

    int fd_;
    std::size_t maxLineBytes_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = false;
};

}  // namespace qv
