#pragma once
// A file being downloaded: created fresh (never through a link, never over an existing
// file), fed the body in pieces and written in blocks of a fixed size, so the memory a
// download holds does not grow with the file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace qv::model {

// Gathers bytes and hands them to `sink` in blocks of exactly kBlockBytes, the rest at
// finish().
class BlockWriter {
  public:
    static constexpr std::size_t kBlockBytes = 512 * 1024;
    // Room for a block and the piece that completes it, so appending never reallocates.
    static constexpr std::size_t kReservedBytes = 1024 * 1024;

    explicit BlockWriter(std::function<void(const char*, std::size_t)> sink);
    // Returns whether at least one block was written.
    bool append(const char* data, std::size_t size);
    void finish();
    std::uint64_t written() const { return written_; }

  private:
    void flush();

    std::function<void(const char*, std::size_t)> sink_;
    std::string buffer_;
    std::uint64_t written_ = 0;
};

class PartFile {
  public:
    // Opens `path` for writing with O_CREAT|O_EXCL|O_NOFOLLOW; throws
    // std::filesystem::filesystem_error.
    explicit PartFile(const std::filesystem::path& path);
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    bool append(const char* data, std::size_t size) { return writer_.append(data, size); }
    // Writes the rest and closes; throws std::filesystem::filesystem_error.
    void finish();
    std::uint64_t written() const { return writer_.written(); }

  private:
    void writeAll(const char* data, std::size_t size);

    std::filesystem::path path_;
    int fd_ = -1;
    BlockWriter writer_;
};

}  // namespace qv::model
