#pragma once
// SHA-256 over data that arrives in pieces (a download's body), through libcrypto.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qv::model {

class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const void* data, std::size_t size);
    // The digest as 64 lower-case hexadecimal digits; the object is spent afterwards.
    std::string finishHex();

    static std::string hex(std::string_view data);

  private:
    struct Context;
    std::unique_ptr<Context> context_;
};

}  // namespace qv::model
