#include "engine/export/stored_zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace qv::StoredZipWriter {
namespace {

constexpr std::uint64_t kLocalHeaderBytes = 30;
constexpr std::uint64_t kCentralHeaderBytes = 46;
constexpr std::uint64_t kEndRecordBytes = 22;
// APPNOTE version 2.0: the first version with stored and deflated entries and folders.
constexpr std::uint16_t kVersion = 20;
// General-purpose bit 11: the name is UTF-8.
constexpr std::uint16_t kUTF8NameFlag = 0x0800;
// 1 January 2022 in MS-DOS form (years since 1980 << 9 | month << 5 | day), at 00:00:00:
// a fixed stamp, never the clock, so the same entries always give the same archive.
constexpr std::uint16_t kFixedDate = (42 << 9) | (1 << 5) | 1;

void put16(std::vector<std::uint8_t>& out, std::uint64_t value) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    out.insert(out.end(), bytes, bytes + 2);
}

void put32(std::vector<std::uint8_t>& out, std::uint64_t value) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    out.insert(out.end(), bytes, bytes + 4);
}

void putBytes(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The fields from "version needed" to "extra field length", shared by both headers.
void putEntryFields(std::vector<std::uint8_t>& out, const Entry& entry, std::uint32_t crc) {
    put16(out, kVersion);
    put16(out, kUTF8NameFlag);
    put16(out, 0);  // stored
    put16(out, 0);  // 00:00:00
    put16(out, kFixedDate);
    put32(out, crc);
    put32(out, entry.data.size());  // compressed size
    put32(out, entry.data.size());  // uncompressed size
    put16(out, entry.name.size());
    put16(out, 0);  // extra field length
}

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> data) {
    uLong crc = ::crc32(0L, Z_NULL, 0);
    // zlib takes at most a uInt at a time.
    constexpr std::size_t kChunk = std::numeric_limits<uInt>::max();
    for (std::size_t done = 0; done < data.size(); done += kChunk) {
        const std::size_t length = std::min(kChunk, data.size() - done);
        crc = ::crc32(crc, data.data() + done, static_cast<uInt>(length));
    }
    return static_cast<std::uint32_t>(crc);
}

std::uint64_t archiveLength(std::span<const EntrySize> sizes) {
    if (sizes.size() > kMaxEntries) {
        throw LimitError("A ZIP archive holds at most " + std::to_string(kMaxEntries) + " entries, not " +
                         std::to_string(sizes.size()) + ".");
    }
    std::uint64_t localArea = 0;
    std::uint64_t directory = 0;
    for (const EntrySize& size : sizes) {
        if (size.nameBytes > kMaxNameBytes) {
            throw LimitError("A ZIP entry name holds at most " + std::to_string(kMaxNameBytes) + " bytes, not " +
                             std::to_string(size.nameBytes) + ".");
        }
        if (size.dataBytes > kMaxOffset) {
            throw LimitError("A stored ZIP entry holds at most " + std::to_string(kMaxOffset) + " bytes, not " +
                             std::to_string(size.dataBytes) + ".");
        }
        localArea += kLocalHeaderBytes + size.nameBytes + size.dataBytes;
        directory += kCentralHeaderBytes + size.nameBytes;
    }
    // The directory's own offset, the local area's length, bounds every header offset before it.
    if (localArea > kMaxOffset || directory > kMaxOffset) {
        throw LimitError("The ZIP archive would pass the " + std::to_string(kMaxOffset) +
                         " bytes its offsets can address.");
    }
    return localArea + directory + kEndRecordBytes;
}

std::vector<std::uint8_t> archive(const std::vector<Entry>& entries) {
    std::vector<EntrySize> sizes;
    sizes.reserve(entries.size());
    std::uint64_t directoryBytes = 0;
    for (const Entry& entry : entries) {
        sizes.push_back({entry.name.size(), entry.data.size()});
        directoryBytes += kCentralHeaderBytes + entry.name.size();
    }
    const std::uint64_t length = archiveLength(sizes);

    std::vector<std::uint8_t> out;
    out.reserve(length);
    std::vector<std::uint8_t> directory;
    directory.reserve(directoryBytes);
    for (const Entry& entry : entries) {
        const std::uint32_t crc = crc32(entry.data);
        const std::uint64_t offset = out.size();

        put32(out, 0x04034B50);
        putEntryFields(out, entry, crc);
        putBytes(out, bytesOf(entry.name));
        putBytes(out, entry.data);

        put32(directory, 0x02014B50);
        put16(directory, kVersion);  // made by: MS-DOS attribute model (high byte 0)
        putEntryFields(directory, entry, crc);
        put16(directory, 0);  // file comment length
        put16(directory, 0);  // disk number start
        put16(directory, 0);  // internal file attributes
        put32(directory, 0);  // external file attributes
        put32(directory, offset);
        putBytes(directory, bytesOf(entry.name));
    }

    const std::uint64_t directoryOffset = out.size();
    putBytes(out, directory);
    put32(out, 0x06054B50);
    put16(out, 0);  // this disk
    put16(out, 0);  // disk with the central directory
    put16(out, entries.size());
    put16(out, entries.size());
    put32(out, directory.size());
    put32(out, directoryOffset);
    put16(out, 0);  // comment length
    return out;
}

}  // namespace qv::StoredZipWriter
