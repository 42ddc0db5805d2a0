/*
 * Tests the SHA-256 wrapper against libcrypto's one-shot SHA256. It covers a file digest on an
 * empty file and on one that takes several reads, and a missing path. It also checks digests fed
 * in 1000-byte pieces against the digest of the whole, and the raw bytes of a known digest against
 * its hex form. The file tests run in a folder named after the process id, which SetUp makes and
 * TearDown removes.
 */
#include "base/encoding/sha256.h"

#include <unistd.h>

#include <openssl/sha.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include <gtest/gtest.h>

namespace qv {
namespace {

namespace fs = std::filesystem;

// libcrypto's one-shot digest, as an oracle independent of the incremental context.
std::string oneShotHex(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    // Two digits per byte plus the terminating NUL; each snprintf writes its pair and a NUL that
    // the next pair overwrites.
    char hex[2 * SHA256_DIGEST_LENGTH + 1];
    for (int i = 0; i < SHA256_DIGEST_LENGTH; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return hex;
}

// Past one 64 KiB read, with a tail that fills no whole block.
std::string largeContent() {
    // 204807 bytes is more than three 64 KiB reads, and 204807 = 3200 × 64 + 7, so the content
    // ends in a 7-byte partial block.
    std::string large(200 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = char(i * 31 % 251);
    return large;
}

// A folder of the test's own, removed afterwards.
class FileDigestTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(dir_); }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const std::string& name, const std::string& content) const {
        std::ofstream(dir_ / name, std::ios::binary) << content;
        return dir_ / name;
    }

    // The process id keeps parallel test processes out of each other's folder.
    const fs::path dir_ = fs::temp_directory_path() / ("qv_sha256_test_" + std::to_string(::getpid()));
};

TEST_F(FileDigestTest, StreamsTheWholeContent) {
    // The well-known SHA-256 digest of zero bytes.
    EXPECT_EQ(Sha256::fileHex(write("empty", "")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    const std::string large = largeContent();
    EXPECT_EQ(Sha256::fileHex(write("large", large)), oneShotHex(large));
    EXPECT_THROW(Sha256::fileHex(dir_ / "missing"), std::system_error);
}

TEST(Sha256Test, PiecesDigestLikeTheWhole) {
    const std::string large = largeContent();
    Sha256 pieces;
    // This gives 204 pieces of 1000 bytes and a last one of 807; 1000 is not a multiple of 64, so
    // piece edges fall inside blocks.
    for (std::size_t at = 0; at < large.size(); at += 1000)
        pieces.update(large.data() + at, std::min<std::size_t>(1000, large.size() - at));
    EXPECT_EQ(pieces.finishHex(), oneShotHex(large));
    EXPECT_EQ(Sha256::hex(large), oneShotHex(large));
}

TEST(Sha256Test, RawDigestIsTheHexDigitsBytes) {
    // The first and last bytes match the first and last hex pairs of the digest checked below.
    const Sha256::Digest d = Sha256::digest("abc", 3);
    EXPECT_EQ(d[0], 0xba);
    EXPECT_EQ(d[31], 0xad);
    EXPECT_EQ(Sha256::hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace qv
