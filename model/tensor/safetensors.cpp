/*
 * Reads and writes safetensors files. readSafetensors maps the whole file read-only, decodes the
 * 8-byte little-endian header length and the JSON header, and checks each entry's type, shape and
 * byte span, and that the spans do not overlap. It returns tensors that view the mapping, so the
 * file stays mapped while any of them lives. Tensors whose address is misaligned for their type
 * are copied instead. writeSafetensors produces the same layout, with the data packed in name
 * order.
 */
#include "model/tensor/safetensors.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

namespace qv::model {
namespace {

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& why) {
    throw SafetensorsError("Invalid safetensors file " + path.string() + ": " + why);
}

// The whole file mapped read-only; unmapped when the last tensor viewing it goes.
struct Mapping {
    void* base = MAP_FAILED;
    std::size_t size = 0;
    ~Mapping() {
        if (base != MAP_FAILED)
            munmap(base, size);
    }
};

std::shared_ptr<Mapping> mapFile(const std::filesystem::path& path) {
    // O_NONBLOCK: a FIFO in the file's place opens at once and is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw SafetensorsError("Cannot open safetensors file " + path.string() + ": " + std::strerror(errno));
    struct stat info {};
    auto mapping = std::make_shared<Mapping>();
    // Anything but a regular file is refused before mapping, including a FIFO opened without
    // blocking.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        fail(path, "not a regular file");
    }
    mapping->size = std::size_t(info.st_size);
    // A zero-length file is not mapped: base stays MAP_FAILED and size 0, and readSafetensors
    // rejects it as shorter than 8 bytes.
    if (mapping->size > 0)
        mapping->base = mmap(nullptr, mapping->size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapping->size > 0 && mapping->base == MAP_FAILED)
        throw SafetensorsError("Cannot map safetensors file " + path.string() + ": " + std::strerror(errno));
    return mapping;
}

struct Entry {
    std::string name;
    DType type;
    Shape shape;
    std::uint64_t begin, end;
};

std::uint64_t readCount(const nlohmann::json& value, const std::filesystem::path& path,
                        const std::string& what) {
    // Negative numbers and floats are not unsigned JSON numbers, so offsets and dimensions below
    // zero or fractional are refused.
    if (!value.is_number_unsigned())
        fail(path, what + " is not a non-negative integer");
    return value.get<std::uint64_t>();
}

Entry parseEntry(const std::string& name, const nlohmann::json& spec, std::uint64_t dataSize,
                 const std::filesystem::path& path) {
    const std::string where = "tensor '" + name + "'";
    if (!spec.is_object() || !spec.contains("dtype") || !spec.contains("shape") ||
        !spec.contains("data_offsets"))
        fail(path, where + " lacks dtype, shape or data_offsets");
    if (!spec["dtype"].is_string())
        fail(path, where + " has a dtype that is not a string");
    const auto type = dtypeFromName(spec["dtype"].get<std::string>());
    if (!type)
        fail(path, where + " has the unknown dtype " + spec["dtype"].get<std::string>());
    const auto& shapeJSON = spec["shape"];
    const auto& offsets = spec["data_offsets"];
    if (!shapeJSON.is_array() || !offsets.is_array() || offsets.size() != 2)
        fail(path, where + " has a malformed shape or data_offsets");
    Entry e{name,
            *type,
            {},
            readCount(offsets[0], path, where + " offset"),
            readCount(offsets[1], path, where + " offset")};
    // The byte count is built up with overflow checks, so no shape can wrap around.
    std::uint64_t bytes = elementSize(*type);
    for (const auto& d : shapeJSON) {
        const std::uint64_t n = readCount(d, path, where + " dimension");
        // Each dimension must fit the signed Shape entries. The check runs before multiplying, so
        // for f32 a dimension of 2^62 fails, because 4 > UINT64_MAX / 2^62 = 3.
        if (n > std::uint64_t(INT64_MAX) || (n != 0 && bytes > UINT64_MAX / n))
            fail(path, where + " has a shape too large");
        bytes *= n;
        e.shape.push_back(std::int64_t(n));
    }
    // Offsets count from the start of the data, after the header.
    if (e.begin > e.end || e.end > dataSize)
        fail(path, where + " lies outside the data");
    // The span must hold exactly the shape's bytes, neither more nor less.
    if (e.end - e.begin != bytes)
        fail(path, where + " spans " + std::to_string(e.end - e.begin) + " bytes but its shape needs " +
                       std::to_string(bytes));
    return e;
}

}  // namespace

std::map<std::string, Tensor> readSafetensors(const std::filesystem::path& path) {
    auto mapping = mapFile(path);
    const auto* bytes = static_cast<const std::uint8_t*>(mapping->base);
    if (mapping->size < 8)
        fail(path, "shorter than its header length");
    std::uint64_t headerLength = 0;
    // Bytes 0 to 7 form the header length, least significant first.
    for (int i = 7; i >= 0; --i) headerLength = (headerLength << 8) | bytes[i];
    // The subtraction cannot wrap, because the file has at least 8 bytes.
    if (headerLength > mapping->size - 8 || headerLength > kMaxSafetensorsHeaderBytes)
        fail(path, "header length " + std::to_string(headerLength) + " exceeds the file or the limit");
    nlohmann::json header;
    try {
        header = nlohmann::json::parse(bytes + 8, bytes + 8 + headerLength);
    } catch (const nlohmann::json::exception&) {
        fail(path, "header is not valid JSON");
    }
    if (!header.is_object())
        fail(path, "header is not a JSON object");

    const std::uint64_t dataStart = 8 + headerLength, dataSize = mapping->size - dataStart;
    std::vector<Entry> entries;
    // The __metadata__ key is not a tensor and is skipped.
    for (const auto& [name, spec] : header.items())
        if (name != "__metadata__")
            entries.push_back(parseEntry(name, spec, dataSize, path));

    // Empty spans are left out of the overlap check, so zero-byte tensors may share any offset.
    std::vector<const Entry*> bySpan;
    for (const auto& e : entries)
        if (e.end > e.begin)
            bySpan.push_back(&e);
    std::sort(bySpan.begin(), bySpan.end(), [](auto* a, auto* b) { return a->begin < b->begin; });
    // Once the spans are sorted by begin, comparing neighbours is enough: if no begin is below the
    // previous end, the spans are disjoint.
    for (std::size_t i = 1; i < bySpan.size(); ++i)
        if (bySpan[i]->begin < bySpan[i - 1]->end)
            fail(path, "tensors '" + bySpan[i - 1]->name + "' and '" + bySpan[i]->name + "' overlap");

    std::map<std::string, Tensor> tensors;
    for (const auto& e : entries) {
        const std::uint8_t* data = bytes + dataStart + e.begin;
        Tensor view = Tensor::wrap(e.type, e.shape, data, mapping);
        // mmap returns a page-aligned base, so alignment depends on 8 + headerLength + begin. For
        // example, a 101-byte header puts an f32 tensor at offset 0 at address base + 109, which
        // is not a multiple of 4, so it is copied into owned memory.
        if (reinterpret_cast<std::uintptr_t>(data) % elementSize(e.type) != 0) {
            Tensor copy = Tensor::zeros(e.type, e.shape);
            std::memcpy(copy.mutableData<std::uint8_t>(), data, view.byteSize());
            view = copy;
        }
        tensors.emplace(e.name, std::move(view));
    }
    return tensors;
}

void writeSafetensors(const std::filesystem::path& path, const std::map<std::string, Tensor>& tensors) {
    nlohmann::json header = nlohmann::json::object();
    std::uint64_t offset = 0;
    // std::map iterates in name order, so offsets are given out in that order and the data loop
    // below writes in the same order.
    for (const auto& [name, t] : tensors) {
        header[name] = {{"dtype", std::string(dtypeName(t.dtype()))},
                        {"shape", t.shape()},
                        {"data_offsets", {offset, offset + t.byteSize()}}};
        offset += t.byteSize();
    }
    std::string text = header.dump();
    // Spaces are valid JSON whitespace and pad the header to a multiple of 8: 13 characters gain
    // 3, and 16 gain none. The data then starts 8-byte aligned.
    text.append((8 - text.size() % 8) % 8, ' ');
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::uint8_t length[8];
    // The length is written least significant byte first, as readSafetensors decodes it.
    for (int i = 0; i < 8; ++i) length[i] = std::uint8_t(std::uint64_t(text.size()) >> (8 * i));
    out.write(reinterpret_cast<const char*>(length), 8);
    out.write(text.data(), std::streamsize(text.size()));
    for (const auto& [name, t] : tensors)
        out.write(static_cast<const char*>(t.raw()), std::streamsize(t.byteSize()));
    out.close();
    // Checking the stream after close catches a failed open, failed writes, and a failed final
    // flush.
    if (!out)
        throw SafetensorsError("Cannot write safetensors file " + path.string());
}

}  // namespace qv::model
