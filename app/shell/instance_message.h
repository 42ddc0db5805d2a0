#pragma once
// What a second start of the studio tells the first: the files it was asked to open, as one JSON
// object {"open": ["/abs/path", ...]}. The reader trusts nothing: a message over 1 MiB or naming
// more than 1,000 files, or one that is not that object, is junk and opens nothing; a path that
// is not absolute (or holds a NUL) is dropped alone, since the first instance's working folder
// is not the sender's.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include <QByteArray>

namespace qv::app {

// A start names at most a shell's worth of files; beyond that the message is junk.
inline constexpr std::size_t kMaxInstanceMessageBytes = 1024 * 1024;
inline constexpr std::size_t kMaxInstanceMessagePaths = 1000;

QByteArray encodeInstanceMessage(const std::vector<std::filesystem::path>& files);

// The absolute paths of a well-formed message (possibly none); nothing for junk.
std::optional<std::vector<std::filesystem::path>> decodeInstanceMessage(const QByteArray& message);

}  // namespace qv::app
