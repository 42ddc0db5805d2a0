#pragma once
// A minimal ZIP archive writer: named buffers stored uncompressed, in the given order,
// under one fixed time stamp, so that equal input gives equal bytes. Without ZIP64 the
// format's 16- and 32-bit fields bound what it can hold; inputs past them are refused.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv::StoredZipWriter {

// Counts and lengths beyond these overflow the fields that carry them.
inline constexpr std::uint64_t kMaxEntries = 0xFFFF;
inline constexpr std::uint64_t kMaxNameBytes = 0xFFFF;
inline constexpr std::uint64_t kMaxOffset = 0xFFFFFFFF;

// An archive the format cannot represent; what() says which limit it passes.
class LimitError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Entry {
    std::string name;  // path inside the archive, "/" between folders; stored as UTF-8
    std::vector<std::uint8_t> data;
};

// The lengths an archive is laid out from.
struct EntrySize {
    std::uint64_t nameBytes = 0;
    std::uint64_t dataBytes = 0;
};

// The CRC-32 of ZIP and PNG; 0 for no bytes.
std::uint32_t crc32(std::span<const std::uint8_t> data);

// The archive's length in bytes; throws LimitError when an entry count, a name or data
// length, a header offset or the central directory passes the format's fields.
std::uint64_t archiveLength(std::span<const EntrySize> sizes);

// The whole archive: local headers with the data, the central directory, the end record.
// Throws LimitError as archiveLength does.
std::vector<std::uint8_t> archive(const std::vector<Entry>& entries);

}  // namespace qv::StoredZipWriter
