/*
 * Writes a downloaded body to a newly created file through a fixed-size buffer. PartFile passes
 * each piece to its BlockWriter, which calls back into writeAll with whole blocks; finish writes
 * the remainder and closes the descriptor.
 */
#include "model/checkpoint/part_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace qv::model {

namespace fs = std::filesystem;

BlockWriter::BlockWriter(std::function<void(const char*, std::size_t)> sink) : sink_(std::move(sink)) {
    buffer_.reserve(kReservedBytes);
}

bool BlockWriter::append(const char* data, std::size_t size) {
    bool wrote = false;
    while (size > 0) {
        // Example: with 500 KiB buffered and a 100 KiB piece, 12 KiB completes the block, which is
        // flushed, and the other 88 KiB starts the next block.
        const std::size_t take = std::min(size, kBlockBytes - buffer_.size());
        buffer_.append(data, take);
        data += take;
        size -= take;
        if (buffer_.size() >= kBlockBytes) {
            flush();
            wrote = true;
        }
    }
    return wrote;
}

void BlockWriter::finish() {
    if (!buffer_.empty())
        flush();
}

void BlockWriter::flush() {
    sink_(buffer_.data(), buffer_.size());
    written_ += buffer_.size();
    buffer_.clear();
}

PartFile::PartFile(const fs::path& path)
    : path_(path), writer_([this](const char* data, std::size_t size) { writeAll(data, size); }) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ < 0)
        throw fs::filesystem_error("Cannot create the download file", path, std::error_code(errno, std::generic_category()));
}

PartFile::~PartFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

void PartFile::writeAll(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        // A write interrupted by a signal is retried. A write of zero bytes sets no errno, so it
        // is reported as ENOSPC.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw fs::filesystem_error("Cannot write the download file", path_,
                                       std::error_code(n < 0 ? errno : ENOSPC, std::generic_category()));
        data += n;
        size -= std::size_t(n);
    }
}

void PartFile::finish() {
    writer_.finish();
    // fd_ is cleared before close, so the destructor never closes it a second time, even when
    // close fails and throws; if writer_.finish throws, fd_ is still set and the destructor closes
    // it.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        throw fs::filesystem_error("Cannot close the download file", path_, std::error_code(errno, std::generic_category()));
}

}  // namespace qv::model
