/*
 * Computes SHA-256 through OpenSSL's EVP digest interface. The constructor allocates and
 * initialises a context, update feeds bytes in any number of pieces, and finishHex finalises once
 * and writes the digest as lower-case hex. The static hex runs all three over a single buffer.
 */
#include "model/io/sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace qv::model {

struct Sha256::Context {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
    // A context that could not be allocated is reported the same way as a failed initialisation.
    if (!context_->md || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t size) {
    if (EVP_DigestUpdate(context_->md, data, size) != 1)
        throw std::runtime_error("SHA-256 update failed");
}

std::string Sha256::finishHex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->md, digest, &length) != 1)
        throw std::runtime_error("SHA-256 digest failed");
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // The high nibble comes first, so the byte 0x3f gives "3f".
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 15];
    }
    return text;
}

std::string Sha256::hex(std::string_view data) {
    Sha256 sha;
    sha.update(data.data(), data.size());
    return sha.finishHex();
}

}  // namespace qv::model
