/*
 * Computes SHA-256 digests through OpenSSL's EVP interface, either step by step (construct,
 * update, then finish) or in one call over a buffer, a string or a file. A Sha256 owns a Context
 * holding the EVP context, which its destructor frees. fileHex reads a regular file in 64 KiB
 * chunks through a ReadOnlyFile that closes its descriptor when it goes out of scope. Both OpenSSL
 * and system failures are turned into exceptions rather than returned.
 */
#include "base/encoding/sha256.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace qv {
namespace {

// Memory stays flat however large the file.
constexpr std::size_t kFileChunkBytes = 64 * 1024;

// Keeps the errno value under the generic category, with the path appended to the message.
[[noreturn]] void failOn(int error, const std::string& what, const std::filesystem::path& file) {
    throw std::system_error(error, std::generic_category(), what + " " + file.string());
}

class ReadOnlyFile {
  public:
    // Opened without waiting, so a FIFO or a device cannot block the digest for ever; only a
    // regular file is read.
    explicit ReadOnlyFile(const std::filesystem::path& file)
        : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)) {
        if (fd_ < 0)
            failOn(errno, "Could not open", file);
        struct stat info {};
        // The descriptor is closed here because the destructor does not run for a constructor that
        // throws.
        if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd_);
            failOn(EINVAL, "Not a regular file:", file);
        }
    }
    ~ReadOnlyFile() { ::close(fd_); }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

struct Sha256::Context {
    // EVP_MD_CTX_new can return null, which the Sha256 constructor checks before using it.
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
    if (!context_->md || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("Could not start a SHA-256 digest.");
}

Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t size) {
    if (EVP_DigestUpdate(context_->md, data, size) != 1)
        throw std::runtime_error("Could not update a SHA-256 digest.");
}

Sha256::Digest Sha256::finish() {
    Digest digest{};
    unsigned int length = 0;
    // The length must also equal the 32-byte digest size, or the result counts as a failure.
    if (EVP_DigestFinal_ex(context_->md, digest.data(), &length) != 1 || length != digest.size())
        throw std::runtime_error("Could not finish a SHA-256 digest.");
    return digest;
}

std::string Sha256::finishHex() {
    static const char kDigits[] = "0123456789abcdef";
    const Digest digest = finish();
    std::string text;
    text.reserve(2 * digest.size());
    // Writes the high nibble first, so a byte of 0xab becomes "ab".
    for (std::uint8_t byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

Sha256::Digest Sha256::digest(const void* data, std::size_t size) {
    Sha256 sha;
    sha.update(data, size);
    return sha.finish();
}

std::string Sha256::hex(std::string_view data) {
    Sha256 sha;
    sha.update(data.data(), data.size());
    return sha.finishHex();
}

std::string Sha256::fileHex(const std::filesystem::path& file) {
    ReadOnlyFile input(file);
    Sha256 sha;
    std::vector<unsigned char> chunk(kFileChunkBytes);
    for (;;) {
        // A read may return less than a full chunk; an interrupted one is retried, and zero marks
        // the end of the file.
        const ssize_t got = ::read(input.get(), chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            failOn(errno, "Could not read", file);
        }
        if (got == 0)
            break;
        sha.update(chunk.data(), std::size_t(got));
    }
    return sha.finishHex();
}

}  // namespace qv
