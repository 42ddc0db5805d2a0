#pragma once
// SHA-256 through libcrypto: over data that arrives in pieces (a download's body), over bytes
// already in memory, and over a file's whole content.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace qv {

class Sha256 {
  public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const void* data, std::size_t size);
    // The object is spent after either of these.
    Digest finish();
    // 64 lower-case hexadecimal digits.
    std::string finishHex();

    static Digest digest(const void* data, std::size_t size);
    static std::string hex(std::string_view data);
    // The whole content, read in 64 KiB pieces so memory stays flat however large the file.
    // Throws std::system_error naming the path when the file cannot be opened or read.
    static std::string fileHex(const std::filesystem::path& file);

  private:
    struct Context;
    std::unique_ptr<Context> context_;
};

}  // namespace qv
