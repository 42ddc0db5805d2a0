/*
 * Checks that the bridge refuses bad arguments itself, with kind invalidInput and exact texts, and
 * that version returns the library's text.
 */
#include "engine/vec_bridge/ferrox_vec_bridge.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using qv::FerroxVecError;
namespace Bridge = qv::FerroxVecBridge;

// Only FerroxVecError is caught, so any other exception escapes and fails the test.
void expectInvalidInput(const std::function<void()>& operation, const std::string& message) {
    try {
        operation();
        ADD_FAILURE() << "expected invalidInput: " << message;
    } catch (const FerroxVecError& error) {
        EXPECT_EQ(error.kind(), FerroxVecError::Kind::invalidInput);
        EXPECT_EQ(error.errorDescription(), message);
    }
}

// The order of checks shows here: a width of 2^33 is refused for size before the byte count is
// compared, and an empty buffer with height -1 reports the sign rather than a mismatch. 2 by 2
// pixels need 16 bytes.
TEST(FerroxVecBridge, RefusesBadArgumentsBeforeCallingTheLibrary) {
    const std::vector<uint8_t> fifteen(15);
    const std::vector<uint8_t> sixteen(16);
    expectInvalidInput([&] { Bridge::traceFacetor(fifteen, 2, 2, 4, 6, 16, 2); },
                       "RGBA byte count mismatch: expected 16, got 15.");
    expectInvalidInput([&] { Bridge::traceFacetor(sixteen, 0, 4, 4, 6, 16, 2); },
                       "Image width and height must be positive.");
    expectInvalidInput([&] { Bridge::traceFacetor({}, 4, -1, 4, 6, 16, 2); },
                       "Image width and height must be positive.");
    expectInvalidInput([&] { Bridge::traceFacetor(sixteen, int64_t{1} << 33, 1, 4, 6, 16, 2); },
                       "Image width and height must fit in 32 bits.");
    expectInvalidInput([] { Bridge::renderSVGRGBA("<svg/>", -1, 0, std::nullopt, false); },
                       "Render dimensions must be non-negative.");
}

TEST(FerroxVecBridge, VersionIsTheLibraryText) {
    EXPECT_EQ(Bridge::version(), "0.1.0");
}

}  // namespace
