#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/tensor/blas_library.h"

namespace qv::model {
namespace {

std::size_t threadsOfThisProcess() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return std::size_t(std::distance(begin(tasks), end(tasks)));
}

bool openBLASIsMapped() {
    std::ifstream maps("/proc/self/maps");
    const std::string text{std::istreambuf_iterator<char>(maps), {}};
    return text.find("libopenblas") != std::string::npos;
}

// Linked, OpenBLAS would be in every process that links the tensor layer and would start a
// spinning pool there; opened on demand it is in none until a product needs it, and leaves no
// thread of its own behind even after a product large enough to be split.
TEST(BlasLibrary, OpensOnFirstUseWithNoThreadsOfItsOwn) {
    ASSERT_FALSE(openBLASIsMapped());
    const std::size_t threadsBefore = threadsOfThisProcess();
    const BlasLibrary& blas = openBLAS();
    EXPECT_TRUE(openBLASIsMapped());
    EXPECT_EQ(threadsOfThisProcess(), threadsBefore);

    constexpr int n = 384;
    std::vector<float> a(n * n, 1.0f), b(n * n, 0.5f), c(n * n, -1.0f);
    blas.sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, n, n, n, 1.0f, a.data(), n, b.data(), n, 0.0f, c.data(), n);
    EXPECT_THAT(c, ::testing::Each(::testing::FloatEq(n * 0.5f)));
    EXPECT_EQ(threadsOfThisProcess(), threadsBefore);
}

}  // namespace
}  // namespace qv::model
