#pragma once
// What a batch run learns about an input file before converting it: whether it has stopped
// growing, and a cheap fingerprint for files whose content cannot be read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

namespace qv::BatchRunner {

// Waits for a file that may still be being written. delayMs 0: whether the file exists, at once.
// Otherwise the size is read up to ten times, delayMs apart: a non-empty size that holds still
// for one delay while no process holds the file open for writing settles it. After ten delays
// the answer is whether the size still equals the last one read and no writer holds the file (a
// file still being written is not settled; an empty file that stayed empty and closed is). False
// too when the file is gone, its size cannot be read, or `stop` is triggered (which cuts a delay
// short).
bool waitForFileStability(const std::filesystem::path& file, std::uint64_t delayMs, std::stop_token stop = {});

// Size and modification time: what tells a watch that an unreadable file may have changed.
struct FileFingerprint {
    std::uintmax_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileFingerprint&) const = default;
};
std::optional<FileFingerprint> fingerprint(const std::filesystem::path& file);

// Sleeps up to `ms` milliseconds (a value beyond the clock's range sleeps as long as it can);
// true when it slept the whole time, false when `stop` cut it short.
bool sleepFor(std::uint64_t ms, std::stop_token stop);

}  // namespace qv::BatchRunner
