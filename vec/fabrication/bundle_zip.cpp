#include "vec/fabrication/bundle_zip.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string_view>

#include "vec/fabrication/fabrication_document.h"

namespace qv::fabrication {
namespace {

// Deflate at zlib's middle level: the usual trade of size against time.
constexpr int kDeflateLevel = 6;
// The DOS date of 1980-01-01 (years from 1980, month, day), the earliest a ZIP can carry;
// the time field stays 0 (00:00:00).
constexpr uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
// Made by Unix with version 2.0, so readers take the upper attribute half as a file mode.
constexpr uint16_t kVersionMadeBy = (3 << 8) | 20;
// Deflate needs version 2.0 of the format.
constexpr uint16_t kVersionNeeded = 20;
constexpr uint16_t kMethodDeflate = 8;
// Regular file, rw-r--r--.
constexpr uint32_t kExternalAttributes = 0100644u << 16;
// Names that are not ASCII are marked as UTF-8.
constexpr uint16_t kFlagUtf8Name = 1 << 11;
// Without ZIP64 records, counts and offsets must fit these fields.
constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();
constexpr uint64_t kMaxEntries = std::numeric_limits<uint16_t>::max();

void put16(std::string& out, uint16_t value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>(value >> 8);
}

void put32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xff);
}

struct Entry {
    std::string name;
    uint32_t crc = 0;
    uint32_t compressed_size = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
    uint16_t flags = 0;
};

[[noreturn]] void fail(const std::string& step, const std::string& name, const std::string& message) {
    throw FabricationError("ZIP " + step + " '" + name + "' failed: " + message);
}

// Raw deflate (no zlib header), as ZIP entries hold it.
std::string deflate_raw(std::string_view bytes, const std::string& name) {
    z_stream stream{};
    if (deflateInit2(&stream, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        fail("write_all", name, "deflate could not start");
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    const std::string message = stream.msg ? stream.msg : "deflate did not finish";
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) fail("write_all", name, message);
    return out;
}

// The fields the local and the central header share, from the version needed to the
// length of the extra field.
void write_entry_fields(std::string& out, const Entry& entry) {
    put16(out, kVersionNeeded);
    put16(out, entry.flags);
    put16(out, kMethodDeflate);
    put16(out, 0);  // time
    put16(out, kDosDate);
    put32(out, entry.crc);
    put32(out, entry.compressed_size);
    put32(out, entry.size);
    put16(out, static_cast<uint16_t>(entry.name.size()));
    put16(out, 0);  // extra field
}

void write_local_header(std::string& out, const Entry& entry) {
    put32(out, 0x04034b50);
    write_entry_fields(out, entry);
    out += entry.name;
}

void write_central_header(std::string& out, const Entry& entry) {
    put32(out, 0x02014b50);
    put16(out, kVersionMadeBy);
    write_entry_fields(out, entry);
    put16(out, 0);  // comment
    put16(out, 0);  // disk
    put16(out, 0);  // internal attributes
    put32(out, kExternalAttributes);
    put32(out, entry.offset);
    out += entry.name;
}

}  // namespace

std::vector<uint8_t> presets_build_zip(const std::vector<PresetFile>& files) {
    std::string archive;
    std::vector<Entry> entries;
    std::set<std::string> names;
    for (const auto& file : files) {
        // start the entry
        if (!names.insert(file.name).second) fail("start_file", file.name, "Duplicate filename: " + file.name);
        if (file.name.size() > kMaxEntries) fail("start_file", file.name, "file name too long");
        if (entries.size() >= kMaxEntries) fail("start_file", file.name, "too many files for one archive");
        if (archive.size() > kMax32) fail("start_file", file.name, "archive too large");
        Entry entry;
        entry.name = file.name;
        entry.offset = static_cast<uint32_t>(archive.size());
        if (std::any_of(file.name.begin(), file.name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            entry.flags |= kFlagUtf8Name;

        // write its bytes
        if (file.bytes.size() > kMax32 || file.bytes.size() > std::numeric_limits<uInt>::max() / 2)
            fail("write_all", file.name, "file too large");
        const std::string packed = deflate_raw(file.bytes, file.name);
        if (packed.size() > kMax32) fail("write_all", file.name, "file too large");
        entry.crc = static_cast<uint32_t>(
            crc32(0L, reinterpret_cast<const Bytef*>(file.bytes.data()), static_cast<uInt>(file.bytes.size())));
        entry.size = static_cast<uint32_t>(file.bytes.size());
        entry.compressed_size = static_cast<uint32_t>(packed.size());
        write_local_header(archive, entry);
        archive += packed;
        entries.push_back(std::move(entry));
    }

    // central directory and end record
    const uint64_t directory_offset = archive.size();
    for (const auto& entry : entries) write_central_header(archive, entry);
    const uint64_t directory_size = archive.size() - directory_offset;
    if (directory_offset > kMax32 || directory_size > kMax32)
        throw FabricationError("ZIP finish failed: archive too large");
    put32(archive, 0x06054b50);
    put16(archive, 0);  // this disk
    put16(archive, 0);  // disk of the directory
    put16(archive, static_cast<uint16_t>(entries.size()));
    put16(archive, static_cast<uint16_t>(entries.size()));
    put32(archive, static_cast<uint32_t>(directory_size));
    put32(archive, static_cast<uint32_t>(directory_offset));
    put16(archive, 0);  // comment
    return {archive.begin(), archive.end()};
}

}  // namespace qv::fabrication
