#include <gtest/gtest.h>

#include <algorithm>

#include "model/tensor/target_pins.h"

namespace qv::model {
namespace {

TEST(TargetPins, NameTheBLASLibraryByNameAndVersionAlone) {
    // The build options that follow them in the library's configuration text are left out.
    const std::string blas = MLXTargetPins::blasLibrary();
    EXPECT_EQ(blas.rfind("OpenBLAS ", 0), 0u) << blas;
    EXPECT_EQ(std::count(blas.begin(), blas.end(), ' '), 1) << blas;
}

}  // namespace
}  // namespace qv::model
