/*
 * Tests readSafetensors and writeSafetensors: a round trip of float, bf16 and integer tensors,
 * then hand-built files whose headers each break one rule and whose error must name both the file
 * and the reason, plus a header length past the end of the file, ignored metadata and a missing
 * file.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "model/tensor/safetensors.h"
#include "model/tensor/tests/reference.h"
#include "model/tensor/tests/scratch_directory.h"

namespace qv::model {
namespace {

namespace fs = std::filesystem;

class Safetensors : public testing::ScratchDirectory {
  protected:
    // A file with the given header text and `dataBytes` zero bytes of data.
    fs::path rawFile(const std::string& header, std::size_t dataBytes, std::uint64_t declaredLength = 0) {
        const fs::path path = dir_ / "raw.safetensors";
        std::ofstream out(path, std::ios::binary);
        // A declaredLength of 0 means the header's real size, so a length that disagrees with the
        // header text must be nonzero.
        const std::uint64_t length = declaredLength ? declaredLength : header.size();
        // The length goes out as 8 bytes, least significant first; the stream closes when out
        // leaves scope, before any read.
        for (int i = 0; i < 8; ++i) out.put(char(length >> (8 * i)));
        out << header << std::string(dataBytes, '\0');
        return path;
    }
};

TEST_F(Safetensors, WrittenTensorsReadBackAsViews) {
    std::map<std::string, Tensor> tensors;
    tensors["a"] = testing::randomTensor({2, 3}, 1);
    tensors["b.bf16"] = testing::randomTensor({5}, 2).toBFloat16();
    tensors["c"] = Tensor::zeros(DType::U32, {2, 2});
    // Setting element 3 checks that integer data comes back byte for byte, not only as zeros.
    tensors["c"].mutableData<std::uint32_t>()[3] = 0xdeadbeef;
    writeSafetensors(dir_ / "t.safetensors", tensors);
    const auto back = readSafetensors(dir_ / "t.safetensors");
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(testing::values(back.at("a")), testing::values(tensors["a"]));
    EXPECT_EQ(back.at("b.bf16").dtype(), DType::BF16);
    EXPECT_EQ(back.at("b.bf16").shape(), Shape{5});
    EXPECT_EQ(back.at("c").data<std::uint32_t>()[3], 0xdeadbeefu);
}

struct BadHeader {
    const char* header;
    std::size_t dataBytes;
    const char* why;
};

class UnsoundHeader : public Safetensors, public ::testing::WithParamInterface<BadHeader> {};

TEST_P(UnsoundHeader, IsAClearErrorNamingTheFile) {
    const auto& c = GetParam();
    const fs::path path = rawFile(c.header, c.dataBytes);
    try {
        readSafetensors(path);
        FAIL() << "accepted " << c.header;
    } catch (const SafetensorsError& e) {
        // Both checks look for substrings, so the reader's messages must carry the full path and
        // the reason's wording.
        EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
    }
}

// F32 shape [2] needs 8 bytes but its offsets span 4; the span 0..8 runs past 4 data bytes; [2^62,
// 4] overflows the element count; and the overlap case places a at 0..8 and b at 4..12.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnsoundHeader,
    ::testing::Values(
        BadHeader{"{not json", 0, "not valid JSON"}, BadHeader{"[1, 2]", 0, "not a JSON object"},
        BadHeader{R"({"a":{"dtype":"Q7","shape":[1],"data_offsets":[0,4]}})", 4, "unknown dtype"},
        BadHeader{R"({"a":{"dtype":"F32","shape":[2],"data_offsets":[0,4]}})", 4, "needs 8"},
        BadHeader{R"({"a":{"dtype":"F32","shape":[2],"data_offsets":[0,8]}})", 4, "outside the data"},
        BadHeader{R"({"a":{"dtype":"F32","shape":[-1],"data_offsets":[0,4]}})", 4, "non-negative"},
        BadHeader{R"({"a":{"dtype":"F32","shape":[4611686018427387904,4],"data_offsets":[0,4]}})", 4,
                  "too large"},
        BadHeader{R"({"a":{"dtype":"F32","shape":[2],"data_offsets":[0,8]},)"
                  R"("b":{"dtype":"F32","shape":[2],"data_offsets":[4,12]}})",
                  12, "overlap"},
        BadHeader{R"({"a":{"dtype":"F32","shape":[1]}})", 4, "lacks"}));

TEST_F(Safetensors, HeaderLengthBeyondTheFileIsRejected) {
    // 2^40 header bytes lie far past a file holding two, and a declared length of zero reads an
    // empty header.
    EXPECT_THROW(readSafetensors(rawFile("{}", 0, 1ull << 40)), SafetensorsError);
    EXPECT_THROW(readSafetensors(rawFile("", 0, 0)), SafetensorsError);  // empty header is not JSON
}

TEST_F(Safetensors, MetadataIsIgnoredAndMissingFilesAreErrors) {
    // The __metadata__ entry is not a tensor, so a file holding only it yields no tensors.
    const auto tensors = readSafetensors(rawFile(R"({"__metadata__":{"format":"pt"}})", 0));
    EXPECT_TRUE(tensors.empty());
    EXPECT_THROW(readSafetensors(dir_ / "absent.safetensors"), SafetensorsError);
}

}  // namespace
}  // namespace qv::model
