#pragma once
// Reading and writing safetensors files: an 8-byte little-endian header length, a JSON
// header naming each tensor's type, shape and byte span, then the data. Reading maps the
// file read-only and hands out views of it, so weights are never copied; the header is
// checked in full first because it comes from outside.

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "model/tensor/tensor.h"

namespace qv::model {

class SafetensorsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Largest header accepted: real checkpoints' headers are a few hundred kilobytes, so this
// only stops a hostile length from making the reader allocate without bound.
constexpr std::uint64_t kMaxSafetensorsHeaderBytes = 100ull * 1024 * 1024;

// The tensors of one file by name, each a view into the file's read-only mapping (a
// tensor whose span is not aligned to its element size is copied instead). Throws
// SafetensorsError naming the file when it cannot be read or its header is unsound.
std::map<std::string, Tensor> readSafetensors(const std::filesystem::path& path);

// Writes the tensors in name order, header padded to a multiple of 8 bytes. Throws
// SafetensorsError when the file cannot be written.
void writeSafetensors(const std::filesystem::path& path, const std::map<std::string, Tensor>& tensors);

}  // namespace qv::model
